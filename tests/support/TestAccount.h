// SPDX-License-Identifier: AGPL-3.0-or-later
// The accounts a program runs under, for real: a local account made for the test with useradd
// (and removed with userdel), the same with account lookups that read files only, root so, and a
// uid without any entry. Making them needs root; a test that cannot have one skips, saying why.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <vector>

// One real local account with a passwd and group entry of its own, removed when it goes.
class TestAccount {
public:
    TestAccount();
    ~TestAccount();
    TestAccount(const TestAccount&) = delete;
    TestAccount& operator=(const TestAccount&) = delete;

    // Empty when the account exists; else why it could not be made.
    const std::string& whyNot() const { return m_whyNot; }
    const std::string& name() const { return m_name; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

private:
    std::string m_name;
    std::string m_whyNot;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

// How the program under test is run.
enum class Account {
    Ordinary,          // a local account of the test's own
    OrdinaryFilesOnly, // the same, where passwd and group lookups read files only
    RootFilesOnly,     // root, where passwd and group lookups read files only
    WithoutEntry,      // a uid and gid that no passwd or group entry names
};
const char* NameOf(Account account);
inline void PrintTo(Account account, std::ostream* os) {
    *os << NameOf(account);
}

// Runs commands as one of the accounts: `Command` puts what switches to it (and, for files-only
// lookups, a mount namespace that binds such an nsswitch.conf over the system's) before the
// command. Give the account what it must reach with `GiveAway`.
class RunAs {
public:
    // `scratch`: a folder of the test's, for the nsswitch.conf of files-only lookups.
    RunAs(Account account, const std::filesystem::path& scratch);
    RunAs(const RunAs&) = delete;
    RunAs& operator=(const RunAs&) = delete;

    // Empty when commands can be run so; else why not (not root, no useradd, ...).
    const std::string& whyNot() const { return m_whyNot; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }
    std::vector<std::string> Command(const std::vector<std::string>& command) const;
    // Hands the file or folder, and everything beneath it, to the account.
    void GiveAway(const std::filesystem::path& path) const;
    // Empty when the account can read the path (every folder above it open to it); else why not.
    std::string WhyUnreachable(const std::filesystem::path& path) const;

private:
    std::unique_ptr<TestAccount> m_account;
    std::vector<std::string> m_prefix;
    std::string m_whyNot;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

// A uid that no passwd entry names, and no group entry as a gid; 0 when none was found.
uid_t UidWithoutEntry();
