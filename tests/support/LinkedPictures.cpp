// SPDX-License-Identifier: AGPL-3.0-or-later
#include "LinkedPictures.h"

#include "RunProgram.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace {

// Builds small BMP pictures, base64 text and a flat ODF document that links two pictures, and
// checks which pictures a finished PDF holds. The BMP builders write their headers and pixels
// through PutLittleEndian, which appends the low `count` bytes of a value, lowest first: 54 in two
// bytes becomes 36 00 in hex. The builders return plain strings and share no state, so they can be
// called in any order. The two PDF checks differ in their input: one searches bytes already in
// memory, the other runs pdfimages on a file.
void PutLittleEndian(std::string& bytes, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

std::string Base64(const std::string& bytes) {
    constexpr const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Up to three bytes form a 24-bit group, written as four characters of six bits from the top.
    // Missing bytes count as zero bits, and a place beyond the bytes present becomes "=": "M"
    // alone (0x4D) gives 0x4D0000, so 19, 16 and two pads, "TQ==". Empty input gives empty text.
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j)
            group = group << 8 | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        for (std::size_t j = 0; j < 4; ++j)
            text += j <= count ? kAlphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
    return text;
}

std::string OnePixelBmp(std::uint32_t rgb) {
    std::string bmp = "BM";
    // File header, then the information header of a 1 x 1 picture of 24 bits, then one row of
    // blue, green, red and a byte of padding.
    for (const auto& [value, size] : {std::pair{58U, 4},
                                      {0U, 4},
                                      {54U, 4},
                                      {40U, 4},
                                      {1U, 4},
                                      {1U, 4},
                                      {1U, 2},
                                      {24U, 2},
                                      {0U, 4},
                                      {4U, 4},
                                      {2835U, 4},
                                      {2835U, 4},
                                      {0U, 4},
                                      {0U, 4}})
        PutLittleEndian(bmp, value, size);
    // Lowest byte first puts 0xRRGGBB down as blue, green, red. The top byte serves as the row's
    // padding, so the colour has to stay within 24 bits for it to be zero. These 4 bytes after 54
    // of headers make the declared 58.
    PutLittleEndian(bmp, rgb, 4);
    return bmp;
}

std::string SolidBmp(int width, int height, std::uint32_t rgb) {
    // BMP rows end on a four-byte boundary: 5 pixels take 15 bytes and a row of 16, while 4 pixels
    // take 12 and need no padding.
    const auto rowSize = static_cast<std::uint32_t>((width * 3 + 3) / 4 * 4);
    const std::uint32_t pixels = rowSize * static_cast<std::uint32_t>(height);
    std::string bmp = "BM";
    for (const auto& [value, size] : {std::pair{54U + pixels, 4},
                                      {0U, 4},
                                      {54U, 4},
                                      {40U, 4},
                                      {static_cast<std::uint32_t>(width), 4},
                                      {static_cast<std::uint32_t>(height), 4},
                                      {1U, 2},
                                      {24U, 2},
                                      {0U, 4},
                                      {pixels, 4},
                                      {2835U, 4},
                                      {2835U, 4},
                                      {0U, 4},
                                      {0U, 4}})
        PutLittleEndian(bmp, value, size);
    // A positive height means that rows are stored from the bottom up, which makes no difference
    // in a single colour.
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            PutLittleEndian(bmp, rgb, 3);
        bmp.append(rowSize - static_cast<std::uint32_t>(width) * 3, '\0');
    }
    return bmp;
}

std::string LinkingDocument(const std::string& firstUrl, const std::string& secondUrl) {
    std::string pictures;
    // Each URL goes into the attribute as it stands, so characters special to XML must already be
    // escaped by the caller.
    for (const std::string& url : {firstUrl, secondUrl}) {
        pictures += "<text:p><draw:frame text:anchor-type=\"as-char\" svg:width=\"2cm\" "
                    "svg:height=\"2cm\"><draw:image xlink:href=\"" +
                    url +
                    "\" xlink:type=\"simple\" xlink:show=\"embed\" "
                    "xlink:actuate=\"onLoad\"/></draw:frame></text:p>";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text><text:p>Linked pictures</text:p>)" +
           pictures + "</office:text></office:body></office:document>\n";
}

std::size_t PicturesInPdf(const std::string& pdf) {
    std::size_t count = 0;
    const std::string image = "/Subtype/Image";
    // This matches raw bytes, so an image counts when its dictionary is stored uncompressed with
    // no space between key and value.
    for (auto at = pdf.find(image); at != std::string::npos; at = pdf.find(image, at + 1))
        ++count;
    return count;
}

bool DrawsPictureOfSize(const std::filesystem::path& pdf, int width, int height) {
    const ProgramRun pictures = RunProgram({"/usr/bin/pdfimages", "-list", pdf.string()});
    std::istringstream lines(pictures.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string page, number, type, w, h;
        // The table's first five columns are page, number, type, width and height. Comparing the
        // sizes as text lets the heading and its rule drop out without being parsed, since their
        // words never equal a number.
        fields >> page >> number >> type >> w >> h;
        if (w == std::to_string(width) && h == std::to_string(height))
            return true;
    }
    return false;
}
