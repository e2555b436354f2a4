// SPDX-License-Identifier: AGPL-3.0-or-later
// Preloaded into LibreOffice where the kernel offers no Landlock: the C library's calls that
// open a file by name, beneath every content provider and import filter of LibreOffice, open only
// what LibreOffice's Landlock rules would let it open. Whatever a document names (a linked
// picture, an included text, an OLE link, a URL of any scheme that ends in a file), the file is
// refused here unless a conversion needs it. The rules come in the environment from the process
// that starts LibreOffice (see LibreOfficeConfinement):
//   PAGECAST_OFFICE_READABLE  files and folders that may be read, one a line
//   PAGECAST_OFFICE_WRITABLE  files and folders that may be read and written, one a line
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Rules {
    std::vector<std::string> readable;
    std::vector<std::string> writable;
};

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
        if (!line.empty() && line[0] == '/')
            lines.push_back(line);
        at = end == nullptr ? nullptr : end + 1;
    }
    return lines;
}

void ReadRules() {
    g_rules = new Rules{Lines(std::getenv("PAGECAST_OFFICE_READABLE")),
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

// The name the kernel would open, with every link followed; a file still to be made is named by
// its folder's real path.
bool RealName(int folder, const char* path, std::string& real) {
    std::string full;
    if (path[0] == '/') {
        full = path;
    } else {
        char base[PATH_MAX];
        if (folder == AT_FDCWD) {
            if (::getcwd(base, sizeof(base)) == nullptr)
                return false;
        } else {
            char link[64];
            std::snprintf(link, sizeof(link), "/proc/self/fd/%d", folder);
            const ssize_t length = ::readlink(link, base, sizeof(base) - 1);
            if (length <= 0)
                return false;
            base[length] = '\0';
        }
        full = std::string(base) + "/" + path;
    }
    char resolved[PATH_MAX];
    if (::realpath(full.c_str(), resolved) != nullptr) {
        real = resolved;
        return true;
    }
    const std::size_t slash = full.rfind('/');
    const std::string parent = slash == 0 ? "/" : full.substr(0, slash);
    const std::string name = full.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." ||
        ::realpath(parent.c_str(), resolved) == nullptr)
        return false;
    real = std::string(resolved) + (std::strcmp(resolved, "/") == 0 ? "" : "/") + name;
    return true;
}

bool Allowed(int folder, const char* path, bool writing) {
    if (path == nullptr || *path == '\0')
        return true; // the call fails by itself
    pthread_once(&g_once, ReadRules);
    std::string real;
    if (!RealName(folder, path, real))
        return false;
    if (Beneath(real, g_rules->writable))
        return true;
    return !writing && Beneath(real, g_rules->readable);
}

bool Writes(int flags) {
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
}

bool Writes(const char* mode) {
    return mode != nullptr && std::strpbrk(mode, "wa+") != nullptr;
}

// The mode is only passed when the file may be made, as the C library reads it.
mode_t ModeOf(int flags, va_list arguments) {
    const bool makes = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return makes ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

template <typename Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int Refused() {
    errno = EACCES;
    return -1;
}

using OpenAt = int (*)(int, const char*, int, ...);
using FileOpen = FILE* (*)(const char*, const char*);
using FileReopen = FILE* (*)(const char*, const char*, FILE*);
using DirOpen = DIR* (*)(const char*);

int GuardedOpenAt(const char* name, int folder, const char* path, int flags, mode_t mode) {
    if (!Allowed(folder, path, Writes(flags)))
        return Refused();
    static const auto next = Next<OpenAt>(name);
    return next(folder, path, flags, mode);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return GuardedOpenAt("openat", AT_FDCWD, path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return GuardedOpenAt("openat64", AT_FDCWD, path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return GuardedOpenAt("openat", folder, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return GuardedOpenAt("openat64", folder, path, flags, mode);
}

// What the compiler calls in place of open when it checks the arguments (_FORTIFY_SOURCE).
__attribute__((visibility("default"))) int __open_2(const char* path, int flags) {
    return GuardedOpenAt("openat", AT_FDCWD, path, flags, 0);
}
__attribute__((visibility("default"))) int __open64_2(const char* path, int flags) {
    return GuardedOpenAt("openat64", AT_FDCWD, path, flags, 0);
}
__attribute__((visibility("default"))) int __openat_2(int folder, const char* path, int flags) {
    return GuardedOpenAt("openat", folder, path, flags, 0);
}
__attribute__((visibility("default"))) int __openat64_2(int folder, const char* path, int flags) {
    return GuardedOpenAt("openat64", folder, path, flags, 0);
}

__attribute__((visibility("default"))) int creat(const char* path, mode_t mode) {
    return GuardedOpenAt("openat", AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}
__attribute__((visibility("default"))) int creat64(const char* path, mode_t mode) {
    return GuardedOpenAt("openat64", AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

// The C library opens these streams and folders without passing through the calls above.
__attribute__((visibility("default"))) FILE* fopen(const char* path, const char* mode) {
    if (!Allowed(AT_FDCWD, path, Writes(mode))) {
        errno = EACCES;
        return nullptr;
    }
    static const auto next = Next<FileOpen>("fopen");
    return next(path, mode);
}
__attribute__((visibility("default"))) FILE* fopen64(const char* path, const char* mode) {
    if (!Allowed(AT_FDCWD, path, Writes(mode))) {
        errno = EACCES;
        return nullptr;
    }
    static const auto next = Next<FileOpen>("fopen64");
    return next(path, mode);
}
__attribute__((visibility("default"))) FILE* freopen(const char* path, const char* mode,
                                                     FILE* stream) {
    if (path != nullptr && !Allowed(AT_FDCWD, path, Writes(mode))) {
        errno = EACCES;
        return nullptr;
    }
    static const auto next = Next<FileReopen>("freopen");
    return next(path, mode, stream);
}
__attribute__((visibility("default"))) FILE* freopen64(const char* path, const char* mode,
                                                       FILE* stream) {
    if (path != nullptr && !Allowed(AT_FDCWD, path, Writes(mode))) {
        errno = EACCES;
        return nullptr;
    }
    static const auto next = Next<FileReopen>("freopen64");
    return next(path, mode, stream);
}
__attribute__((visibility("default"))) DIR* opendir(const char* path) {
    if (!Allowed(AT_FDCWD, path, false)) {
        errno = EACCES;
        return nullptr;
    }
    static const auto next = Next<DirOpen>("opendir");
    return next(path);
}

} // extern "C"
