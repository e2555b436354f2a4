// SPDX-License-Identifier: AGPL-3.0-or-later
// What one LibreOffice may take of the machine, through the built program: a document that
// needs more memory, or would write a larger file, than the limits allow fails with 255, no
// LibreOffice is left, and a small document converts under the same limits.
#include "platform/libreoffice/OfficeProgram.h"

#include "ZipText.h"

namespace fs = std::filesystem;

namespace {

class OfficeLimitsTest : public OfficeProgramTest {
protected:
    // The report with some ten megabytes of text added: a package of some 60 KB that
    // LibreOffice unpacks into a part of 10 MB and holds in about 180 MB of memory.
    fs::path Inflated() {
        std::string paragraphs = "x</w:t></w:r></w:p>";
        std::string words;
        for (int i = 0; i < 45; ++i)
            words += "pagecast ";
        for (int i = 0; i < 25000; ++i)
            paragraphs += "<w:p><w:r><w:t>" + words + "</w:t></w:r></w:p>";
        paragraphs += "<w:p><w:r><w:t xml:space=\"preserve\">";
        const fs::path inflated = dir.path() / "inflated.docx";
        EXPECT_TRUE(CopyPackageReplacing(Fixture("report.docx").string(), inflated.string(),
                                         "Sales rose in every region. ", paragraphs));
        return inflated;
    }
    ProgramRun ConvertUnder(const char* variable, const char* megabytes, const fs::path& source) {
        return Run(Command(source), Environment({{variable, megabytes}}));
    }
};

TEST_F(OfficeLimitsTest, ADocumentPastTheMemoryLimitFails) {
    // The report itself takes under 100 MB.
    const fs::path inflated = Inflated();
    EXPECT_EQ(ConvertUnder("PAGECAST_OFFICE_MEMORY", "150", inflated).exitCode, 255);
    EXPECT_FALSE(fs::exists(out() / "inflated.pdf"));
    EXPECT_EQ(ConvertUnder("PAGECAST_OFFICE_MEMORY", "150", Fixture("report.docx")).exitCode, 0);
    EXPECT_TRUE(fs::exists(out() / "report.pdf"));
}

TEST_F(OfficeLimitsTest, ADocumentThatWouldWriteALargerFileThanTheLimitFails) {
    const fs::path inflated = Inflated();
    EXPECT_EQ(ConvertUnder("PAGECAST_OFFICE_FILE_SIZE", "1", inflated).exitCode, 255);
    EXPECT_FALSE(fs::exists(out() / "inflated.pdf"));
    EXPECT_EQ(ConvertUnder("PAGECAST_OFFICE_FILE_SIZE", "1", Fixture("report.docx")).exitCode, 0);
    EXPECT_TRUE(fs::exists(out() / "report.pdf"));
}

} // namespace
