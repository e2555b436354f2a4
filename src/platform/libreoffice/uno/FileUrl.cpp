// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/uno/FileUrl.h"

#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <filesystem>
#include <osl/file.hxx>

namespace platform::office {

rtl::OUString FileUrl(std::string bytes) {
    if (!bytes.empty() && bytes[0] != '/')
        bytes = (std::filesystem::current_path() / bytes).string();
    rtl::OUString url;
    const rtl::OUString system = rtl::OStringToOUString(
        rtl::OString(bytes.c_str(), static_cast<sal_Int32>(bytes.size())), RTL_TEXTENCODING_UTF8);
    // A name that is not UTF-8 would reach LibreOffice with its odd bytes replaced: another file.
    const bool exact = rtl::OUStringToOString(system, RTL_TEXTENCODING_UTF8) ==
                       rtl::OString(bytes.c_str(), static_cast<sal_Int32>(bytes.size()));
    if (bytes.empty() || !exact ||
        osl::FileBase::getFileURLFromSystemPath(system, url) != osl::FileBase::E_None)
        throw css::lang::IllegalArgumentException("not a usable path", {}, 0);
    return url;
}

} // namespace platform::office
