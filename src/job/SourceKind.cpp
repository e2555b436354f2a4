// SPDX-License-Identifier: AGPL-3.0-or-later
#include "job/SourceKind.h"

#include "platform/kernel/FileApi.h"
#include "platform/kernel/PathSeparator.h"

#include <array>
#include <utility>

namespace {

// Positions as the text gives them, -1 where the character does not occur.
long LastPosition(const std::wstring& path, wchar_t c) {
    const std::size_t position = path.rfind(c);
    return position == std::wstring::npos ? -1 : static_cast<long>(position);
}

} // namespace

// Without a dot the position is -1, and -1 + 1 = 0 keeps the whole path. The search does not stop
// at a separator, so a dot in a folder name counts when the file name has none.
std::wstring ExtensionOf(const std::wstring& path) {
    const long dot = LastPosition(path, L'.');
    return path.substr(static_cast<std::size_t>(dot + 1));
}

std::wstring StemOf(const std::wstring& path) {
    const long dot = LastPosition(path, L'.');
    const long separator = LastPosition(path, kPathSeparator);
    // With "/" as separator, "/in/report.docx" gives 10 - 3 - 1 = 6, "report". "/in/.pdf" gives 0,
    // and a missing dot gives a negative length, which must not reach substr as a huge unsigned
    // count.
    const long length = dot - separator - 1;
    if (length <= 0)
        return {};
    return path.substr(static_cast<std::size_t>(separator + 1), static_cast<std::size_t>(length));
}

SourceKind KindOfExtension(const std::wstring& extension) {
    static const std::array<std::pair<const wchar_t*, SourceKind>, 7> kKinds = {{
        {L"doc", SourceKind::Word},
        {L"docx", SourceKind::Word},
        {L"xls", SourceKind::Excel},
        {L"xlsx", SourceKind::Excel},
        {L"ppt", SourceKind::PowerPoint},
        {L"pptx", SourceKind::PowerPoint},
        {L"pdf", SourceKind::Pdf},
    }};
    for (const auto& [text, kind] : kKinds) {
        // Compares the characters, not the pointers, because extension is a std::wstring.
        if (extension == text)
            return kind;
    }
    return SourceKind::Unrecognised;
}

bool IsFileToConvert(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A path whose attributes cannot be read counts as no file.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}
