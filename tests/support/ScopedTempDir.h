// SPDX-License-Identifier: AGPL-3.0-or-later
// A fresh folder for one test, removed with everything in it when the test ends; a folder that
// cannot be removed fails the test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class ScopedTempDir {
public:
    ScopedTempDir() : ScopedTempDir(std::filesystem::temp_directory_path()) {}
    // In another folder: on another file system, say.
    explicit ScopedTempDir(const std::filesystem::path& under);
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The folder as the program writes folders: wide, ending in a separator.
    std::wstring folder() const;
    std::wstring file(const std::string& name) const;

private:
    std::filesystem::path m_path;
};

std::wstring Wide(const std::filesystem::path& path);
// The names of what a folder holds, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& folder);
// The files under a folder, however deep.
std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& folder);
