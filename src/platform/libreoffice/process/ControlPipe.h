// SPDX-License-Identifier: AGPL-3.0-or-later
// LibreOffice's pipes (its UNO control pipe and its single-instance pipe) are sockets, which it
// would make in the shared /tmp under names anyone can compute or read: another account could
// take a name first and stop every start, or be connected to in LibreOffice's place. LibreOffice
// makes them in a folder of its profile instead, ours alone and held open; the file guard has it
// take that folder (see OfficeFileGuard.cpp), and our connection reaches it through the held
// descriptor, whatever the length of its path.
#pragma once

#include "platform/kernel/UniqueFd.h"

#include <string>
#include <sys/un.h>

namespace platform::office {

// The descriptor that LibreOffice finds its pipes' folder at, and the variable that tells it so.
inline constexpr int kPipeFolderDescriptor = 3;
std::string PipeFolderVariable();

class ControlPipeFolder {
public:
    ControlPipeFolder() = default;
    ControlPipeFolder(const ControlPipeFolder&) = delete;
    ControlPipeFolder& operator=(const ControlPipeFolder&) = delete;

    // Makes the folder anew, empty and ours alone, and holds it; false, traced, when it cannot.
    bool Make(const std::string& folder);
    // Holds the folder that a kept LibreOffice made its pipes in; false, traced, when it is not a
    // folder of ours that nobody else may enter.
    bool Hold(const std::string& folder);
    // The held folder, -1 before.
    int fd() const { return m_folder.get(); }

    // The address of the control pipe LibreOffice makes for the pipe name; false when it cannot be
    // named.
    bool AddressOf(const std::string& pipeName, sockaddr_un& address) const;

    // What LibreOffice has made in the folder so far.
    struct Contents {
        bool anything = false;    // LibreOffice has begun to make its pipes
        bool controlPipe = false; // the control pipe asked for, ours alone
        std::string wrong;        // why a pipe cannot be trusted, for the trace; empty when none
    };
    Contents Look(const std::string& pipeName) const;

private:
    platform::UniqueFd m_folder{-1};
};

} // namespace platform::office
