// SPDX-License-Identifier: AGPL-3.0-or-later
// Office documents drawn in the faces their fonts stand for, converted by the built program laid
// out as a package installs it.
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The fonts a PDF embeds, by name without their subset tags, as pdffonts lists them.
std::vector<std::string> EmbeddedFonts(const fs::path& pdf) {
    const ProgramRun run = RunProgram({"/usr/bin/pdffonts", pdf.string()});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    std::istringstream lines(run.standardOutput);
    std::vector<std::string> fonts;
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        if (++number <= 2) // the heading and its rule
            continue;
        const std::string name = line.substr(0, line.find(' '));
        fonts.push_back(name.size() > 7 && name[6] == '+' ? name.substr(7) : name);
    }
    return fonts;
}

// The text of a PDF as laid out: one line of text per line, a form feed after each page.
std::string TextLines(const fs::path& pdf) {
    const ProgramRun run = RunProgram({"/usr/bin/pdftotext", pdf.string(), "-"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    return run.standardOutput;
}

class OfficeFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path lib = dir.path() / "lib" / "pagecast";
        const fs::path share = dir.path() / "share" / "pagecast";
        for (const fs::path& folder : {dir.path() / "bin", lib, share, out()})
            fs::create_directories(folder);
        fs::copy_file(PAGECAST_EXE, dir.path() / "bin" / "pagecast");
        fs::copy_file(PAGECAST_OFFICE_MODULE, lib / "pagecast-office.so");
        fs::copy_file(PAGECAST_OFFICE_FILE_GUARD, lib / "pagecast-office-files.so");
        fs::copy_file(PAGECAST_PARSER, lib / "pagecast-parser");
        fs::copy_file(PAGECAST_FONT_TABLE, share / "fonts.conf");
    }
    fs::path out() const { return dir.path() / "out"; }

    // Converts a font document to PDF and gives the PDF's path.
    fs::path ConvertToPdf(const std::string& stem, const ProgramEnvironment& environment = {}) {
        const fs::path source = fs::path(PAGECAST_FIXTURES) / "fonts" / (stem + ".docx");
        const ProgramRun run = RunProgram({(dir.path() / "bin" / "pagecast").string(),
                                           source.string(), out().string(), "1", "0", "72"},
                                          environment);
        EXPECT_EQ(run.exitCode, 0) << stem << ": " << run.standardError;
        return out() / (stem + ".pdf");
    }

    ScopedTempDir dir;
};

std::string TestName(std::string stem) {
    std::replace(stem.begin(), stem.end(), '-', '_');
    return stem;
}

// Each document holds its text in the font, once without and once with a Chinese language tag,
// then in the face the font must be drawn with. Drawn right, the three share that one face, and
// the PDF embeds exactly one font; a wrong family or another region's face adds a second.
struct FontCase {
    const char* stem;
    const char* font;
    const char* embedded; // how the PDF names the face, up to its style
};

void PrintTo(const FontCase& row, std::ostream* os) {
    *os << row.font;
}

class EachOfficeFontTest : public OfficeFontsTest,
                           public ::testing::WithParamInterface<FontCase> {};

TEST_P(EachOfficeFontTest, IsDrawnInTheFaceOfItsOwnFamily) {
    const FontCase& row = GetParam();
    const std::vector<std::string> fonts = EmbeddedFonts(ConvertToPdf(row.stem));
    ASSERT_EQ(fonts.size(), 1u) << ::testing::PrintToString(fonts);
    EXPECT_TRUE(fonts[0].starts_with(row.embedded)) << fonts[0];
}

const FontCase kOfficeFonts[] = {
    {"simsun-zh", "宋体", "NotoSerifCJK"},
    {"simsun", "SimSun", "NotoSerifCJK"},
    {"nsimsun-zh", "新宋体", "NotoSerifCJK"},
    {"nsimsun", "NSimSun", "NotoSerifCJK"},
    {"fangsong-zh", "仿宋", "UKaiCN"},
    {"fangsong", "FangSong", "UKaiCN"},
    {"fangsong-gb2312-zh", "仿宋_GB2312", "UKaiCN"},
    {"simhei-zh", "黑体", "NotoSansCJK"},
    {"simhei", "SimHei", "NotoSansCJK"},
    {"yahei-zh", "微软雅黑", "NotoSansCJK"},
    {"yahei", "Microsoft YaHei", "NotoSansCJK"},
    {"kaiti-zh", "楷体", "UKaiCN"},
    {"kaiti", "KaiTi", "UKaiCN"},
    {"kaiti-gb2312-zh", "楷体_GB2312", "UKaiCN"},
    {"dengxian-zh", "等线", "NotoSansCJK"},
    {"dengxian", "DengXian", "NotoSansCJK"},
    {"dengxian-light-zh", "等线 Light", "NotoSansCJK"},
    {"calibri", "Calibri", "Carlito"},
    {"calibri-light", "Calibri Light", "Carlito"},
    {"cambria", "Cambria", "Caladea"},
    {"arial", "Arial", "LiberationSans"},
    {"times", "Times New Roman", "LiberationSerif"},
    {"courier", "Courier New", "LiberationMono"},
};

INSTANTIATE_TEST_SUITE_P(Fonts, EachOfficeFontTest, ::testing::ValuesIn(kOfficeFonts),
                         [](const auto& instance) { return TestName(instance.param.stem); });

TEST_F(OfficeFontsTest, TheJapaneseAndChineseFacesOfOneFontFileAreToldApart) {
    // Noto's faces share one font program, which the PDF names after the Japanese face whichever
    // face drew the text: only the count of embedded fonts tells the faces apart.
    const std::vector<std::string> fonts = EmbeddedFonts(ConvertToPdf("japanese-face"));
    EXPECT_EQ(fonts.size(), 2u) << ::testing::PrintToString(fonts);
}

TEST_F(OfficeFontsTest, TheCallersOwnFontconfigFileDoesNotReplaceTheTable) {
    WriteFile((dir.path() / "empty.conf").string(), "<fontconfig/>\n");
    const ProgramEnvironment environment{
        {}, {{"FONTCONFIG_FILE", (dir.path() / "empty.conf").string()}}};
    const std::vector<std::string> fonts = EmbeddedFonts(ConvertToPdf("simsun-zh", environment));
    ASSERT_EQ(fonts.size(), 1u) << ::testing::PrintToString(fonts);
    EXPECT_TRUE(fonts[0].starts_with("NotoSerifCJK")) << fonts[0];
}

// What the table does not name is matched as the system matches it: the table sees the fonts
// documents name, never the generic families the system adds to them, which list office fonts.
TEST(FontTableTest, LeavesTheFontsItDoesNotNameToTheSystem) {
    for (const char* pattern : {"Unnamed Font", "Unnamed Font:lang=zh-cn", "Unnamed Font:lang=ja",
                                "sans-serif", "serif:lang=zh-cn", "monospace", "sans-serif:bold"}) {
        const ProgramRun system = RunProgram({"/usr/bin/fc-match", pattern});
        const ProgramRun table = RunProgram({"/usr/bin/fc-match", pattern},
                                            {{}, {{"FONTCONFIG_FILE", PAGECAST_FONT_TABLE}}});
        EXPECT_EQ(table.exitCode, 0) << table.standardError;
        EXPECT_EQ(table.standardError, "") << "the table is read without complaint";
        EXPECT_EQ(table.standardOutput, system.standardOutput) << pattern;
    }
}

// The same text of a few small pages set in an Office font and in a face set directly: equal
// metrics break the lines and pages alike, other metrics do not.
struct LinesCase {
    const char* stem;
    const char* reference;
    bool alike;
};

void PrintTo(const LinesCase& row, std::ostream* os) {
    *os << row.stem << " against " << row.reference;
}

class LineBreaksTest : public OfficeFontsTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(LineBreaksTest, FollowTheMetricsOfTheFace) {
    const LinesCase& row = GetParam();
    const std::string text = TextLines(ConvertToPdf(row.stem));
    const std::string reference = TextLines(ConvertToPdf(row.reference));
    ASSERT_GE(std::count(reference.begin(), reference.end(), '\f'), 2) << "more than one page";
    if (row.alike)
        EXPECT_EQ(text, reference);
    else
        EXPECT_NE(text, reference);
}

INSTANTIATE_TEST_SUITE_P(Fonts, LineBreaksTest,
                         ::testing::Values(LinesCase{"lines-calibri", "lines-carlito", true},
                                           LinesCase{"lines-cambria", "lines-caladea", true},
                                           // the text is long enough for other metrics to show
                                           LinesCase{"lines-dejavu", "lines-carlito", false}),
                         [](const auto& instance) { return TestName(instance.param.stem); });

} // namespace
