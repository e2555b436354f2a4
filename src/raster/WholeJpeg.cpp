// SPDX-License-Identifier: AGPL-3.0-or-later
#include "raster/WholeJpeg.h"

#include "platform/kernel/WideStdio.h"

#include <cstdio>
#include <memory>

namespace {

// Closes the file on every way out of IsWholeJpeg; unique_ptr does not call it for a null pointer.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

bool IsWholeJpeg(const std::wstring& path) {
    const std::unique_ptr<std::FILE, CloseFile> file(_wfopen(path.c_str(), L"rb"));
    if (!file)
        return false;
    unsigned char start[3] = {};
    unsigned char end[2] = {};
    // The order matters: the first read refuses files under three bytes, so the seek to two bytes
    // before the end has room.
    return std::fread(start, 1, sizeof(start), file.get()) == sizeof(start) && start[0] == 0xFF &&
           start[1] == 0xD8 && start[2] == 0xFF && std::fseek(file.get(), -2, SEEK_END) == 0 &&
           std::fread(end, 1, sizeof(end), file.get()) == sizeof(end) && end[0] == 0xFF &&
           end[1] == 0xD9;
}
