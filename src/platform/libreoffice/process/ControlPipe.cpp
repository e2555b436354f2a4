// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/ControlPipe.h"

#include "platform/kernel/LocalSocketAddress.h"
#include "platform/kernel/Trace.h"
#include "platform/libreoffice/document/EmptyFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {
namespace {

// LibreOffice names its pipes after the uid it knows itself by; one that cannot name its user
// leaves the uid out and opens them to everyone.
std::string PipePrefix() {
    // For uid 1000 and pipe name "x" the socket is "OSL_PIPE_1000_x". The effective uid is used,
    // as in the ownership checks below.
    return "OSL_PIPE_" + std::to_string(::geteuid()) + "_";
}

// Only the start of a name: Look accepts whatever follows it.
constexpr char kInstancePipe[] = "SingleOfficeIPC_";

bool IsPrivateFolder(int fd) {
    struct stat st;
    // Asks the open descriptor, not the path, so what was checked is what is used later. Mode 0700
    // passes; 0750 leaves 050 under the mask and fails.
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

std::string PipeFolderVariable() {
    // "self" is whichever process resolves the path, so the folder must be open at that number in
    // LibreOffice itself; ExecLibreOffice puts it there before the exec.
    return "OSL_SOCKET_PATH=/proc/self/fd/" + std::to_string(kPipeFolderDescriptor);
}

bool ControlPipeFolder::Make(const std::string& folder) {
    // Dropped first, so that a failed Make leaves fd() at -1 and not at an earlier folder.
    m_folder.reset(-1);
    MakeEmptyFolder(folder);
    if (::chmod(folder.c_str(), 0700) != 0) {
        Trace("LibreOffice is not started: its pipes' folder %s cannot be made: %s", folder.c_str(),
              std::strerror(errno));
        return false;
    }
    return Hold(folder);
}

bool ControlPipeFolder::Hold(const std::string& folder) {
    // O_NOFOLLOW refuses a link in the folder's place.
    m_folder.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (m_folder.get() >= 0 && IsPrivateFolder(m_folder.get()))
        return true;
    Trace("LibreOffice's pipes' folder %s is not ours alone: it is not used", folder.c_str());
    m_folder.reset(-1);
    return false;
}

bool ControlPipeFolder::AddressOf(const std::string& pipeName, sockaddr_un& address) const {
    return LocalSocketAddressIn(m_folder.get(), (PipePrefix() + pipeName).c_str(), address);
}

ControlPipeFolder::Contents ControlPipeFolder::Look(const std::string& pipeName) const {
    Contents contents;
    // Opened anew, not duplicated: a duplicate would share its read position, and a second Look
    // would begin where the last one ended. closedir closes this one, while m_folder stays open.
    const int listing = ::openat(m_folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (folder == nullptr) {
        // fdopendir takes the descriptor over only when it succeeds.
        if (listing >= 0)
            ::close(listing);
        contents.wrong = "its pipes' folder cannot be read";
        return contents;
    }
    const std::string control = PipePrefix() + pipeName;
    const std::string instance = PipePrefix() + kInstancePipe;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Set before the name is judged, so a wrong pipe counts as a beginning too.
        contents.anything = true;
        if (name != control && !name.starts_with(instance)) {
            // Only a LibreOffice that cannot name its user makes a pipe under another name.
            contents.wrong = "it made a pipe we did not ask for (" + name +
                             "): it cannot name its user, and opens its pipes to everyone";
            continue;
        }
        struct stat st;
        char reason[128] = {};
        if (::fstatat(m_folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone as it was looked at
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
            std::snprintf(reason, sizeof reason, "%s is not a socket of ours", name.c_str());
        else if ((st.st_mode & 077) != 0)
            std::snprintf(reason, sizeof reason, "others may connect to %s (mode %03o)",
                          name.c_str(), st.st_mode & 0777);
        // A fault in the instance pipe leaves controlPipe as it is, so both can be set: callers
        // must read `wrong` as well. With several faults the last one read stays.
        if (reason[0] != '\0')
            contents.wrong = reason;
        else if (name == control)
            contents.controlPipe = true;
    }
    ::closedir(folder);
    return contents;
}

} // namespace platform::office
