// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Jpeg.h"

#include <cstdio>

namespace {

// Goes through unsigned char so that 0xFF compares as 255 and not as -1. The index is not checked
// here.
int Byte(const std::string& bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

// JPEG stores its numbers high byte first: 0x01 0x2C is 300.
int Word(const std::string& bytes, std::size_t i) {
    return Byte(bytes, i) << 8 | Byte(bytes, i + 1);
}

// One segment may hold several tables, each led by a byte whose high half tells 8-bit from 16-bit
// values. The values of all tables are appended to one list in file order.
void ReadQuantisation(const std::string& bytes, std::size_t start, std::size_t end,
                      JpegInfo& info) {
    for (std::size_t i = start; i < end;) {
        const bool sixteenBit = (Byte(bytes, i) >> 4) != 0;
        ++i;
        for (int k = 0; k < 64 && i < end; ++k) {
            info.quantisation.push_back(sixteenBit ? Word(bytes, i) : Byte(bytes, i));
            i += sixteenBit ? 2 : 1;
        }
    }
}

} // namespace

JpegInfo ReadJpegInfo(const std::string& bytes) {
    JpegInfo info;
    if (bytes.size() < 4 || Byte(bytes, 0) != 0xFF || Byte(bytes, 1) != 0xD8)
        return info;
    // Four bytes must remain for the marker and its length.
    for (std::size_t i = 2; i + 4 <= bytes.size();) {
        if (Byte(bytes, i) != 0xFF)
            return info;
        const int marker = Byte(bytes, i + 1);
        const std::size_t length = static_cast<std::size_t>(Word(bytes, i + 2));
        const std::size_t body = i + 4;
        // The length counts its own two bytes but not the marker: with 17, the body has 15 bytes
        // and the next marker is at i + 19.
        if (body + length - 2 > bytes.size())
            return info;
        if (marker == 0xDB)
            ReadQuantisation(bytes, body, body + length - 2, info);
        // A frame header's body starts with the sample precision, one byte, hence height at 1 and
        // width at 3.
        if (marker >= 0xC0 && marker <= 0xC3) {
            info.height = Word(bytes, body + 1);
            info.width = Word(bytes, body + 3);
            info.valid = true;
        }
        // Compressed data follows the scan header, with no lengths to step by.
        if (marker == 0xDA)
            break;
        i = body + length - 2;
    }
    return info;
}

// Three digits are a minimum: 7 gives _007.jpg, 1000 gives _1000.jpg.
std::string PagePictureName(int page) {
    char name[32];
    std::snprintf(name, sizeof(name), "_%03d.jpg", page);
    return name;
}

std::vector<std::string> PictureNames(int pages) {
    std::vector<std::string> names;
    for (int page = 1; page <= pages; ++page)
        names.push_back(PagePictureName(page));
    return names;
}
