// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/WorkingFolders.h"

#include "ScopedTempDir.h"
#include "TestAccount.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Checks how the program's own folder and its Temp folder are worked out and stored in g_strAppDir
// and g_strTempDir. SetUpWorkingFoldersFor puts Temp beside the given executable, or turns to a
// per-user folder when that one cannot be made or belongs to someone else; SetUpWorkingFolders
// starts from the running executable. The globals outlive a test, so each test that reads them
// sets them up first.
TEST(WorkingFoldersTest, FolderOfTheExecutable) {
    // The folder keeps its trailing slash, a backslash is an ordinary character in a name, and a
    // bare file name gives an empty folder.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"/opt/tools/conv/pagecast", L"/opt/tools/conv/"},
        {L"/pagecast", L"/"},
        {L"/opt/a.b\\c/pagecast", L"/opt/a.b\\c/"},
        {L"pagecast", L""},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(FolderOfPath(path), folder) << path;
}

TEST(WorkingFoldersTest, TempBesideTheExecutableIsCreatedOrReused) {
    ScopedTempDir dir;
    // The second pass finds the Temp folder that the first one made.
    for (int start = 0; start < 2; ++start) {
        SetUpWorkingFoldersFor(dir.file("pagecast"));
        EXPECT_EQ(g_strAppDir, dir.folder());
        EXPECT_EQ(g_strTempDir, dir.folder() + L"Temp/");
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Temp")) << "start " << start;
    }
}

TEST(WorkingFoldersTest, FallsBackToTheUsersTempFolderWhenTempCannotBeMade) {
    ScopedTempDir dir;
    // The folder "missing" does not exist, so no Temp can be made inside it.
    SetUpWorkingFoldersFor(dir.file("missing/pagecast"));
    EXPECT_EQ(g_strAppDir, dir.folder() + L"missing/");
    const std::filesystem::path temp(g_strTempDir);
    EXPECT_NE(g_strTempDir.find(L"/user-" + std::to_wstring(::geteuid()) + L"/Pagecast/"),
              std::wstring::npos)
        << temp;
    EXPECT_TRUE(std::filesystem::is_directory(temp));
    // The path ends in a slash, so the first parent_path() only drops that and the second drops
    // "Pagecast", leaving the "user-" folder.
    const auto perms = std::filesystem::status(temp.parent_path().parent_path()).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all)
        << "the per-user folder is private";
}

TEST(WorkingFoldersTest, TempBesideTheExecutableIsUsedOnlyWhenItIsTheUsersAlone) {
    namespace fs = std::filesystem;
    const TestAccount other;
    if (!other.whyNot().empty())
        GTEST_SKIP() << "a Temp of another account's: " << other.whyNot();
    ScopedTempDir dir;
    fs::create_directory(dir.path() / "Temp");
    // Opened to everyone on purpose, so that the check below sees the rights being narrowed to the
    // owner's.
    fs::permissions(dir.path() / "Temp", fs::perms::all);
    SetUpWorkingFoldersFor(dir.file("pagecast"));
    EXPECT_EQ(g_strTempDir, dir.folder() + L"Temp/") << "one of ours is closed to others and used";
    EXPECT_EQ(fs::status(dir.path() / "Temp").permissions(), fs::perms::owner_all);

    ASSERT_EQ(::chown((dir.path() / "Temp").c_str(), other.uid(), other.gid()), 0);
    SetUpWorkingFoldersFor(dir.file("pagecast"));
    EXPECT_NE(g_strTempDir.find(L"/Pagecast/"), std::wstring::npos)
        << "another user's is passed over";
}

TEST(WorkingFoldersTest, RunningExecutablePathIsRead) {
    SetUpWorkingFolders();
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(g_strAppDir, self.parent_path().wstring() + L"/");
}

} // namespace
