// SPDX-License-Identifier: AGPL-3.0-or-later
// The built program, run as another program runs it.
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"
#include "job/ConvertDocument.h"
#include "office/OfficeExporters.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class PagecastAppTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with its own folder, a PDF of
    // three pages and an empty output folder.
    void SetUp() override {
        WriteFile((dir.path() / "three.pdf").string(), MakeTestPdf(3));
        WriteFile((dir.path() / "hostname").string(), "a file without an extension\n");
        fs::create_directories(out());
    }
    fs::path out() const { return dir.path() / "out"; }
    std::string pdf() const { return (dir.path() / "three.pdf").string(); }

    ScopedTempDir dir;
};

TEST_F(PagecastAppTest, ExitCodesOfCommandLineMode) {
    struct Case {
        std::vector<std::string> arguments;
        int result;
    };
    const std::string missing = (dir.path() / "missing.pdf").string();
    const Case cases[] = {
        {{missing, out().string(), "1", "1", "150"}, kResultSourceMissing},
        {{pdf(), (dir.path() / "nowhere").string(), "1", "1", "150"}, kResultOutputFolderMissing},
        {{pdf(), out().string(), "1", "1", "0"}, kResultDpiOutOfRange},
        {{pdf(), out().string(), "1", "1", "abc"}, kResultDpiOutOfRange},
        {{pdf(), out().string(), "1", "0", "150"}, kResultNotConverted},  // a PDF without pictures
        {{pdf(), out().string(), "yes", "", "150"}, kResultNotConverted}, // words, empty read as 0
        {{(dir.path() / "hostname").string(), out().string(), "1", "1", "150"},
         kResultNotConverted},
    };
    for (const auto& c : cases) {
        std::vector<std::string> command = {PAGECAST_EXE};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = RunProgram(command);
        // The table holds the program's result codes, and ExitStatusOf turns each into the status
        // a caller of the process sees.
        EXPECT_EQ(run.exitCode, ExitStatusOf(c.result)) << c.arguments[0] << " " << c.arguments[4];
        EXPECT_EQ(run.standardOutput, "");
    }
    // All the cases but the second name this one folder, so a single check after the loop shows
    // that no failed run left a file in it.
    EXPECT_TRUE(fs::is_empty(out()));
}

TEST_F(PagecastAppTest, FiveOrMoreArgumentsConvertWithoutADisplay) {
    // The first element spells out its type so that the loop's element type can be deduced; the
    // bare braces after it are then read as a vector too. The second round shows that arguments
    // past the fifth change nothing.
    for (const auto& extra : {std::vector<std::string>{}, {"ignored", "also ignored"}}) {
        // Emptied for each round, or the pictures of the first would satisfy the check in the
        // second.
        fs::remove_all(out());
        fs::create_directories(out());
        // Here 0 turns the PDF off, -1 counts as yes for the pictures, and 36dpi is accepted
        // although abc is refused above.
        std::vector<std::string> command = {PAGECAST_EXE, pdf(), out().string(),
                                            "0",          "-1",  "36dpi"};
        command.insert(command.end(), extra.begin(), extra.end());
        const ProgramRun run = RunProgram(command, {{"DISPLAY", "WAYLAND_DISPLAY"}, {}});
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_EQ(run.standardOutput, "") << "nothing on standard output";
        EXPECT_EQ(run.standardError, "");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out()))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives entries in no set order, so the names are sorted before they
        // are compared.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"_001.jpg", "_002.jpg", "_003.jpg"}));
    }
}

TEST_F(PagecastAppTest, FewerArgumentsAskForTheDialog) {
    const ProgramRun run = RunProgram({PAGECAST_EXE, pdf(), out().string(), "1", "1"},
                                      {{"DISPLAY", "WAYLAND_DISPLAY"}, {}});
    EXPECT_EQ(run.exitCode, 69) << "a status that no conversion returns";
    EXPECT_EQ(run.standardOutput, "");
    // Counting line ends holds the message to exactly one line.
    EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1)
        << run.standardError;
    EXPECT_NE(run.standardError.find("no display"), std::string::npos) << run.standardError;
    EXPECT_TRUE(fs::is_empty(out()));
}

TEST_F(PagecastAppTest, WithADisplayNoArgumentsShowTheDialog) {
    // Under a display of its own, the window is looked for by its title, then the program ended.
    const std::string script =
        "\"$0\" & program=$!\n"
        "for attempt in $(seq 200); do\n"
        "  if xwininfo -root -tree | grep -F '\"Corvane Pagecast Tool V4\"'; then\n"
        "    kill $program; exit 0\n"
        "  fi\n"
        "  sleep 0.1\n"
        "done\n"
        "kill $program; exit 1\n";
    // With sh -c, the first argument after the script becomes $0, so the script starts the program
    // with no arguments. It looks up to 200 times with 0.1 seconds between, about 20 seconds, and
    // grep prints the matching line that the last check reads.
    const ProgramRun run = RunProgram({WITH_DISPLAY, "/bin/sh", "-c", script, PAGECAST_EXE});
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("Corvane Pagecast Tool V4"), std::string::npos);
}

TEST_F(PagecastAppTest, QuotesBackslashesAndSpacesInTheProgramsOwnPathKeepTheFiveArguments) {
    // The program's path is the first entry of the command line it splits: a quote in it must
    // not shift the arguments, whether in the real path or only in the name it was started by.
    for (const std::string folderName : {"q\"x", "my tools", "back\\\"slash", "trailing\\"}) {
        const fs::path folder = dir.path() / folderName / "bin";
        fs::create_directories(folder);
        // The copy puts the odd characters into the executable's real path, not just into the name
        // it is started by.
        fs::copy_file(PAGECAST_EXE, folder / "pagecast");
        fs::remove_all(out());
        fs::create_directories(out());
        const ProgramRun run =
            RunProgram({(folder / "pagecast").string(), pdf(), out().string(), "0", "1", "5"});
        EXPECT_EQ(run.exitCode, 0) << folderName << run.standardError;
        // The third page's picture appears only if source, folder and switches all arrived in
        // their places.
        EXPECT_TRUE(fs::exists(out() / "_003.jpg")) << folderName;
    }
    for (const std::string name : {"my \"tool\"", "\\\"", "a\"b c\\"}) {
        fs::remove_all(out());
        fs::create_directories(out());
        // Here only the name is odd: bash takes it as $0, and exec -a passes it as the program's
        // own first argument while the file run stays PAGECAST_EXE. The last name ends in a
        // backslash, which the folder names above cannot do at the end of the path, as
        // /bin/pagecast follows them.
        const ProgramRun run = RunProgram({"/bin/bash", "-c", "exec -a \"$0\" \"$@\"", name,
                                           PAGECAST_EXE, pdf(), out().string(), "0", "1", "5"});
        EXPECT_EQ(run.exitCode, 0) << name << run.standardError;
        EXPECT_TRUE(fs::exists(out() / "_003.jpg")) << name;
    }
}

TEST_F(PagecastAppTest, TempFolderIsMadeBesideTheExecutableHoweverLongItsPath) {
    // Copies of the program in folders of their own show where it puts its Temp folder; the
    // second path is longer than the 260 characters that Windows paths were once limited to.
    const fs::path shortFolder = dir.path() / "bin";
    // Two parts of 120 characters, because common file systems limit one name to 255 bytes. With
    // the slashes and bin they add 246 characters to the test folder's path.
    const fs::path longFolder = dir.path() / std::string(120, 'a') / std::string(120, 'b') / "bin";
    for (const fs::path& folder : {shortFolder, longFolder}) {
        const fs::path copy = folder / "pagecast";
        fs::create_directories(folder);
        fs::copy_file(PAGECAST_EXE, copy);
        // The output folder is not emptied between the two runs, so the second also converts over
        // the files of the first.
        const ProgramRun run = RunProgram({copy.string(), pdf(), out().string(), "1", "1", "10"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(fs::is_directory(folder / "Temp")) << copy.string().size();
    }
    // The length depends on where the test folder lies: it must have at least 15 characters for
    // the path to pass 260, so this guards the test's own premise.
    EXPECT_GT(longFolder.string().size(), 260u);
}

} // namespace
