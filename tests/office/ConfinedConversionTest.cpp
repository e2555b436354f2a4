// The built program with both engines confined. A document that links a picture from a file
// outside the job's files and another from a server on 127.0.0.1 converts, drawing neither and
// reaching neither, and the trace says which confinement was on.
#include "LinkedPictures.h"
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include "platform/Landlock.h"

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

TEST(ConfinedConversion, LinkedPicturesAreNeitherReadNorFetchedAndTheTraceSaysSo) {
    if (platform::LandlockAbi() == 0)
        GTEST_SKIP() << "the kernel offers no Landlock";
    ScopedTempDir dir;
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(PAGECAST_EXE, bin / "pagecast");
    fs::copy_file(PAGECAST_OFFICE_MODULE, bin / "pagecast-office.so");
    fs::create_directories(dir.path() / "out");
    const fs::path picture = dir.path() / "outside.bmp";
    WriteFile(picture.string(), OnePixelBmp(0x0000FF));
    LoopbackServer server;
    const fs::path source = dir.path() / "linking.doc";
    WriteFile(source.string(),
              RichTextLinking("file://" + picture.string(),
                              "http://127.0.0.1:" + std::to_string(server.port()) + "/red.bmp"));

    const ProgramRun run = RunProgram({(bin / "pagecast").string(), source.string(),
                                       (dir.path() / "out").string(), "1", "1", "72"},
                                      {{}, {{"PAGECAST_TRACE", "1"}}});

    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(FileNames(dir.path() / "out"), (std::vector<std::string>{"_001.jpg", "linking.pdf"}));
    EXPECT_EQ(PicturesInPdf(ReadFile((dir.path() / "out" / "linking.pdf").string())), 0U);
    EXPECT_EQ(server.connections(), 0);
    for (const char* line : {"LibreOffice has no network", "LibreOffice confined by Landlock",
                             "Ghostscript confined by Landlock"})
        EXPECT_NE(run.standardError.find(line), std::string::npos) << line;
}

TEST(ConfinedConversion, WithoutTheTraceNothingIsSaid) {
    ScopedTempDir dir;
    WriteFile((dir.path() / "one.pdf").string(), MakeTestPdf(1));
    const ProgramRun run = RunProgram({PAGECAST_EXE, (dir.path() / "one.pdf").string(),
                                       dir.path().string() + "/", "0", "1", "20"},
                                      {{"PAGECAST_TRACE"}, {}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardError, "");
}

} // namespace
