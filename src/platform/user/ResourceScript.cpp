// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/user/ResourceScript.h"

#include "platform/kernel/Utf8.h"
#include "platform/user/WindowStyles.h"

#include <cctype>
#include <cstdlib>

namespace platform {
namespace {

// Turns the text of a resource script into a ResourceScript in two passes. Tokenize cuts the whole
// text into a list of tokens closed by an End token; Parser then walks that list once, looking one
// token ahead, and hands each resource to the method for its kind. Names that stand for numbers
// are resolved on the way, from the header's #define lines first and a built-in table second, so
// both texts are taken apart before parsing starts. A statement the parser does not know throws
// ResourceScriptError rather than being skipped, and no half-read script is returned.
struct Token {
    enum Kind { Name, Number, String, Punct, End } kind;
    std::string text;
    long value = 0;
};

// Splits the text into names, numbers, strings and punctuation; comments and preprocessor lines
// are passed over.
std::vector<Token> Tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    // True until a token is found on the line. Blanks and block comments leave it alone, so an
    // indented # still starts a preprocessor line, while a # after a token is plain punctuation.
    bool lineStart = true;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            // Stops on the newline, not after it, so that the next turn of the loop sets lineStart
            // again. A comment on the last line has no newline and runs to the end of the text.
            i = text.find('\n', i);
            i = i == std::string_view::npos ? text.size() : i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = text.find("*/", i + 2);
            i = i == std::string_view::npos ? text.size() : i + 2;
        } else if (c == '#' && lineStart) {
            i = text.find('\n', i);
            i = i == std::string_view::npos ? text.size() : i;
        } else if (c == '"') {
            std::string value;
            for (++i; i < text.size(); ++i) {
                if (text[i] == '"') {
                    // Two quotes in a row stand for one quote inside the string: "a""b" gives a"b.
                    // Backslashes are kept as written; no escape is decoded here.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        value += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                value += text[i];
            }
            // The loop leaves i on the closing quote, or at the end of the text when there was
            // none.
            if (i >= text.size())
                throw ResourceScriptError("unterminated string");
            ++i;
            tokens.push_back({Token::String, value});
            lineStart = false;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '-' && i + 1 < text.size() &&
                    std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            std::size_t end = i + 1;
            // Letters are taken along with the digits, which keeps the x and digits of a
            // hexadecimal number and an L suffix in one token.
            while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])))
                ++end;
            std::string number(text.substr(i, end - i));
            // The suffix goes before conversion and from the kept text too, since Parse compares a
            // number's text when it stands for a resource type.
            while (!number.empty() && (number.back() == 'L' || number.back() == 'l'))
                number.pop_back();
            // Base 0 lets the prefix choose the base: "0x409L" becomes 1033, "1033" the same, and
            // a leading zero means octal.
            tokens.push_back({Token::Number, number, std::strtol(number.c_str(), nullptr, 0)});
            i = end;
            lineStart = false;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t end = i + 1;
            while (end < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            tokens.push_back({Token::Name, std::string(text.substr(i, end - i))});
            i = end;
            lineStart = false;
        } else {
            tokens.push_back({Token::Punct, std::string(1, c)});
            ++i;
            lineStart = false;
        }
    }
    // The closing token lets the readers look at the current token without a bounds check; Next
    // refuses to step past it.
    tokens.push_back({Token::End, ""});
    return tokens;
}

// Names a script may use without its header defining them. Value asks the header's names first, so
// a #define of the same name wins over this table.
const std::map<std::string, long>& WellKnownNames() {
    // Built at the first call and shared from then on. Returning a reference matters: Value
    // compares an iterator from one call with the end from another, and both must belong to the
    // same map.
    static const std::map<std::string, long> names = {
        {"IDOK", 1},
        {"IDCANCEL", 2},
        {"IDC_STATIC", -1},
        {"VS_VERSION_INFO", 1},
        {"WS_POPUP", long(WS_POPUP)},
        {"WS_CHILD", WS_CHILD},
        {"WS_VISIBLE", WS_VISIBLE},
        {"WS_CAPTION", WS_CAPTION},
        {"WS_BORDER", WS_BORDER},
        {"WS_SYSMENU", WS_SYSMENU},
        {"WS_GROUP", WS_GROUP},
        {"WS_TABSTOP", WS_TABSTOP},
        {"WS_EX_APPWINDOW", WS_EX_APPWINDOW},
        {"DS_SYSMODAL", DS_SYSMODAL},
        {"DS_FIXEDSYS", DS_FIXEDSYS},
        {"DS_SETFONT", DS_SETFONT},
        {"DS_MODALFRAME", DS_MODALFRAME},
        {"DS_SHELLFONT", DS_SHELLFONT},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON},
        {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
        {"ES_LEFT", ES_LEFT},
        {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
        {"SS_LEFT", SS_LEFT},
        {"SS_ETCHEDFRAME", SS_ETCHEDFRAME},
    };
    return names;
}

// The #define lines of the header: a name and a number, possibly in parentheses.
std::map<std::string, long> Defines(std::string_view header) {
    std::map<std::string, long> defines;
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t end = header.find('\n', start);
        end = end == std::string_view::npos ? header.size() : end;
        std::string line(header.substr(start, end - start));
        // Moved on before the checks below, so that each continue goes to the next line. After a
        // last line without a newline it lies past the end, which ends the loop.
        start = end + 1;
        const std::size_t define = line.find("#define");
        if (define == std::string::npos)
            continue;
        // Only what follows the seven characters of "#define" is split up; given the whole line,
        // Tokenize would pass over it as a preprocessor line.
        std::vector<Token> tokens = Tokenize(line.substr(define + 7));
        std::size_t k = 0;
        if (tokens[k].kind != Token::Name)
            continue;
        const std::string name = tokens[k++].text;
        // "(1001)" is read as an opening parenthesis and the number 1001; what follows the number
        // is not looked at. The End token stops this loop when nothing follows the name.
        while (tokens[k].kind == Token::Punct && tokens[k].text == "(")
            ++k;
        // A name without a number, such as an include guard, gets no entry, so using it in the
        // script is an error unless the built-in table has it. A name defined twice keeps the
        // later number.
        if (tokens[k].kind == Token::Number)
            defines[name] = tokens[k].value;
    }
    return defines;
}

// A recursive descent parser: each method starts at the current token and leaves m_next behind the
// last one it used, so the order of calls is the grammar. One object serves one Parse, as nothing
// sets m_next back.
class Parser {
public:
    Parser(std::string_view script, std::string_view header)
        : m_tokens(Tokenize(script)), m_defines(Defines(header)) {}

    ResourceScript Parse() {
        ResourceScript script;
        while (Peek().kind != Token::End) {
            if (PeekName("LANGUAGE")) {
                Next();
                // Both parts are kept as text and never looked up, so language names need no
                // definition: "LANGUAGE A, B" is stored as "A,B".
                script.language = Widen(Next().text);
                Expect(",");
                script.language += L"," + Widen(Next().text);
                continue;
            }
            // Each resource starts with its id, a number or a name that resolves to one. An id
            // that comes twice within a type replaces the earlier entry.
            const int id = static_cast<int>(Value());
            const std::string type = Next().text;
            if (type == "ICON") {
                // Only the file name is stored; nothing is opened here.
                script.icons[id] = ExpectString();
            } else if (type == "RT_MANIFEST" || type == "24") {
                script.manifests[id] = ExpectString();
            } else if (type == "DIALOGEX") {
                script.dialogs[id] = Dialog();
            } else if (type == "VERSIONINFO") {
                script.versions[id] = Version();
            } else {
                throw ResourceScriptError("unsupported resource type " + type);
            }
        }
        return script;
    }

private:
    const Token& Peek() const { return m_tokens[m_next]; }
    // Throwing at End keeps m_next inside the list, and it also ends the loops that wait for BEGIN
    // or END when the script breaks off early.
    const Token& Next() {
        if (m_tokens[m_next].kind == Token::End)
            throw ResourceScriptError("unexpected end of the script");
        return m_tokens[m_next++];
    }
    bool PeekName(const char* name) const {
        return Peek().kind == Token::Name && Peek().text == name;
    }
    bool PeekPunct(const char* punct) const {
        return Peek().kind == Token::Punct && Peek().text == punct;
    }
    void Expect(const char* punct) {
        if (!PeekPunct(punct))
            throw ResourceScriptError(std::string("expected ") + punct + " before " + Peek().text);
        Next();
    }
    std::string ExpectString() {
        if (Peek().kind != Token::String)
            throw ResourceScriptError("expected a string before " + Peek().text);
        return Next().text;
    }
    static std::wstring Widen(const std::string& text) { return FromUtf8(text); }

    // Reads one number, or one name that stands for one. Strings and punctuation end in the same
    // error as a name found in neither table.
    long Value() {
        const Token& token = Next();
        if (token.kind == Token::Number)
            return token.value;
        if (token.kind == Token::Name) {
            if (auto found = m_defines.find(token.text); found != m_defines.end())
                return found->second;
            if (auto found = WellKnownNames().find(token.text); found != WellKnownNames().end())
                return found->second;
        }
        throw ResourceScriptError("unknown name " + token.text);
    }
    // Flags joined by "|", where "NOT x" clears x from what the statement implies.
    DWORD Flags(DWORD implied = 0) {
        DWORD set = 0, cleared = 0;
        for (;;) {
            if (PeekName("NOT")) {
                Next();
                cleared |= static_cast<DWORD>(Value());
            } else {
                set |= static_cast<DWORD>(Value());
            }
            if (!PeekPunct("|"))
                break;
            Next();
        }
        // NOT takes away implied bits only, never bits the script sets itself, wherever it stands
        // in the list. With WS_CHILD and WS_VISIBLE implied, "NOT WS_VISIBLE | WS_BORDER" gives
        // WS_CHILD and WS_BORDER.
        return ((implied & ~cleared) | set);
    }
    // Takes numbers for as long as commas follow, so it suits only lists that end their statement.
    // At least one number is required.
    std::vector<int> Numbers() {
        std::vector<int> numbers = {static_cast<int>(Value())};
        while (PeekPunct(",")) {
            Next();
            numbers.push_back(static_cast<int>(Value()));
        }
        return numbers;
    }

    DialogTemplate Dialog() {
        DialogTemplate dialog;
        // Numbers past the fourth are read but not kept.
        const std::vector<int> box = Numbers();
        if (box.size() < 4)
            throw ResourceScriptError("a dialog needs x, y, width and height");
        dialog.x = box[0], dialog.y = box[1], dialog.cx = box[2], dialog.cy = box[3];
        // The options may come in any order, and one given twice keeps its last value; BEGIN ends
        // them.
        for (;;) {
            const std::string option = Next().text;
            if (option == "STYLE") {
                dialog.style = Flags();
            } else if (option == "EXSTYLE") {
                dialog.exStyle = Flags();
            } else if (option == "CAPTION") {
                dialog.caption = Widen(ExpectString());
            } else if (option == "MENU") {
                dialog.menu = Widen(Next().text);
            } else if (option == "CLASS") {
                dialog.windowClass = Widen(ExpectString());
            } else if (option == "FONT") {
                dialog.pointSize = static_cast<int>(Value());
                Expect(",");
                dialog.fontName = Widen(ExpectString());
                std::vector<int> rest;
                if (PeekPunct(",")) {
                    Next();
                    rest = Numbers();
                }
                // Weight, italic and charset may be left off from the right: with 400 alone after
                // the font name, the weight is 400 and the other two are 0.
                rest.resize(3, 0);
                dialog.weight = rest[0], dialog.italic = rest[1], dialog.charset = rest[2];
            } else if (option == "BEGIN") {
                break;
            } else {
                throw ResourceScriptError("unsupported dialog option " + option);
            }
        }
        // A missing END is not an endless loop: Control calls Next, which throws at the end of the
        // script.
        while (!PeekName("END"))
            dialog.items.push_back(Control());
        Next();
        return dialog;
    }

    // Reads one control statement. The forms differ in order: buttons and LTEXT give text, id and
    // box, EDITTEXT has no text, and CONTROL names its class and puts the style before the box.
    DialogItemTemplate Control() {
        const std::string statement = Next().text;
        // Zeroed, so fields a statement does not give, such as the help id or an omitted extended
        // style, are 0.
        DialogItemTemplate item{};
        const DWORD child = WS_CHILD | WS_VISIBLE;
        // Exactly four numbers: what follows them is the control's style.
        auto box = [&] {
            int* const fields[] = {&item.x, &item.y, &item.cx, &item.cy};
            for (std::size_t i = 0; i < 4; ++i) {
                if (i > 0)
                    Expect(",");
                *fields[i] = static_cast<int>(Value());
            }
        };
        // The style and the extended style after it may both be missing. The implied style is set
        // first, so it stands when no comma follows the box.
        auto optionalFlags = [&](DWORD implied) {
            item.style = implied;
            if (PeekPunct(",")) {
                Next();
                item.style = Flags(implied);
                if (PeekPunct(",")) {
                    Next();
                    item.exStyle = Flags();
                }
            }
        };
        if (statement == "DEFPUSHBUTTON" || statement == "PUSHBUTTON" || statement == "LTEXT") {
            item.text = Widen(ExpectString());
            Expect(",");
            item.id = static_cast<int>(Value());
            Expect(",");
            box();
            item.windowClass = statement == "LTEXT" ? L"Static" : L"Button";
            const DWORD implied = statement == "LTEXT" ? child | SS_LEFT | WS_GROUP
                                  : statement == "DEFPUSHBUTTON"
                                      ? child | BS_DEFPUSHBUTTON | WS_TABSTOP
                                      : child | BS_PUSHBUTTON | WS_TABSTOP;
            optionalFlags(implied);
        } else if (statement == "EDITTEXT") {
            item.id = static_cast<int>(Value());
            Expect(",");
            box();
            item.windowClass = L"Edit";
            optionalFlags(child | ES_LEFT | WS_BORDER | WS_TABSTOP);
        } else if (statement == "CONTROL") {
            item.text = Widen(ExpectString());
            Expect(",");
            item.id = static_cast<int>(Value());
            Expect(",");
            item.windowClass = Widen(ExpectString());
            Expect(",");
            // The style is required here and still starts from a visible child, so a script must
            // write NOT WS_VISIBLE to hide the control.
            item.style = Flags(child);
            Expect(",");
            box();
            if (PeekPunct(",")) {
                Next();
                item.exStyle = Flags();
            }
        } else {
            throw ResourceScriptError("unsupported control statement " + statement);
        }
        return item;
    }

    VersionResource Version() {
        VersionResource version;
        for (;;) {
            const std::string field = Next().text;
            if (field == "BEGIN")
                break;
            if (field == "FILEVERSION")
                version.fileVersion = Numbers();
            else if (field == "PRODUCTVERSION")
                version.productVersion = Numbers();
            else if (field == "FILEFLAGS")
                version.fileFlags = static_cast<DWORD>(Value());
            else if (field == "FILEOS")
                version.fileOs = static_cast<DWORD>(Value());
            else if (field == "FILETYPE")
                version.fileType = static_cast<DWORD>(Value());
            else if (field == "FILEFLAGSMASK" || field == "FILESUBTYPE")
                Value();
            else
                throw ResourceScriptError("unsupported version field " + field);
        }
        // BEGIN has been used up by the loop above, and Blocks uses up the matching END.
        Blocks(version, L"", 0);
        return version;
    }
    // The nested BLOCK and VALUE statements up to the END that closes the current BEGIN. A version
    // resource nests two blocks deep; the limit keeps a deeper script from running out the stack.
    void Blocks(VersionResource& version, const std::wstring& block, int depth) {
        constexpr int kDeepestBlock = 16;
        // The body of the resource itself is depth 0, so sixteen blocks inside one another are
        // read and the seventeenth throws.
        if (depth > kDeepestBlock)
            throw ResourceScriptError("blocks nested too deep");
        while (!PeekName("END")) {
            const std::string statement = Next().text;
            if (statement == "BLOCK") {
                const std::wstring name = Widen(ExpectString());
                if (!PeekName("BEGIN"))
                    throw ResourceScriptError("expected BEGIN after BLOCK");
                Next();
                Blocks(version, name, depth + 1);
            } else if (statement == "VALUE") {
                const std::wstring name = Widen(ExpectString());
                Expect(",");
                // The kind of the first token decides: a string is filed under the innermost
                // block's name, numbers become the translation. So 0x409, 1200 is stored as 1033
                // and 1200, whatever the value's name is.
                if (Peek().kind == Token::String)
                    version.strings[block][name] = Widen(Next().text);
                else
                    version.translation = Numbers();
            } else {
                throw ResourceScriptError("unsupported version statement " + statement);
            }
        }
        Next();
    }

    // Not changed after construction, so the references that Peek and Next give out stay valid
    // while parsing goes on.
    std::vector<Token> m_tokens;
    std::size_t m_next = 0;
    std::map<std::string, long> m_defines;
};

} // namespace

// The result owns copies of all its text, so the two views need to last only for the call.
ResourceScript ParseResourceScript(std::string_view script, std::string_view header) {
    return Parser(script, header).Parse();
}

} // namespace platform
