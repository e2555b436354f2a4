// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/shares/SharePictureNames.h"

#include <cstdio>
#include <string_view>

namespace platform::ghostscript {
namespace {

// Starts both the per-instance and the "page-" names, so one prefix test finds either kind.
constexpr std::string_view kSharePrefix = ".share-";

} // namespace

std::string FormatPictureName(const std::string& pattern, int number) {
    char name[4096];
    // The pattern is the format itself, so a doubled "%" in the folder comes out single; a name
    // past 4095 characters is cut.
    std::snprintf(name, sizeof(name), pattern.c_str(), number);
    return name;
}

std::string SharePictureNames::InstancePattern(std::size_t index) const {
    // The number field stays open: index 2 with "p%03d.png" gives ".share-2-p%03d.png", and
    // Written(2, 5) makes that ".share-2-p005.png".
    return m_folder + "/" + std::string(kSharePrefix) + std::to_string(index) + "-" + m_filePattern;
}

std::string SharePictureNames::Written(std::size_t index, int written) const {
    return FormatPictureName(InstancePattern(index), written);
}

std::string SharePictureNames::Drawn(int page) const {
    // "page-" stands where an instance's index would, so the two kinds cannot collide.
    return FormatPictureName(m_folder + "/" + std::string(kSharePrefix) + "page-" + m_filePattern,
                             page);
}

std::string SharePictureNames::Final(int page) const {
    return FormatPictureName(m_folder + "/" + m_filePattern, page);
}

bool IsSharePictureName(const std::string& name) {
    // Expects a bare file name; with a folder in front it never matches.
    return name.starts_with(kSharePrefix);
}

} // namespace platform::ghostscript
