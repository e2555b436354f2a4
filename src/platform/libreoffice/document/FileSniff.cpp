// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/document/FileSniff.h"

#include "platform/kernel/UniqueFd.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {
namespace {

// Judges a file by its name or its first bytes. StartsAsPackage and LooksLikeText read through
// FirstBytes, which gives an empty string for anything that cannot be opened or is no regular
// file. Such a file is therefore judged like an empty one: not a package, yet text. The other two
// functions only compare strings and touch no file.
constexpr std::size_t kSniffLength = 64 * 1024;

// Only a file is read: opened without blocking, a pipe or a device gives nothing.
std::string FirstBytes(const std::string& path, std::size_t count) {
    const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    std::string bytes(count, '\0');
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so it repeats until the count is reached, the
    // file ends or an error other than an interruption occurs.
    while (got < count) {
        const ssize_t n = ::read(file.get(), bytes.data() + got, count - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

} // namespace

bool HasPackageExtension(const std::string& path) {
    const auto dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a folder, as in "/a.docx/notes".
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "docx" || extension == "xlsx" || extension == "pptx";
}

bool StartsAsPackage(const std::string& path) {
    const std::string start = FirstBytes(path, 8);
    // The zip mark is matched as a prefix, the other as all eight bytes, so a shorter file cannot
    // match it.
    return start.rfind("PK\x03\x04", 0) == 0 || start == "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
}

bool LooksLikeText(const std::string& path) {
    const std::string bytes = FirstBytes(path, kSniffLength);
    // UTF-16 comes in two-byte units, so an odd size rules it out; kSniffLength is even and
    // cutting a long file there does not upset this.
    if (bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0)
        return bytes.size() % 2 == 0;
    return std::none_of(bytes.begin(), bytes.end(), [](char c) {
        // As a signed char, 0xE9 would be negative and pass for a control character.
        const auto byte = static_cast<unsigned char>(c);
        // Tab, line feed, vertical tab, form feed, carriage return and the old end-of-file mark.
        return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\v' && byte != '\f' &&
               byte != '\r' && byte != 0x1A;
    });
}

bool IsPlainTextFilter(const std::u16string& filter) {
    return filter == u"Text" || filter == u"Text (encoded)" ||
           filter == u"Text - txt - csv (StarCalc)";
}

} // namespace platform::office
