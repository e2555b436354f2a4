// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/confine/Landlock.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

// Rights of later ABIs than the system headers may know.
constexpr std::uint64_t kFsTruncate = 1ULL << 14; // ABI 3
constexpr std::uint64_t kFsIoctlDev = 1ULL << 15; // ABI 5
constexpr std::uint64_t kNetBindTcp = 1ULL << 0;  // ABI 4
constexpr std::uint64_t kNetConnectTcp = 1ULL << 1;
constexpr std::uint64_t kScopeAbstractUnixSocket = 1ULL << 0; // ABI 6
constexpr std::uint64_t kScopeSignal = 1ULL << 1;

constexpr std::uint64_t kRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
// The rights the kernel accepts in a rule on something other than a directory; one like READ_DIR
// there makes the whole rule fail.
constexpr std::uint64_t kFileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                                      LANDLOCK_ACCESS_FS_READ_FILE | kFsTruncate | kFsIoctlDev;

// The rule set's attributes as the newest kernels read them; older ones read a prefix.
struct RulesetAttributes {
    // The kernel defines the order and width of these fields, so a new one can only be added at
    // the end.
    std::uint64_t handledAccessFs;
    std::uint64_t handledAccessNet;
    std::uint64_t scoped;
};

// Each result is a mask of the low bits known to that ABI: 13 rights at first, REFER with 2,
// truncate with 3, device ioctl with 5. ABI 4 added no file right, so it yields 0x7FFF like ABI 3.
// Asking for a right the kernel does not know would make it refuse the rule set.
std::uint64_t FsRightsOf(int abi) {
    if (abi >= 5)
        return (1ULL << 16) - 1;
    if (abi >= 3)
        return (1ULL << 15) - 1;
    if (abi >= 2)
        return (1ULL << 14) - 1;
    return (1ULL << 13) - 1;
}

} // namespace

int LandlockAbi() {
    static const int abi = [] {
        // A null attribute with this flag asks for the version and creates nothing. A kernel
        // without Landlock, or with it disabled, answers with an error, which becomes 0.
        const long version =
            ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
        return version > 0 ? static_cast<int>(version) : 0;
    }();
    return abi;
}

LandlockRuleset::LandlockRuleset() {
    const int abi = LandlockAbi();
    if (abi == 0)
        return;
    RulesetAttributes attributes{};
    attributes.handledAccessFs = FsRightsOf(abi);
    // The size grows with the fields in use: 8 bytes up to ABI 3, 16 for 4 and 5, 24 from 6.
    std::size_t size = sizeof(attributes.handledAccessFs);
    if (abi >= 4) {
        attributes.handledAccessNet = kNetBindTcp | kNetConnectTcp;
        size += sizeof(attributes.handledAccessNet);
    }
    if (abi >= 6) {
        attributes.scoped = kScopeAbstractUnixSocket | kScopeSignal;
        size += sizeof(attributes.scoped);
    }
    const long fd = ::syscall(SYS_landlock_create_ruleset, &attributes, size, 0U);
    if (fd < 0)
        return;
    m_fd = static_cast<int>(fd);
    m_handledFs = attributes.handledAccessFs;
}

LandlockRuleset::~LandlockRuleset() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void LandlockRuleset::AllowRead(const std::string& path) {
    Allow(path, kRead);
}

void LandlockRuleset::AllowReadExecute(const std::string& path) {
    Allow(path, kRead | LANDLOCK_ACCESS_FS_EXECUTE);
}

void LandlockRuleset::AllowWrite(const std::string& path) {
    // Starts from everything the rule set handles, reading included, and takes away execution,
    // device nodes and device ioctls.
    Allow(path, m_handledFs & ~(LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                                LANDLOCK_ACCESS_FS_MAKE_BLOCK | kFsIoctlDev));
}

void LandlockRuleset::AllowSockets(const std::string& path) {
    // Removal is included so that a socket file can be unlinked as well as created.
    Allow(path, LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_REMOVE_FILE);
}

void LandlockRuleset::AllowDevice(const std::string& path) {
    Allow(path,
          LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE | kFsTruncate | kFsIoctlDev);
}

void LandlockRuleset::Allow(const std::string& path, std::uint64_t access) {
    // Rules only grant, so a path that is skipped here or cannot be opened gains no access, and
    // the caller is not told.
    if (m_fd < 0 || path.empty())
        return;
    // O_PATH yields a descriptor that identifies the path without needing permission to read it.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        // A rule on a file may name only what can be done to a file.
        landlock_path_beneath_attr rule{};
        // Rights outside the handled set would be refused, so they are masked off: ABI 1 loses
        // kFsTruncate. AllowRead on a plain file likewise shrinks to READ_FILE.
        rule.allowed_access = access & m_handledFs & (S_ISDIR(st.st_mode) ? ~0ULL : kFileRights);
        rule.parent_fd = fd;
        // The kernel rejects a rule that grants nothing.
        if (rule.allowed_access != 0)
            ::syscall(SYS_landlock_add_rule, m_fd, LANDLOCK_RULE_PATH_BENEATH, &rule, 0U);
    }
    ::close(fd);
}

bool LandlockRuleset::RestrictSelf() const {
    if (m_fd < 0)
        return false;
    // Without this flag the kernel refuses the restriction to an unprivileged process. Neither
    // step can be undone, and children inherit both.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    return ::syscall(SYS_landlock_restrict_self, m_fd, 0U) == 0;
}

} // namespace platform
