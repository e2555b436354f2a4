// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/keeper/DescriptorPassing.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::office {

// Sends and receives one record over a socket, with open descriptors beside it as SCM_RIGHTS
// control data. Both functions build one msghdr, whose iovec points at the caller's record and
// whose control buffer has room for kMostDescriptors. The sender reports only whether the whole
// record went; the receiver returns the byte count, which its callers compare with the record's
// size.
bool SendWithDescriptors(int socket, const void* record, std::size_t size, const int* fds,
                         std::size_t count) {
    // The control buffer is sized for kMostDescriptors, so a larger count would write past its
    // end.
    if (count > kMostDescriptors)
        return false;
    iovec data{const_cast<void*>(record), size};
    alignas(cmsghdr) char control[CMSG_SPACE(kMostDescriptors * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    if (count > 0) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(count * sizeof(int));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(count * sizeof(int));
        std::memcpy(CMSG_DATA(header), fds, count * sizeof(int));
    }
    ssize_t sent;
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
    while ((sent = ::sendmsg(socket, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return sent == static_cast<ssize_t>(size);
}

ssize_t ReceiveWithDescriptors(int socket, void* record, std::size_t size, int* fds,
                               std::size_t count) {
    // Filled before the call, so that a failed receive also leaves -1 in each slot.
    for (std::size_t i = 0; i < count; ++i)
        fds[i] = -1;
    iovec data{record, size};
    alignas(cmsghdr) char control[CMSG_SPACE(kMostDescriptors * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(socket, &message, MSG_WAITALL | MSG_CMSG_CLOEXEC);
    if (got < 0)
        return got;
    std::size_t taken = 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // Only those expected are kept: any further ones are closed.
        const std::size_t received = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < received; ++i) {
            int fd;
            // Copied bytewise, as the control data need not be aligned for an int.
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            if (taken < count)
                fds[taken++] = fd;
            else
                ::close(fd);
        }
    }
    // Control data was cut short and no descriptor stored: an error, although the record's bytes
    // were read.
    if ((message.msg_flags & MSG_CTRUNC) != 0 && taken == 0)
        return -1;
    return got;
}

} // namespace platform::office
