// SPDX-License-Identifier: AGPL-3.0-or-later
// Draws the application icon, a page turning into a picture, and writes it as a Windows icon file
// with twelve images: 16, 24, 32 and 48 pixels square at 4, 8 and 32 bits per pixel, each stored
// as a device-independent bitmap with its AND mask.
// Usage: make_icon OUTPUT.ico
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

// The colour is not multiplied by alpha; 0 is clear and 255 opaque. Palette entries carry 0 in a,
// which has no meaning there.
struct Rgba {
    std::uint8_t r, g, b, a;
};

// Coverage-weighted colour of one point of the artwork, in a unit square.
Rgba Artwork(double x, double y) {
    // A point gets one opaque colour or none; soft edges come only from the averaging in Render. y
    // grows downwards. The order of the tests is the stacking order: the picture is tested first
    // and so covers the page where they overlap.
    const Rgba clear{0, 0, 0, 0};
    // The picture: a framed landscape at the lower right.
    const double px0 = 0.36, py0 = 0.40, px1 = 0.97, py1 = 0.95;
    if (x >= px0 && x <= px1 && y >= py0 && y <= py1) {
        const double border = 0.035;
        if (x < px0 + border || x > px1 - border || y < py0 + border || y > py1 - border)
            return {40, 60, 90, 255};
        const double sunX = 0.80, sunY = 0.55;
        if ((x - sunX) * (x - sunX) + (y - sunY) * (y - sunY) < 0.07 * 0.07)
            return {250, 200, 40, 255};
        // Half a sine wave across the picture: the ground begins at y 0.80 at both sides and rises
        // to 0.62 in the middle.
        const double hill = 0.80 - 0.18 * std::sin((x - px0) / (px1 - px0) * 3.14159);
        if (y > hill)
            return {60, 160, 70, 255};
        return {110, 170, 235, 255};
    }
    // The page: white with a folded corner and lines of text, at the upper left.
    const double gx0 = 0.06, gy0 = 0.04, gx1 = 0.62, gy1 = 0.78, fold = 0.16;
    if (x >= gx0 && x <= gx1 && y >= gy0 && y <= gy1) {
        // The corner square is split along its diagonal: above it the paper is cut away, below it
        // lies the fold. The point (0.60, 0.06) is 0.14 across and 0.02 down, so it is clear.
        if (x > gx1 - fold && y < gy0 + fold) {
            if ((x - (gx1 - fold)) > (y - gy0))
                return clear;
            return {190, 195, 205, 255}; // the fold
        }
        const double edge = 0.03;
        if (x < gx0 + edge || x > gx1 - edge || y < gy0 + edge || y > gy1 - edge)
            return {70, 80, 95, 255};
        // Five bars, beginning at 0.24, 0.35, 0.46, 0.57 and 0.68, each 0.04 high.
        for (double line = 0.24; line < 0.70; line += 0.11) {
            if (y > line && y < line + 0.04 && x > gx0 + 0.08 && x < gx1 - 0.10)
                return {120, 130, 145, 255};
        }
        return {255, 255, 255, 255};
    }
    return clear;
}

// Four-by-four supersampling, so that small sizes stay legible.
std::vector<Rgba> Render(int size) {
    std::vector<Rgba> pixels(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // The samples lie at the centres of a 4 by 4 grid in the pixel, at offsets
                    // 0.125, 0.375, 0.625 and 0.875; dividing by size brings them into the unit
                    // square.
                    const Rgba c =
                        Artwork((x + (sx + 0.5) / 4) / size, (y + (sy + 0.5) / 4) / size);
                    // Weighting by alpha keeps clear samples from darkening an edge. With eight
                    // opaque samples of red 200 and eight clear ones, r / a is still 200, while
                    // the alpha becomes 8 * 255 / 16, cut to 127.
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            }
            Rgba& p = pixels[static_cast<std::size_t>(y * size + x)];
            p.a = static_cast<std::uint8_t>(a / 16);
            // A wholly clear pixel has no weight to divide by and becomes black.
            p.r = a > 0 ? static_cast<std::uint8_t>(r / a) : 0;
            p.g = a > 0 ? static_cast<std::uint8_t>(g / a) : 0;
            p.b = a > 0 ? static_cast<std::uint8_t>(b / a) : 0;
        }
    }
    return pixels;
}

// Gives 16 entries for 4 bits and 256 otherwise. Entry 0 must stay black in both, since Image uses
// it for transparent pixels.
std::vector<Rgba> Palette(int bits) {
    std::vector<Rgba> palette;
    if (bits == 4) {
        // The standard sixteen colours.
        const std::array<std::array<int, 3>, 16> vga = {{{0, 0, 0},
                                                         {128, 0, 0},
                                                         {0, 128, 0},
                                                         {128, 128, 0},
                                                         {0, 0, 128},
                                                         {128, 0, 128},
                                                         {0, 128, 128},
                                                         {192, 192, 192},
                                                         {128, 128, 128},
                                                         {255, 0, 0},
                                                         {0, 255, 0},
                                                         {255, 255, 0},
                                                         {0, 0, 255},
                                                         {255, 0, 255},
                                                         {0, 255, 255},
                                                         {255, 255, 255}}};
        for (const auto& c : vga)
            palette.push_back({std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), 0});
    } else {
        // Six levels a channel, 0 to 255 in steps of 51, give 216 colours; levels 1, 2, 3 land at
        // index 36 + 12 + 3 = 51.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    palette.push_back(
                        {std::uint8_t(r * 51), std::uint8_t(g * 51), std::uint8_t(b * 51), 0});
        // Forty greys fill entries 216 to 255, running from 8 to 8 + 39 * 6 = 242, which still
        // fits a byte.
        for (int i = 0; palette.size() < 256; ++i) {
            const auto grey = std::uint8_t(8 + i * 6);
            palette.push_back({grey, grey, grey, 0});
        }
    }
    return palette;
}

int Nearest(const std::vector<Rgba>& palette, const Rgba& c) {
    int best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Squared distances order the entries as well as true ones and need no root; the largest,
        // 3 * 255 * 255, fits a long. Alpha plays no part.
        const long dr = palette[i].r - c.r, dg = palette[i].g - c.g, db = palette[i].b - c.b;
        const long distance = dr * dr + dg * dg + db * db;
        // The negative start lets the first entry in; after that only a strictly smaller distance
        // wins, so the lowest index is kept on a tie.
        if (bestDistance < 0 || distance < bestDistance)
            best = static_cast<int>(i), bestDistance = distance;
    }
    return best;
}

// Icon files store the low byte first; writing byte by byte gives that order on every machine.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(std::uint8_t(v)), out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, unsigned v) {
    Put16(out, v & 0xFFFF), Put16(out, v >> 16);
}

// Bitmap rows are padded to whole groups of four bytes: 24 pixels at 1 bit take 4 bytes, 48 pixels
// take 8.
int RowBytes(int size, int bits) {
    return ((size * bits + 31) / 32) * 4;
}

// One image: BITMAPINFOHEADER (height doubled for the mask), palette, colours, AND mask;
// rows bottom-up.
std::vector<std::uint8_t> Image(int size, int bits) {
    const std::vector<Rgba> pixels = Render(size);
    const std::vector<Rgba> palette = bits == 32 ? std::vector<Rgba>() : Palette(bits);
    std::vector<std::uint8_t> out;
    const int colourRow = RowBytes(size, bits), maskRow = RowBytes(size, 1);
    Put32(out, 40), Put32(out, unsigned(size)), Put32(out, unsigned(size * 2));
    Put16(out, 1), Put16(out, unsigned(bits)), Put32(out, 0);
    // The byte count covers colours and mask but not header or palette: 16 pixels at 4 bits give
    // (8 + 4) * 16 = 192.
    Put32(out, unsigned((colourRow + maskRow) * size));
    Put32(out, 0), Put32(out, 0), Put32(out, unsigned(palette.size())), Put32(out, 0);
    // Bitmap palettes store blue first and end each entry with a reserved zero.
    for (const Rgba& c : palette)
        out.push_back(c.b), out.push_back(c.g), out.push_back(c.r), out.push_back(0);
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(std::size_t(colourRow), 0);
        for (int x = 0; x < size; ++x) {
            const Rgba& c = pixels[std::size_t(y * size + x)];
            if (bits == 32) {
                row[std::size_t(x * 4)] = c.b, row[std::size_t(x * 4 + 1)] = c.g;
                row[std::size_t(x * 4 + 2)] = c.r, row[std::size_t(x * 4 + 3)] = c.a;
                continue;
            }
            // Palette images have no alpha, so a pixel is either shown or not, cut at 128 just as
            // in the mask below. A hidden pixel must be black, because the colours are combined by
            // XOR with the background the mask keeps.
            const int index = c.a >= 128 ? Nearest(palette, c) : 0;
            // At 4 bits two pixels share a byte, the left one in the high half: indexes 9 and 12
            // give 0x9C.
            if (bits == 8)
                row[std::size_t(x)] = std::uint8_t(index);
            else
                row[std::size_t(x / 2)] |= std::uint8_t(x % 2 == 0 ? index << 4 : index);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(std::size_t(maskRow), 0);
        for (int x = 0; x < size; ++x) {
            // A set bit lets the background through. The leftmost pixel has the highest bit, so x
            // = 10 sets 0x20 in the second byte.
            if (pixels[std::size_t(y * size + x)].a < 128)
                row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.ico\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<std::uint8_t>> images;
    std::vector<std::pair<int, int>> formats;
    for (int bits : {4, 8, 32}) {
        for (int size : {16, 24, 32, 48}) {
            // Both lists grow together, so entry i of formats describes entry i of images.
            images.push_back(Image(size, bits));
            formats.emplace_back(size, bits);
        }
    }
    std::vector<std::uint8_t> file;
    // The icon header: a reserved zero, type 1 for an icon, and the number of images.
    Put16(file, 0), Put16(file, 1), Put16(file, unsigned(images.size()));
    // The header takes 6 bytes and each directory entry 16, so with twelve images the first one
    // begins at 198.
    unsigned offset = unsigned(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto [size, bits] = formats[i];
        file.push_back(std::uint8_t(size)), file.push_back(std::uint8_t(size));
        // The colour count has a single byte, so 0 stands for 256 colours or more.
        file.push_back(std::uint8_t(bits == 4 ? 16 : 0)), file.push_back(0);
        Put16(file, 1), Put16(file, unsigned(bits));
        Put32(file, unsigned(images[i].size())), Put32(file, offset);
        // The offsets hold only if the images are appended below in this same order with nothing
        // between them.
        offset += unsigned(images[i].size());
    }
    for (const auto& image : images)
        file.insert(file.end(), image.begin(), image.end());
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // A file that could not be opened leaves the stream failed, which gives 1; wrong usage gives
    // 2.
    return out ? 0 : 1;
}
