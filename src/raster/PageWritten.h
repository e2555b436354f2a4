// Whether Ghostscript wrote a given picture file during a run.
#pragma once

#include <string>

// What a file looked like before the run: whether it existed, when it was last written, its size.
class FileSnapshot {
public:
    explicit FileSnapshot(const std::wstring& path);

    // True when the file exists now and was created or rewritten since the snapshot was taken.
    bool WrittenSince() const;

private:
    std::wstring m_path;
    bool m_existed = false;
    unsigned long long m_lastWrite = 0;
    unsigned long long m_size = 0;
};
