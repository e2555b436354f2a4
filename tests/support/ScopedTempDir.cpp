#include "ScopedTempDir.h"

#include "platform/kernel/Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

ScopedTempDir::ScopedTempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pagecast-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

ScopedTempDir::~ScopedTempDir() {
    std::error_code ignored;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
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
