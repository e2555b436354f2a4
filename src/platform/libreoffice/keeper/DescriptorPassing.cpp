// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/keeper/DescriptorPassing.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::office {

// Passes one record and at most one open descriptor over a Unix socket, the bytes as ordinary data
// and the descriptor as SCM_RIGHTS ancillary data. The sender attaches a control message only when
// `fd` is not negative; the receiver starts from -1 and fills in what arrives. Both build their
// control buffers on the stack, so nothing is allocated.
bool SendWithDescriptor(int socket, const void* record, std::size_t size, int fd) {
    iovec data{const_cast<void*>(record), size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    }
    ssize_t sent;
    // MSG_NOSIGNAL turns a closed peer into an EPIPE failure instead of a SIGPIPE that could end
    // the process.
    while ((sent = ::sendmsg(socket, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    // A partial send counts as failure; the rest is not sent.
    return sent == static_cast<ssize_t>(size);
}

ssize_t ReceiveWithDescriptor(int socket, void* record, std::size_t size, int* fd) {
    *fd = -1;
    iovec data{record, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_WAITALL asks for the whole record, but an end of stream or a signal can still shorten
    // it, so callers compare the result with `size`.
    const ssize_t got = ::recvmsg(socket, &message, MSG_WAITALL | MSG_CMSG_CLOEXEC);
    if (got < 0)
        return got;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // Only one is expected: any further ones are closed.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        // With 4-byte ints, 8 bytes of payload give a count of 2: the first descriptor goes to the
        // caller, the second is closed so it does not leak.
        for (std::size_t i = 0; i < count; ++i) {
            int received;
            std::memcpy(&received, CMSG_DATA(header) + i * sizeof(int), sizeof received);
            if (*fd < 0)
                *fd = received;
            else
                ::close(received);
        }
    }
    if ((message.msg_flags & MSG_CTRUNC) != 0 && *fd < 0)
        return -1;
    return got;
}

} // namespace platform::office
