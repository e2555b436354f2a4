// SPDX-License-Identifier: AGPL-3.0-or-later
// The names of the pictures in the render folder while instances share the pages out.
#pragma once

#include <string>

namespace platform::ghostscript {

// `pattern` with its one "%d"-like field given `number`, as Ghostscript names a picture.
std::string FormatPictureName(const std::string& pattern, int number);

// Ghostscript's own numbering in each instance, the page's in between, and the program's.
class SharePictureNames {
public:
    // `folder` as the output file pattern has it, with "%" doubled.
    SharePictureNames(std::string folder, std::string filePattern)
        : m_folder(std::move(folder)), m_filePattern(std::move(filePattern)) {}

    // What instance `index` is given as its output file pattern: Ghostscript numbers its
    // pictures by the pages it has written, not by the pages of the document.
    std::string InstancePattern(std::size_t index) const;
    std::string Written(std::size_t index, int written) const;
    // Page `page`'s picture, drawn and not yet due.
    std::string Drawn(int page) const;
    // Page `page`'s picture where the program looks for it.
    std::string Final(int page) const;

private:
    std::string m_folder;
    std::string m_filePattern;
};

// Names a shared rendering gives its pictures before they are moved: removed by whoever cleans
// a render folder after a rendering that was stopped.
bool IsSharePictureName(const std::string& name);

} // namespace platform::ghostscript
