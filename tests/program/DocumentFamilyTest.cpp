// SPDX-License-Identifier: AGPL-3.0-or-later
// Each application opens what the real one opens under its extension: its own formats, and the
// HTML, text and CSV files that "export to Word/Excel" features write; other families, random
// bytes and empty Office Open XML files are refused. What opens keeps all its text.
#include "platform/libreoffice/OfficeProgram.h"

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The seed is fixed, so each call gives the same 3000 bytes and a failure can be repeated:
// random.doc and random.xls hold identical content. Each byte is the low eight bits of one
// generator result.
std::string RandomBytes() {
    std::mt19937 generator(7);
    std::string bytes(3000, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// One content for several extensions, so that the name alone decides: it opens as html.doc and
// html.xls and is refused as html.ppt and html.docx. The Chinese heading has no blanks, so it is
// looked for as a single word.
const std::string kHtml = "<html><body><h1>Report</h1><p>季度报告</p>"
                          "<table><tr><td>1</td><td>2</td></tr></table></body></html>\n";

struct SavedAs {
    const char* name;
    // May hold zero bytes, so a literal with them needs its length: without the 20, unicode.xls
    // would stop after 7 bytes, at the first zero.
    std::string content;
    bool opens;
    std::vector<std::string> words = {}; // the source's text, word by word
};

// The words of a PDF's text.
std::set<std::string> WordsOf(const fs::path& pdf) {
    const ProgramRun run = RunProgram({"/usr/bin/pdftotext", pdf.string(), "-"});
    std::istringstream text(run.standardOutput);
    std::set<std::string> words;
    // Splits at whitespace only, so punctuation stays with its word, as in "Agreed.", and a
    // repeated word is kept once.
    for (std::string word; text >> word;)
        words.insert(word);
    return words;
}

// GoogleTest calls this to show the parameter; the name alone keeps raw content out of the
// messages.
void PrintTo(const SavedAs& file, std::ostream* os) {
    *os << file.name;
}

class DocumentFamilyTest : public OfficeProgramTest,
                           public ::testing::WithParamInterface<SavedAs> {};

TEST_P(DocumentFamilyTest, OpensWhatTheApplicationOpens) {
    const SavedAs& file = GetParam();
    const fs::path source = dir.path() / file.name;
    WriteFile(source.string(), file.content);
    const ProgramRun run = Convert(source);
    // A refused file must both end with 255 and leave no PDF, so a refusal that still writes one
    // fails below.
    EXPECT_EQ(run.exitCode, file.opens ? 0 : 255);
    const fs::path pdf = out() / (source.stem().string() + ".pdf");
    EXPECT_EQ(fs::exists(pdf), file.opens);
    if (!file.opens)
        return;
    const std::set<std::string> words = WordsOf(pdf);
    for (const std::string& word : file.words)
        EXPECT_EQ(words.count(word), 1u) << word << " is missing from the PDF";
}

// Names must be unique and hold only letters, digits and underscores: html.doc becomes html_doc,
// and keeping the extension sets it apart from html_xls.
INSTANTIATE_TEST_SUITE_P(
    SavedAs, DocumentFamilyTest,
    ::testing::Values(
        SavedAs{"html.doc", kHtml, true, {"Report", "季度报告", "1", "2"}},
        SavedAs{"paragraph.doc", "<p>MARKER</p>", true, {"MARKER"}},
        SavedAs{"heading.doc", "<h1>Minutes</h1><p>Agreed.</p>", true, {"Minutes", "Agreed."}},
        SavedAs{"text.doc",
                "第一行 plain text\r\nline two\r\n",
                true,
                {"第一行", "plain", "text", "line", "two"}},
        SavedAs{"rtf.doc", "{\\rtf1\\ansi Hello\\par}", true, {"Hello"}},
        SavedAs{"random.doc", RandomBytes(), false},
        SavedAs{"html.xls", kHtml, true, {"Report", "季度报告", "1", "2"}},
        SavedAs{"csv.xls", "a,b,c\n1,2,3\n", true, {"a", "b", "c", "1", "2", "3"}},
        SavedAs{"text.xls", "name\tvalue\nwidth\t12\n", true, {"name", "value", "width", "12"}},
        // Excel's own "Unicode text": UTF-16 with a byte-order mark, tab-separated.
        SavedAs{"unicode.xls",
                std::string("\xFF\xFE\x0D\x54\x57\x5B\x09\x00v\0a\0l\0u\0e\0\n\0", 20),
                true,
                {"名字", "value"}},
        SavedAs{"random.xls", RandomBytes(), false},
        SavedAs{"rtf.xls", "{\\rtf1\\ansi Hello\\par}", false}, SavedAs{"html.ppt", kHtml, false},
        SavedAs{"html.docx", kHtml, false}, SavedAs{"empty.docx", "", false},
        SavedAs{"empty.xlsx", "", false}, SavedAs{"empty.pptx", "", false}),
    [](const auto& instance) {
        std::string name = instance.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

} // namespace

namespace {

class CommentPictureTest : public OfficeProgramTest {};

TEST_F(CommentPictureTest, ADocumentWhoseCommentHoldsAPictureConverts) {
    const ProgramRun run = Convert(Fixture("comment-picture.docx"), "1", "1");
    EXPECT_EQ(run.exitCode, 0);
    // The whole listing is compared, in order, so a second page picture or a stray file fails as
    // surely as a missing PDF.
    EXPECT_EQ(FileNames(out()), (std::vector<std::string>{"_001.jpg", "comment-picture.pdf"}));
}

} // namespace
