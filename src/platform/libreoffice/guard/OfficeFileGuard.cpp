// SPDX-License-Identifier: AGPL-3.0-or-later
// Preloaded into every LibreOffice of ours. It has LibreOffice make its pipes in the private
// folder that OSL_SOCKET_PATH names, never in the shared /tmp (see ControlPipe.h): LibreOffice
// takes that folder only where neither /tmp nor /var/tmp is writable, as `access` says here.
//
// Where the kernel offers no Landlock (PAGECAST_OFFICE_GUARD other than "pipes"), it also holds
// LibreOffice to its files: the C library's calls that open a file by name, beneath every content
// provider and import filter of LibreOffice, open only what LibreOffice's Landlock rules would let
// it open. Whatever a document names (a linked picture, an included text, an OLE link, a URL of
// any scheme that ends in a file), the file is refused here unless a conversion needs it; and no
// program can be started, which would shed the guard (seccomp, from before LibreOffice's main).
// The rules come in the environment from the process that starts LibreOffice (see
// LibreOfficeConfinement):
//   PAGECAST_OFFICE_READABLE  files and folders that may be read, one a line
//   PAGECAST_OFFICE_WRITABLE  files and folders that may be read and written, one a line
// Each call decides on what it opened, never on a name that may lead elsewhere a moment later
// (another account swapping a link, say): the file or its folder is held first, and its real
// path is read from the held descriptor.
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

struct Rules {
    bool files = true; // false: only the pipes' folder is this guard's business
    std::vector<std::string> readable;
    std::vector<std::string> writable;
};

// Only "pipes" leaves the files alone: anything else, or nothing, holds them.
bool GuardsFiles() {
    const char* guard = std::getenv("PAGECAST_OFFICE_GUARD");
    return guard == nullptr || std::strcmp(guard, "pipes") != 0;
}

Rules* g_rules = nullptr;
pthread_once_t g_once = PTHREAD_ONCE_INIT;

std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines;
    for (const char* at = text; at != nullptr && *at != '\0';) {
        const char* end = std::strchr(at, '\n');
        std::string line(at, end == nullptr ? std::strlen(at) : static_cast<size_t>(end - at));
        // Only absolute names; a folder's rule covers what is beneath it.
        while (line.size() > 1 && line.back() == '/')
            line.pop_back();
        if (!line.empty() && line[0] == '/') {
            // Files are judged by their real paths: a rule through a link holds for its target.
            char real[PATH_MAX];
            if (::realpath(line.c_str(), real) != nullptr && line != real)
                lines.emplace_back(real);
            lines.push_back(line);
        }
        at = end == nullptr ? nullptr : end + 1;
    }
    return lines;
}

void ReadRules() {
    g_rules = new Rules{GuardsFiles(), Lines(std::getenv("PAGECAST_OFFICE_READABLE")),
                        Lines(std::getenv("PAGECAST_OFFICE_WRITABLE"))};
}

bool Beneath(const std::string& path, const std::vector<std::string>& roots) {
    for (const std::string& root : roots) {
        if (path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                             (root == "/" || path[root.size()] == '/')))
            return true;
    }
    return false;
}

template <typename Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using OpenAt = int (*)(int, const char*, int, ...);
using FileReopen = FILE* (*)(const char*, const char*, FILE*);

// The C library's own openat, beneath this guard.
int RealOpenAt(int folder, const char* path, int flags, mode_t mode = 0) {
    static const auto next = Next<OpenAt>("openat64");
    return next(folder, path, flags, mode);
}

int Refused() {
    errno = EACCES;
    return -1;
}

// Closes the descriptor, keeping the errno of what came before.
void CloseQuietly(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

std::string DescriptorLink(int fd) {
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    return link;
}

// The real path of what the descriptor holds open: a name that may change after the opening
// has no say in it.
bool RealPathOf(int fd, std::string& real) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(DescriptorLink(fd).c_str(), target, sizeof(target) - 1);
    if (length <= 0 || target[0] != '/')
        return false;
    real.assign(target, static_cast<std::size_t>(length));
    return true;
}

bool Writes(int flags) {
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0 ||
           (flags & O_TMPFILE) == O_TMPFILE;
}

// Reading: the file is held first without opening it for real (no device or pipe is touched),
// its real path is looked at, and the very file held is then opened as asked.
int OpenForReading(int folder, const char* path, int flags) {
    const int held =
        RealOpenAt(folder, path, O_PATH | O_CLOEXEC | (flags & (O_NOFOLLOW | O_DIRECTORY)));
    if (held < 0)
        return -1;
    std::string real;
    if (!RealPathOf(held, real) ||
        !(Beneath(real, g_rules->readable) || Beneath(real, g_rules->writable))) {
        ::close(held);
        return Refused();
    }
    const int fd = RealOpenAt(AT_FDCWD, DescriptorLink(held).c_str(), flags & ~O_NOFOLLOW);
    CloseQuietly(held);
    return fd;
}

// Writing, where the file may not exist yet: its folder is held and looked at, and the file is
// opened in the very folder held, never through a link.
int OpenForWriting(int folder, const char* path, int flags, mode_t mode) {
    std::string name = path;
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE; // a file made in the folder named
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const std::size_t slash = name.rfind('/');
    const std::string parent = unnamed                      ? name
                               : slash == std::string::npos ? "."
                               : slash == 0                 ? "/"
                                                            : name.substr(0, slash);
    const std::string leaf = unnamed ? "." : name.substr(slash + 1);
    if (!unnamed && (leaf.empty() || leaf == "." || leaf == ".."))
        return Refused();
    const int held = RealOpenAt(folder, parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (held < 0)
        return -1;
    std::string real;
    if (!RealPathOf(held, real) ||
        !Beneath(unnamed ? real : (real == "/" ? "" : real) + "/" + leaf, g_rules->writable)) {
        ::close(held);
        return Refused();
    }
    const int fd = RealOpenAt(held, leaf.c_str(), flags | (unnamed ? 0 : O_NOFOLLOW), mode);
    CloseQuietly(held);
    return fd;
}

// The mode is only passed when the file may be made, as the C library reads it.
mode_t ModeOf(int flags, va_list arguments) {
    const bool makes = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return makes ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

int GuardedOpenAt(int folder, const char* path, int flags, mode_t mode) {
    if (path == nullptr || *path == '\0')
        return RealOpenAt(folder, path, flags, mode); // fails by itself
    pthread_once(&g_once, ReadRules);
    if (!g_rules->files)
        return RealOpenAt(folder, path, flags, mode);
    return Writes(flags) ? OpenForWriting(folder, path, flags, mode)
                         : OpenForReading(folder, path, flags);
}

// The flags that fopen gives a mode; -1 for a mode it refuses.
int FlagsOf(const char* mode) {
    if (mode == nullptr)
        return -1;
    int flags;
    switch (mode[0]) {
    case 'r':
        flags = O_RDONLY;
        break;
    case 'w':
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_WRONLY | O_CREAT | O_APPEND;
        break;
    default:
        return -1;
    }
    for (const char* at = mode + 1; *at != '\0' && *at != ','; ++at) {
        if (*at == '+')
            flags = (flags & ~O_ACCMODE) | O_RDWR;
        else if (*at == 'x')
            flags |= O_EXCL;
        else if (*at == 'e')
            flags |= O_CLOEXEC;
    }
    return flags;
}

// The file a stream names, opened through the guard as the stream's mode asks; -1 with errno.
int OpenForStream(const char* path, const char* mode) {
    const int flags = FlagsOf(mode);
    if (flags < 0) {
        errno = EINVAL;
        return -1;
    }
    return GuardedOpenAt(AT_FDCWD, path, flags, 0666);
}

FILE* GuardedFileOpen(const char* path, const char* mode) {
    const int fd = OpenForStream(path, mode);
    if (fd < 0)
        return nullptr;
    FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr)
        CloseQuietly(fd);
    return stream;
}

// A stream reopened on a named file: the file is opened through the guard, and the stream is
// reopened on the very file opened.
FILE* GuardedFileReopen(const char* name, const char* path, const char* mode, FILE* stream) {
    static const auto next = Next<FileReopen>(name);
    if (path == nullptr)
        return next(path, mode, stream); // the same file in another mode
    const int fd = OpenForStream(path, mode);
    if (fd < 0)
        return nullptr;
    // Made already: the reopening must not insist on making it.
    std::string again;
    for (const char* at = mode; *at != '\0'; ++at) {
        if (*at != 'x')
            again += *at;
    }
    FILE* reopened = next(DescriptorLink(fd).c_str(), again.c_str(), stream);
    CloseQuietly(fd);
    return reopened;
}

// The shared folders where LibreOffice would make its pipes.
bool IsSharedPipeFolder(const char* path) {
    if (path == nullptr)
        return false;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder == "/tmp" || folder == "/var/tmp";
}

// No program is started from here on: one would run without this guard.
constexpr unsigned RefuseWith(int error) {
    return SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA);
}

void RefusePrograms() {
#if defined(__x86_64__)
    constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#else
    // The system calls of other architectures are not known here: the filter below refuses them
    // all, and LibreOffice does not run.
    constexpr unsigned kArchitecture = 0;
#endif
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, RefuseWith(ENOSYS)),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_execve, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_execveat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, RefuseWith(EACCES)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
    // Without the filter the guard does not hold: LibreOffice does not run.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        static const char message[] =
            "pagecast-office-files: programs cannot be refused (seccomp): LibreOffice does not "
            "run\n";
        [[maybe_unused]] const ssize_t written = ::write(2, message, sizeof message - 1);
        ::_exit(127);
    }
}

__attribute__((constructor)) void HoldFromTheStart() {
    if (GuardsFiles())
        RefusePrograms();
}

using Access = int (*)(const char*, int);
using AccessAt = int (*)(int, const char*, int, int);

} // namespace

extern "C" {

// Neither shared folder is writable to LibreOffice: it makes its pipes in OSL_SOCKET_PATH.
__attribute__((visibility("default"))) int access(const char* path, int mode) {
    static const auto next = Next<Access>("access");
    if ((mode & W_OK) != 0 && IsSharedPipeFolder(path))
        return Refused();
    return next(path, mode);
}
__attribute__((visibility("default"))) int euidaccess(const char* path, int mode) {
    static const auto next = Next<Access>("euidaccess");
    if ((mode & W_OK) != 0 && IsSharedPipeFolder(path))
        return Refused();
    return next(path, mode);
}
__attribute__((visibility("default"))) int eaccess(const char* path, int mode) {
    return euidaccess(path, mode);
}
__attribute__((visibility("default"))) int faccessat(int folder, const char* path, int mode,
                                                     int flags) {
    static const auto next = Next<AccessAt>("faccessat");
    if ((mode & W_OK) != 0 && IsSharedPipeFolder(path))
        return Refused();
    return next(folder, path, mode, flags);
}

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return GuardedOpenAt(AT_FDCWD, path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return GuardedOpenAt(AT_FDCWD, path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return GuardedOpenAt(folder, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return GuardedOpenAt(folder, path, flags, mode);
}

// What the compiler calls in place of open when it checks the arguments (_FORTIFY_SOURCE).
__attribute__((visibility("default"))) int __open_2(const char* path, int flags) {
    return GuardedOpenAt(AT_FDCWD, path, flags, 0);
}
__attribute__((visibility("default"))) int __open64_2(const char* path, int flags) {
    return GuardedOpenAt(AT_FDCWD, path, flags, 0);
}
__attribute__((visibility("default"))) int __openat_2(int folder, const char* path, int flags) {
    return GuardedOpenAt(folder, path, flags, 0);
}
__attribute__((visibility("default"))) int __openat64_2(int folder, const char* path, int flags) {
    return GuardedOpenAt(folder, path, flags, 0);
}

__attribute__((visibility("default"))) int creat(const char* path, mode_t mode) {
    return GuardedOpenAt(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}
__attribute__((visibility("default"))) int creat64(const char* path, mode_t mode) {
    return GuardedOpenAt(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

// The C library opens these streams and folders without passing through the calls above: they
// are opened here through the guarded open, and handed the descriptor.
__attribute__((visibility("default"))) FILE* fopen(const char* path, const char* mode) {
    return GuardedFileOpen(path, mode);
}
__attribute__((visibility("default"))) FILE* fopen64(const char* path, const char* mode) {
    return GuardedFileOpen(path, mode);
}
__attribute__((visibility("default"))) FILE* freopen(const char* path, const char* mode,
                                                     FILE* stream) {
    return GuardedFileReopen("freopen", path, mode, stream);
}
__attribute__((visibility("default"))) FILE* freopen64(const char* path, const char* mode,
                                                       FILE* stream) {
    return GuardedFileReopen("freopen64", path, mode, stream);
}
__attribute__((visibility("default"))) DIR* opendir(const char* path) {
    const int fd = GuardedOpenAt(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr)
        CloseQuietly(fd);
    return folder;
}

} // extern "C"
