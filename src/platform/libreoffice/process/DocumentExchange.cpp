/*
 * Passes documents in and out through two folders, "in" and "out", beneath one exchange folder.
 * Import copies a source document into the first and returns the copy's path; OutgoingFor only
 * names a place in the second, and Deliver moves what was written there to its destination. Both
 * sides get their places from one function, which keeps the file's own name and uses numbered
 * subfolders when that name is taken. Both folders are emptied at construction and again at
 * destruction, so no returned path outlives the object.
 */
#include "platform/libreoffice/process/DocumentExchange.h"

#include "platform/kernel/FreshFile.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/libreoffice/process/EmptyFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {
namespace {

// "/a/report.odt" gives "report.odt"; a path that ends in a slash gives an empty name, which
// PlaceFor turns down.
std::string NameOf(const std::string& path) {
    const std::size_t separator = path.rfind('/');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Copies as many bytes as the file had when the copy began. Anything but a regular file is
// refused, since its size would not tell how much to copy.
bool CopyContent(int from, int to) {
    struct stat st;
    if (::fstat(from, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    for (off_t left = st.st_size; left > 0;) {
        const ssize_t sent = ::sendfile(to, from, nullptr, static_cast<size_t>(left));
        if (sent < 0 && errno == EINTR)
            continue;
        // Zero means that the source ended before the size fstat gave, so a file cut short
        // meanwhile fails instead of passing as complete.
        if (sent <= 0)
            return false;
        left -= sent;
    }
    return true;
}

} // namespace

DocumentExchange::DocumentExchange(const std::string& folder)
    : m_incoming(folder + "/in"), m_outgoing(folder + "/out") {
    ::mkdir(folder.c_str(), 0700);
    MakeEmptyFolder(m_incoming);
    MakeEmptyFolder(m_outgoing);
}

DocumentExchange::~DocumentExchange() {
    MakeEmptyFolder(m_incoming);
    MakeEmptyFolder(m_outgoing);
}

// A second "report.odt", with m_places at 4, goes to "4/report.odt" in the folder. Nothing is
// created under the returned name, so a name counts as taken only once its file exists. Empty when
// the path has no file name or the subfolder cannot be made.
std::string DocumentExchange::PlaceFor(const std::string& folder, const std::string& path) {
    const std::string name = NameOf(path);
    if (name.empty())
        return {};
    struct stat st;
    if (::lstat((folder + "/" + name).c_str(), &st) != 0)
        return folder + "/" + name;
    const std::string place = folder + "/" + std::to_string(m_places++);
    return ::mkdir(place.c_str(), 0700) == 0 ? place + "/" + name : std::string();
}

std::string DocumentExchange::Import(const std::string& path) {
    const std::string copy = PlaceFor(m_incoming, path);
    if (copy.empty())
        return {};
    // Non-blocking, so that a pipe named as the source cannot hold us up.
    const platform::UniqueFd from(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // O_EXCL makes the open fail if something has appeared at the place since PlaceFor looked.
    const platform::UniqueFd to(
        ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (from.get() < 0 || to.get() < 0 || !CopyContent(from.get(), to.get()))
        return {};
    return copy;
}

std::string DocumentExchange::OutgoingFor(const std::string& path) {
    return PlaceFor(m_outgoing, path);
}

bool DocumentExchange::Deliver(const std::string& written, const std::string& path) {
    // A rename replaces a symbolic link at the path instead of writing through it.
    if (::rename(written.c_str(), path.c_str()) == 0)
        return true;
    // Only a destination on another file system is worth a copy; any other error would stop that
    // too.
    if (errno != EXDEV)
        return false;
    const platform::UniqueFd from(::open(written.c_str(), O_RDONLY | O_CLOEXEC));
    const bool copied = from.get() >= 0 && platform::WriteFreshFile(path, [&from](int to) {
                                               return CopyContent(from.get(), to);
                                           }) == 0;
    ::unlink(written.c_str());
    return copied;
}

} // namespace platform::office
