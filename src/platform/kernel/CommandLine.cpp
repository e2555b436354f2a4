// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/CommandLine.h"

#include "platform/kernel/LastError.h"
#include "platform/kernel/Utf8.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::wstring g_commandLine;

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

bool NeedsQuotes(const std::wstring& argument) {
    return argument.empty() || argument.find_first_of(L" \t\n\v\"") != std::wstring::npos;
}

// A backslash run is literal unless a quote follows it, where it must be doubled.
void AppendQuoted(std::wstring& out, const std::wstring& argument) {
    out += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        out += c;
        backslashes = 0;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
}

// The program's own path ends at the next quote, or at the first blank when it is not quoted.
// Windows file names hold no quote; Linux ones may, so inside the quotes a quote preceded by an
// odd run of backslashes is literal, and a run before a quote is halved, as in the arguments.
const wchar_t* SplitProgramName(const wchar_t* s, std::wstring& program) {
    if (*s == L'"') {
        std::size_t backslashes = 0;
        for (++s; *s != L'\0'; ++s) {
            if (*s == L'\\') {
                ++backslashes;
                continue;
            }
            program.append(*s == L'"' ? backslashes / 2 : backslashes, L'\\');
            const bool escaped = *s == L'"' && backslashes % 2 == 1;
            backslashes = 0;
            if (*s == L'"' && !escaped) {
                ++s;
                break;
            }
            program += *s;
        }
        program.append(backslashes, L'\\');
    } else {
        for (; *s != L'\0' && !IsBlank(*s); ++s)
            program += *s;
        if (*s != L'\0')
            ++s;
    }
    return s;
}

// The shell's splitting rules for the arguments after the program's path, quote runs included.
void SplitArguments(const wchar_t* s, std::vector<std::wstring>& arguments) {
    while (IsBlank(*s))
        ++s;
    if (*s == L'\0')
        return;
    arguments.emplace_back();
    std::size_t quotes = 0;
    std::size_t backslashes = 0;
    while (*s != L'\0') {
        std::wstring& current = arguments.back();
        if (IsBlank(*s) && quotes == 0) {
            backslashes = 0;
            do {
                ++s;
            } while (IsBlank(*s));
            if (*s != L'\0')
                arguments.emplace_back();
        } else if (*s == L'\\') {
            current += *s++;
            ++backslashes;
        } else if (*s == L'"') {
            if (backslashes % 2 == 0) {
                current.resize(current.size() - backslashes / 2);
                ++quotes;
            } else {
                current.resize(current.size() - backslashes / 2 - 1);
                current += L'"';
            }
            ++s;
            backslashes = 0;
            for (; *s == L'"'; ++s) {
                if (++quotes == 3) {
                    current += L'"';
                    quotes = 0;
                }
            }
            if (quotes == 2)
                quotes = 0;
        } else {
            current += *s++;
            backslashes = 0;
        }
    }
}

} // namespace

LPWSTR GetCommandLineW() {
    return g_commandLine.data();
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* numArgs) {
    if (numArgs == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::wstring> arguments(1);
    if (commandLine != nullptr && *commandLine != L'\0')
        SplitArguments(SplitProgramName(commandLine, arguments[0]), arguments);

    std::size_t characters = 0;
    for (const auto& argument : arguments)
        characters += argument.size() + 1;
    const std::size_t pointerBytes = (arguments.size() + 1) * sizeof(LPWSTR);
    void* block = std::malloc(pointerBytes + characters * sizeof(wchar_t));
    if (block == nullptr) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nullptr;
    }
    auto* argv = static_cast<LPWSTR*>(block);
    auto* text = reinterpret_cast<wchar_t*>(static_cast<char*>(block) + pointerBytes);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        argv[i] = text;
        std::memcpy(text, arguments[i].c_str(), (arguments[i].size() + 1) * sizeof(wchar_t));
        text += arguments[i].size() + 1;
    }
    argv[arguments.size()] = nullptr;
    *numArgs = static_cast<int>(arguments.size());
    return argv;
}

HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}

namespace platform {

std::wstring QuoteCommandLine(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i == 0) {
            // Always quoted: the program's path is split by its own rule, blanks included.
            AppendQuoted(line, arguments[0]);
            continue;
        }
        line += L' ';
        if (NeedsQuotes(arguments[i]))
            AppendQuoted(line, arguments[i]);
        else
            line += arguments[i];
    }
    return line;
}

void RecordCommandLine(int argc, char** argv) {
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(FromUtf8(argv[i]));
    g_commandLine = QuoteCommandLine(arguments);
}

} // namespace platform
