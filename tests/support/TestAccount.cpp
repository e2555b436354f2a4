// SPDX-License-Identifier: AGPL-3.0-or-later
#include "TestAccount.h"

#include "RunProgram.h"

#include <atomic>
#include <fstream>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Lets a test run programs under another account: it creates a throwaway one with useradd or picks
// a uid without an entry, then builds the command prefix that switches to it. A TestAccount keeps
// its account until its destructor, and RunAs holds one where the chosen kind needs it. When a
// requirement is missing, the constructors store a reason in m_whyNot and return early, so callers
// must look at that before using the rest. The counter is shared by the whole process and keeps
// the account names apart.
std::atomic<int> g_accounts{0};

// useradd and userdel lock the account files; another test's may hold them for a moment.
ProgramRun RunRetried(const std::vector<std::string>& command) {
    ProgramRun run;
    for (int attempt = 0; attempt < 50; ++attempt) {
        run = RunProgram(command);
        // Only a failure whose message mentions a lock is tried again, up to 50 runs with 100 ms
        // between them; any other result is returned at once.
        if (run.exitCode == 0 || run.standardError.find("lock") == std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return run;
}

} // namespace

TestAccount::TestAccount() {
    if (::geteuid() != 0) {
        m_whyNot = "making a local account needs root";
        return;
    }
    if (::access("/usr/sbin/useradd", X_OK) != 0) {
        m_whyNot = "useradd is missing";
        return;
    }
    // Short and unique on the machine: the process and a counter.
    m_name = "pct" + std::to_string(::getpid()) + "x" + std::to_string(g_accounts++);
    const ProgramRun added =
        RunRetried({"/usr/sbin/useradd", "--no-create-home", "--home-dir", "/nonexistent",
                    "--shell", "/usr/sbin/nologin", "--user-group", m_name});
    // The entry lies in storage that a later lookup may overwrite, so the uid and gid are copied
    // out of it below.
    const passwd* entry = ::getpwnam(m_name.c_str());
    if (added.exitCode != 0 || entry == nullptr) {
        m_whyNot = "useradd failed: " + added.standardError;
        // An empty name tells the destructor that there is no account to delete.
        m_name.clear();
        return;
    }
    m_uid = entry->pw_uid;
    m_gid = entry->pw_gid;
}

TestAccount::~TestAccount() {
    if (!m_name.empty())
        RunRetried({"/usr/sbin/userdel", m_name});
}

const char* NameOf(Account account) {
    switch (account) {
    case Account::Ordinary:
        return "Ordinary";
    case Account::OrdinaryFilesOnly:
        return "OrdinaryFilesOnly";
    case Account::RootFilesOnly:
        return "RootFilesOnly";
    case Account::WithoutEntry:
        return "WithoutEntry";
    }
    return "?";
}

uid_t UidWithoutEntry() {
    // One of this test process's own, as the accounts' names are: suites running side by side on
    // one machine would otherwise see each other's processes and sockets under the same uid. Far
    // above the ranges that /etc/subuid hands out for user namespaces.
    const auto first = static_cast<uid_t>(1500000000 + ::getpid() % 100000 * 8);
    // Process 123456 gives 23456 * 8 = 187648, so it tries 1500187648 and the seven after it.
    // Blocks of eight do not overlap unless two process ids differ by a multiple of 100000.
    for (uid_t uid = first; uid < first + 8; ++uid) {
        if (::getpwuid(uid) == nullptr && ::getgrgid(uid) == nullptr)
            return uid;
    }
    // 0 is root's uid and so can never be a result; the caller takes it as "none found".
    return 0;
}

RunAs::RunAs(Account account, const fs::path& scratch) {
    if (::geteuid() != 0) {
        m_whyNot = std::string("running as the account ") + NameOf(account) + " needs root";
        return;
    }
    if (::access("/usr/bin/setpriv", X_OK) != 0 || ::access("/usr/bin/unshare", X_OK) != 0) {
        m_whyNot = "setpriv and unshare are missing";
        return;
    }
    if (account == Account::Ordinary || account == Account::OrdinaryFilesOnly) {
        m_account = std::make_unique<TestAccount>();
        if (!m_account->whyNot().empty()) {
            m_whyNot = m_account->whyNot();
            return;
        }
        m_uid = m_account->uid();
        m_gid = m_account->gid();
    } else if (account == Account::WithoutEntry) {
        // One number serves as both uid and gid, which is why the search also requires that no
        // group has it.
        m_uid = m_gid = UidWithoutEntry();
        if (m_uid == 0) {
            m_whyNot = "every uid tried has a passwd entry";
            return;
        }
    }
    if (account == Account::OrdinaryFilesOnly || account == Account::RootFilesOnly) {
        // As in most container images: no service answers for root or any other account.
        if (RunProgram({"/usr/bin/unshare", "--mount", "/bin/true"}).exitCode != 0) {
            m_whyNot = "no mount namespace can be made here";
            return;
        }
        // The prefix refers to this file by its path, so the scratch folder has to outlast every
        // command run through this object.
        const fs::path conf = scratch / "nsswitch.conf";
        std::ofstream(conf) << "passwd: files\ngroup: files\nshadow: files\nhosts: files\n";
        // Set outright, whatever the umask: the name lookups of the unprivileged account must be
        // able to read the file once it is mounted.
        fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);
        // sh takes the word after its script as $0, here the configuration file, and the words
        // after that as "$@", the command to run. The private mount namespace keeps the changed
        // nsswitch.conf from the rest of the machine, and exec puts the command in the shell's
        // place, so its exit status is the one seen.
        m_prefix = {"/usr/bin/unshare",
                    "--mount",
                    "--propagation",
                    "private",
                    "/bin/sh",
                    "-c",
                    "mount --bind \"$0\" /etc/nsswitch.conf && exec \"$@\"",
                    conf.string()};
    }
    // This goes after the mount step, which needs root; setpriv gives root up just before the
    // command starts. RootFilesOnly skips it and stays root.
    if (account != Account::RootFilesOnly) {
        for (const std::string& argument :
             {std::string("/usr/bin/setpriv"), "--reuid=" + std::to_string(m_uid),
              "--regid=" + std::to_string(m_gid), std::string("--clear-groups")})
            m_prefix.push_back(argument);
    }
}

std::vector<std::string> RunAs::Command(const std::vector<std::string>& command) const {
    std::vector<std::string> full = m_prefix;
    full.insert(full.end(), command.begin(), command.end());
    return full;
}

// lchown changes a symbolic link itself and not its target, and neither the folder test nor the
// walk follows links, so nothing outside the given tree changes owner.
void RunAs::GiveAway(const fs::path& path) const {
    if (::lchown(path.c_str(), m_uid, m_gid) != 0)
        throw fs::filesystem_error("lchown", path, std::error_code(errno, std::generic_category()));
    if (fs::is_directory(fs::symlink_status(path))) {
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
            if (::lchown(entry.path().c_str(), m_uid, m_gid) != 0)
                throw fs::filesystem_error("lchown", entry.path(),
                                           std::error_code(errno, std::generic_category()));
        }
    }
}

std::string RunAs::WhyUnreachable(const fs::path& path) const {
    // The check runs as the account itself, since root can read a file whatever its permissions
    // say. An empty answer means that the path can be read.
    const ProgramRun run = RunProgram(Command({"/usr/bin/test", "-r", path.string()}));
    if (run.exitCode == 0)
        return {};
    return "the account cannot reach " + path.string() + ": a folder above it is closed to others";
}
