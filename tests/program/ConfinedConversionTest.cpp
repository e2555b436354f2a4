// SPDX-License-Identifier: AGPL-3.0-or-later
// The built program with both engines and the package check confined. A document that links a
// picture from a file outside the job's files and another from a server on 127.0.0.1 converts,
// drawing neither and reaching neither; on a kernel without the means to confine, it converts all
// the same. The trace says which confinement was on.
#include "LinkedPictures.h"
#include "LocalWebServer.h"
#include "PathText.h"
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include "platform/confine/Landlock.h"
#include "platform/libreoffice/OfficeProgram.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Rich text in a file named as a Word document: LibreOffice reads it as a Word document would.
std::string RichTextLinking(const std::string& first, const std::string& second) {
    std::string text = "{\\rtf1\\ansi\nLinked pictures\\par\n";
    for (const std::string& url : {first, second})
        text += "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + url + "\"}{\\fldrslt }}\\par\n";
    return text + "}\n";
}

// A copy of the program in a folder of its own, so that its Temp folder is the test's, and a
// document linking a picture from a file outside the job's files and one from 127.0.0.1.
class ConfinedConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        CopyProgramInto(bin());
        fs::create_directories(out());
        WriteFile(picture().string(), OnePixelBmp(0x0000FF));
        WriteFile(source().string(), RichTextLinking(FileUrl(picture()), server.Url() + "red.bmp"));
    }
    fs::path bin() const { return dir.path() / "bin"; }
    fs::path out() const { return dir.path() / "out"; }
    fs::path picture() const { return dir.path() / "outside.bmp"; }
    fs::path source() const { return dir.path() / "linking.doc"; }
    ProgramRun ConvertTraced(std::vector<std::string> launcher = {}) const {
        for (const std::string& argument :
             {(bin() / "pagecast").string(), source().string(), out().string(), std::string("1"),
              std::string("1"), std::string("72")})
            launcher.push_back(argument);
        return RunProgram(launcher, {{}, {{"PAGECAST_TRACE", "1"}}});
    }
    void ExpectConverted(const ProgramRun& run) const {
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_EQ(FileNames(out()), (std::vector<std::string>{"_001.jpg", "linking.pdf"}));
        EXPECT_TRUE(fs::is_empty(bin() / "Temp"));
    }
    static void ExpectTraced(const ProgramRun& run, std::initializer_list<const char*> lines) {
        for (const char* line : lines)
            EXPECT_NE(run.standardError.find(line), std::string::npos) << line;
    }

    ScopedTempDir dir;
    LocalWebServer server{OnePixelBmp(0xFF0000)};
};

TEST_F(ConfinedConversionTest, LinkedPicturesAreNeitherReadNorFetchedAndTheTraceSaysSo) {
    if (platform::LandlockAbi() == 0)
        GTEST_SKIP() << "the kernel offers no Landlock";
    const ProgramRun run = ConvertTraced();
    ExpectConverted(run);
    EXPECT_EQ(PicturesInPdf(ReadFile((out() / "linking.pdf").string())), 0U);
    EXPECT_TRUE(server.Requests().empty()) << "no request reached the server";
    ExpectTraced(run, {"LibreOffice has no network", "LibreOffice makes UNIX sockets only",
                       "LibreOffice confined by Landlock", "Ghostscript confined by Landlock",
                       "the package check confined by Landlock to its document's folder",
                       "the package check makes no socket and starts no program (seccomp)"});
}

TEST_F(ConfinedConversionTest, AKernelWithoutLandlockOrNamespacesConvertsAsBefore) {
    const ProgramRun run = ConvertTraced({WITHOUT_CONFINEMENT});
    ExpectConverted(run);
    ExpectTraced(run, {"LibreOffice keeps the network", "LibreOffice makes UNIX sockets only",
                       "LibreOffice opens only its installation and profile (no Landlock",
                       "Ghostscript not confined",
                       "the package check not confined by Landlock: the kernel offers no Landlock",
                       "the package check makes no socket and starts no program (seccomp)"});
}

TEST_F(ConfinedConversionTest, WithoutTheTraceNothingIsSaid) {
    WriteFile((dir.path() / "one.pdf").string(), MakeTestPdf(1));
    const ProgramRun run =
        RunProgram({(bin() / "pagecast").string(), (dir.path() / "one.pdf").string(),
                    out().string(), "0", "1", "20"},
                   {{"PAGECAST_TRACE"}, {}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardError, "");
}

} // namespace
