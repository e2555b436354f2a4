// SPDX-License-Identifier: AGPL-3.0-or-later
// The Windows command-line splitter on a line of the fuzzer's bytes (up to the first NUL), and
// the quoting that must give back any arguments it split, or any the bytes list (split at NULs).
#include "platform/kernel/CommandLine.h"
#include "platform/kernel/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::wstring> Split(const std::wstring& line) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    if (argv == nullptr || count < 1 || argv[count] != nullptr)
        std::abort();
    std::vector<std::wstring> arguments(argv, argv + count);
    LocalFree(argv);
    return arguments;
}

void MustComeBack(const std::vector<std::wstring>& arguments) {
    if (Split(platform::QuoteCommandLine(arguments)) != arguments)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring wide =
        platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    MustComeBack(Split(wide.substr(0, wide.find(L'\0'))));
    std::vector<std::wstring> listed(1);
    for (wchar_t c : wide) {
        if (c == L'\0')
            listed.emplace_back();
        else
            listed.back() += c;
    }
    MustComeBack(listed);
    return 0;
}
