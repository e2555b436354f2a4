// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// Copies the arguments out before the array is freed, since the strings belong to the same
// allocation. The array must also end in a null pointer after the last argument, as argv does.
std::vector<std::wstring> Split(const std::wstring& line) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> arguments(argv, argv + count);
    EXPECT_EQ(argv[count], nullptr);
    LocalFree(argv);
    return arguments;
}

struct SplitCase {
    const wchar_t* line;
    std::vector<std::wstring> expected;
};

TEST(CommandLineTest, SplitsByTheWindowsRules) {
    const SplitCase cases[] = {
        {L"prog", {L"prog"}},
        {L"prog a b", {L"prog", L"a", L"b"}},
        {L"\"C:\\Program Files\\conv.exe\" a", {L"C:\\Program Files\\conv.exe", L"a"}},
        {L"prog \"Quarterly report.final.docx\" out",
         {L"prog", L"Quarterly report.final.docx", L"out"}},
        {L"prog \"\" b", {L"prog", L"", L"b"}},
        {L"prog a \"\"", {L"prog", L"a", L""}},
        {L"prog   a\t\tb   ", {L"prog", L"a", L"b"}},
        {L"prog a\\\\b", {L"prog", L"a\\\\b"}},
        {L"prog \"a\\\\\" b", {L"prog", L"a\\", L"b"}},
        {L"prog a\\\"b", {L"prog", L"a\"b"}},
        {L"prog a\\\\\\\"b", {L"prog", L"a\\\"b"}},
        {L"prog \"a\"\"b\"", {L"prog", L"a\"b"}},
        {L"prog \"a\"\"\"b\"", {L"prog", L"a\"b"}},
        {L"prog ab\"c d\"ef", {L"prog", L"abc def"}},
        {L"", {L""}},
        {L"\"/opt/my tools/pagecast\" a", {L"/opt/my tools/pagecast", L"a"}},
        {L"\"/opt/q\\\"x/pagecast\" a", {L"/opt/q\"x/pagecast", L"a"}},
        {L"\"/opt/a\\\\\\\"b\" x", {L"/opt/a\\\"b", L"x"}},
        {L"\"/opt/a\\b\" x", {L"/opt/a\\b", L"x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.line), c.expected) << "line: " << c.line;
}

TEST(CommandLineTest, QuotingRoundTripsEveryArgument) {
    // The hard cases are backslashes at the end of an argument that needs quotes: unless doubled,
    // the last one would escape the closing quote and join the next argument on. Empty arguments
    // must be quoted or they would vanish.
    const std::vector<std::vector<std::wstring>> argumentLists = {
        {L"/usr/bin/pagecast"},
        {L"/opt/my tools/pagecast", L"a b", L"", L"c"},
        {L"/opt/q\"x/pagecast", L"a.pdf", L"out", L"0", L"1", L"5"},
        {L"my \"tool\"", L"a.pdf"},
        {L"/opt/back\\\"slash/p", L"x"},
        {L"/opt/trailing\\", L"x"},
        {L"p", L"tail\\", L"tail with space\\", L"\"quoted\"", L"back\\\"slash", L"\\\\server"},
        {L"p", L"1", L"2", L"3", L"4", L"5", L"6", L"7"},
        {L"p", L"tab\there", L"new\nline", L"报告.docx", L"100%", L""},
    };
    for (const auto& arguments : argumentLists)
        EXPECT_EQ(Split(platform::QuoteCommandLine(arguments)), arguments);
}

TEST(CommandLineTest, RecordedArgumentsComeBackFromGetCommandLine) {
    // Arrays rather than literals, because argv holds pointers to writable characters.
    char program[] = "/tmp/dir with space/pagecast";
    char first[] = "";
    char second[] = "say \"hi\"\\";
    char* argv[] = {program, first, second};
    // Replaces what GetCommandLineW gives for the whole process, so it must run before the call
    // below.
    platform::RecordCommandLine(3, argv);
    EXPECT_EQ(Split(GetCommandLineW()),
              (std::vector<std::wstring>{L"/tmp/dir with space/pagecast", L"", L"say \"hi\"\\"}));
}

} // namespace
