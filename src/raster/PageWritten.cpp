/*
 * Tells whether a file was created or changed during a run by comparing its time and size at
 * construction with those found by WrittenSince, so the snapshot must be taken before the run.
 */
#include "raster/PageWritten.h"

#include "platform/FileApi.h"

namespace {

// False also when the attributes cannot be read, which then counts as no file.
bool Read(const std::wstring& path, unsigned long long& lastWrite, unsigned long long& size) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    lastWrite = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                data.ftLastWriteTime.dwLowDateTime;
    size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

} // namespace

FileSnapshot::FileSnapshot(const std::wstring& path) : m_path(path) {
    m_existed = Read(m_path, m_lastWrite, m_size);
}

bool FileSnapshot::WrittenSince() const {
    unsigned long long lastWrite = 0;
    unsigned long long size = 0;
    if (!Read(m_path, lastWrite, size))
        return false;
    return !m_existed || lastWrite != m_lastWrite || size != m_size;
}
