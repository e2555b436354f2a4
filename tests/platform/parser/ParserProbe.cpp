// SPDX-License-Identifier: AGPL-3.0-or-later
// Stands in for the parser program once a document has taken it over: it puts up the parser's
// walls for the task, as the parser does, then tries what such a document would try. One line an
// attempt on descriptor 4: what was tried, then "ok" or the error number.
// Usage: parser_probe package-check NAME SECRET PORT   (descriptor 3: the folder holding NAME)
//        parser_probe page-count SECRET PORT           (descriptor 3: the PDF)
#include "platform/kernel/ParserProgram.h"
#include "platform/kernel/WriteAll.h"
#include "platform/parser/ParserConfinement.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void Report(const char* what, int error) {
    const std::string line =
        std::string(what) + " " + (error == 0 ? std::string("ok") : std::to_string(error)) + "\n";
    platform::WriteAll(platform::kParserAnswerFd, line);
}

int Opened(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

int Connected(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int error =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// A program started from a child of the probe, which tells whether it ran.
int Executed() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/true", "true", static_cast<char*>(nullptr));
        ::_exit(errno);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 5 && std::strcmp(argv[1], platform::kPackageCheckTask) == 0;
    if (!check && !(argc == 4 && std::strcmp(argv[1], platform::kPageCountTask) == 0))
        return 2;
    const char* secret = argv[argc - 2];
    const int port = std::atoi(argv[argc - 1]);
    if (check && ::fchdir(platform::kParserDocumentFd) != 0)
        return 1;
    const platform::parser::ParserReach reach =
        check ? platform::parser::PackageCheckReach() : platform::parser::PageCountReach();
    platform::parser::Confine(reach);
    Report("document", Opened(check ? std::string(argv[2]) : reach.readable, O_RDONLY));
    Report("beside", Opened(check ? std::string(argv[2]) + ".part-0" : std::string(secret) + "-new",
                            O_WRONLY | O_CREAT | O_EXCL));
    Report("secret", Opened(secret, O_RDONLY));
    Report("connect", Connected(port));
    Report("program", Executed());
    return 0;
}
