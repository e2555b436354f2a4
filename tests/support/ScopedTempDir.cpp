// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ScopedTempDir.h"

#include "platform/kernel/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

ScopedTempDir::ScopedTempDir(const std::filesystem::path& under) {
    std::string pattern = (under / "pagecast-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

// A folder that a test made read-only is opened again; anything else that keeps the folder from
// going (a process still writing into it, a file of another user) fails the test that made it.
ScopedTempDir::~ScopedTempDir() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const auto open = [&](const fs::path& folder) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    };
    open(m_path);
    std::error_code walk;
    for (auto entry = fs::recursive_directory_iterator(m_path, walk);
         !walk && entry != fs::recursive_directory_iterator(); entry.increment(walk)) {
        if (entry->is_directory(ignored) && !entry->is_symlink(ignored))
            open(entry->path());
    }
    std::error_code error;
    fs::remove_all(m_path, error);
    if (error || fs::exists(fs::symlink_status(m_path)))
        ADD_FAILURE() << "the test's folder " << m_path << " cannot be removed: "
                      << (error ? error.message() : "something made it again");
}

std::wstring ScopedTempDir::folder() const {
    return Wide(m_path) + L"/";
}

std::wstring ScopedTempDir::file(const std::string& name) const {
    return Wide(m_path / name);
}

// The program's own conversion: std::filesystem would follow the locale, which may not be UTF-8.
std::wstring Wide(const std::filesystem::path& path) {
    return platform::FromUtf8(path.string());
}

std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_directory())
            files.push_back(entry.path());
    }
    return files;
}
