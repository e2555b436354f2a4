// Each application opens what the real one opens under its extension: its own formats, and the
// HTML, text and CSV files that "export to Word/Excel" features write; other families, random
// bytes and empty Office Open XML files are refused.
#include "platform/libreoffice/OfficeProgram.h"

#include <algorithm>
#include <random>

namespace fs = std::filesystem;

namespace {

// The fixed seed makes mt19937 give the same sequence on every run, so a refusal seen once can be
// seen again. Both random files in the list below hold the same 3000 bytes.
std::string RandomBytes() {
    std::mt19937 generator(7);
    std::string bytes(3000, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

const std::string kHtml = "<html><body><h1>Report</h1><p>季度报告</p>"
                          "<table><tr><td>1</td><td>2</td></tr></table></body></html>\n";

struct SavedAs {
    const char* name;
    std::string content;
    // True expects exit code 0 and a PDF; false expects 255 and no PDF.
    bool opens;
};

// GoogleTest finds this by argument-dependent lookup and prints the file's name for a failing
// case, where it would otherwise dump the bytes of the struct.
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
    EXPECT_EQ(run.exitCode, file.opens ? 0 : 255);
    // The PDF takes the source's stem: html.doc must give html.pdf, and a refused file must leave
    // none behind.
    EXPECT_EQ(fs::exists(out() / (source.stem().string() + ".pdf")), file.opens);
}

// The extension decides as much as the content: the same rich text opens as rtf.doc and is refused
// as rtf.xls, and the HTML that opens as .doc and .xls is refused as .ppt and .docx.
INSTANTIATE_TEST_SUITE_P(
    SavedAs, DocumentFamilyTest,
    ::testing::Values(SavedAs{"html.doc", kHtml, true},
                      SavedAs{"text.doc", "第一行 plain text\r\nline two\r\n", true},
                      SavedAs{"rtf.doc", "{\\rtf1\\ansi Hello\\par}", true},
                      SavedAs{"random.doc", RandomBytes(), false}, SavedAs{"html.xls", kHtml, true},
                      SavedAs{"csv.xls", "a,b,c\n1,2,3\n", true},
                      SavedAs{"text.xls", "name\tvalue\nwidth\t12\n", true},
                      SavedAs{"random.xls", RandomBytes(), false},
                      SavedAs{"rtf.xls", "{\\rtf1\\ansi Hello\\par}", false},
                      SavedAs{"html.ppt", kHtml, false}, SavedAs{"html.docx", kHtml, false},
                      SavedAs{"empty.docx", "", false}, SavedAs{"empty.xlsx", "", false},
                      SavedAs{"empty.pptx", "", false}),
    [](const auto& info) {
        // GoogleTest allows no dot in a test name, so html.doc becomes html_doc. The names must
        // stay distinct after this.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

} // namespace

namespace {

class CommentPictureTest : public OfficeProgramTest {};

TEST_F(CommentPictureTest, ADocumentWhoseCommentHoldsAPictureConverts) {
    const ProgramRun run = Convert(Fixture("comment-picture.docx"), "1", "1");
    EXPECT_EQ(run.exitCode, 0);
    // Comparing the whole list also fails on a second picture or a leftover file.
    EXPECT_EQ(FileNames(out()), (std::vector<std::string>{"_001.jpg", "comment-picture.pdf"}));
}

} // namespace
