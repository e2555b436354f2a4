// SPDX-License-Identifier: AGPL-3.0-or-later
// How LibreOffice is told where a file is.
#pragma once

#include <rtl/ustring.hxx>
#include <string>

namespace platform::office {

// A file URL for a path of file-name bytes, made absolute against the current folder; throws
// IllegalArgumentException for a name that is not UTF-8, which LibreOffice would reach with its
// odd bytes replaced: another file.
rtl::OUString FileUrl(std::string bytes);

} // namespace platform::office
