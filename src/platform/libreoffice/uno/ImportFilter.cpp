// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/uno/ImportFilter.h"

#include <fcntl.h>
#include <rtl/ustring.hxx>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {

namespace {

// Whether the file begins with a UTF-16 byte-order mark; only a regular file is read.
bool StartsAsUtf16(const std::string& path) {
    // O_NONBLOCK matters before the type is known: opening a FIFO for reading would otherwise wait
    // for a writer, and the S_ISREG test comes only after the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    unsigned char mark[2] = {};
    // The tests stop at the first that fails, so nothing is read from a folder or a pipe. A file
    // shorter than two bytes gives a read count other than 2 and is not UTF-16.
    const bool utf16 =
        ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        ::read(fd, mark, sizeof(mark)) == 2 &&
        ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF));
    ::close(fd);
    return utf16;
}

rtl::OUString ToOUString(const std::u16string& text) {
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.data()),
                         static_cast<sal_Int32>(text.size()));
}

css::beans::PropertyValue Property(const char* name, const std::u16string& value) {
    css::beans::PropertyValue property;
    property.Name = rtl::OUString::createFromAscii(name);
    property.Value <<= ToOUString(value);
    return property;
}

} // namespace

std::optional<ImportChoice> PreferredImport(const std::u16string& detected,
                                            const std::string& path) {
    if (detected == u"HTML")
        return ImportChoice{u"HTML (StarWriter)", u""};
    // The file is opened only for this detected type; every other type is settled by its name
    // alone.
    if (detected == u"Text - txt - csv (StarCalc)") {
        // Separators tab and comma, text in double quotes, the character set as detection
        // finds it unless the file is UTF-16 (65535), from line 1.
        return ImportChoice{detected, StartsAsUtf16(path) ? u"9/44,34,65535,1" : u"9/44,34,,1"};
    }
    return std::nullopt;
}

css::uno::Sequence<css::beans::PropertyValue>
WithImport(const css::uno::Sequence<css::beans::PropertyValue>& loading,
           const ImportChoice& import) {
    // Growing the copy leaves the caller's sequence as it was.
    css::uno::Sequence<css::beans::PropertyValue> properties(loading);
    const sal_Int32 count = loading.getLength();
    // The new entries go behind the existing ones: with three properties and some options the
    // length becomes 5, the filter takes index 3 and its options index 4. Entries of the same name
    // already in `loading` are not looked for.
    properties.realloc(count + (import.options.empty() ? 1 : 2));
    properties.getArray()[count] = Property("FilterName", import.filter);
    if (!import.options.empty())
        properties.getArray()[count + 1] = Property("FilterOptions", import.options);
    return properties;
}

} // namespace platform::office
