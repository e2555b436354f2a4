// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/document/DocumentExchange.h"

#include "platform/kernel/FileCopy.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/libreoffice/document/EmptyFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {
namespace {

// Copies a document into a private folder and hands back the path of the copy. Import asks
// PlaceFor for a free path under the document's own name, then creates the file there and fills
// it. The folder is emptied when the object is made and again when it goes, so a returned path is
// good only during the object's life.
std::string NameOf(const std::string& path) {
    const std::size_t separator = path.rfind('/');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

} // namespace

DocumentExchange::DocumentExchange(const std::string& folder) : m_incoming(folder + "/in") {
    ::mkdir(folder.c_str(), 0700);
    MakeEmptyFolder(m_incoming);
}

DocumentExchange::~DocumentExchange() {
    MakeEmptyFolder(m_incoming);
}

std::string DocumentExchange::PlaceFor(const std::string& folder, const std::string& path) {
    const std::string name = NameOf(path);
    // A path that ends in a slash has no file name, and Import then returns empty.
    if (name.empty())
        return {};
    struct stat st;
    if (::lstat((folder + "/" + name).c_str(), &st) != 0)
        return folder + "/" + name;
    // With "a.docx" already in the folder, the next one becomes "0/a.docx" and the one after it
    // "1/a.docx".
    const std::string place = folder + "/" + std::to_string(m_places++);
    return ::mkdir(place.c_str(), 0700) == 0 ? place + "/" + name : std::string();
}

std::string DocumentExchange::Import(const std::string& path) {
    const std::string copy = PlaceFor(m_incoming, path);
    if (copy.empty())
        return {};
    // Non-blocking, so that a pipe named as the source cannot hold us up.
    const platform::UniqueFd from(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // O_EXCL makes the open fail if something has taken the name since PlaceFor looked.
    const platform::UniqueFd to(
        ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    struct stat st;
    if (from.get() < 0 || to.get() < 0 || ::fstat(from.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !platform::CopyFileContent(from.get(), to.get()))
        return {};
    return copy;
}

} // namespace platform::office
