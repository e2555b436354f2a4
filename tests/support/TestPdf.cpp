// SPDX-License-Identifier: AGPL-3.0-or-later
#include "TestPdf.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace {

// Builds small PDF files as byte strings, and has helpers to alter, write and read them. Each
// maker passes object bodies to a PdfWriter, which numbers them from 1 in order of arrival and
// notes where each starts; Finish turns those offsets into the cross-reference table. Bodies refer
// to other objects by number, often before these are added, so the makers work the numbers out
// beforehand and must add objects in exactly that order. Build serves the plain, truncated and
// damaged documents; the nested-forms and noise makers lay out their own.
std::string Number(double value) {
    char text[32];
    // Whole numbers come out without a point, 612.0 as "612". Values must stay below a million,
    // where %g changes to exponents, which PDF syntax does not have.
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// Fills the page except for a 36 point margin, then writes the page number over it. A 612 x 792
// page gets a 540 x 720 rectangle and text at height 396. The font name /F1 must match the
// resources that Build gives the page.
std::string PageContent(int page, const TestPdfPage& size) {
    std::ostringstream content;
    content << "0.2 0.4 0.8 rg 36 36 " << Number(size.widthPoints - 72) << " "
            << Number(size.heightPoints - 72) << " re f\n"
            << "1 1 1 rg BT /F1 48 Tf 72 " << Number(size.heightPoints / 2) << " Td (Page " << page
            << ") Tj ET\n";
    return content.str();
}

// Objects in order: the font, each page's content and page, the page tree, the catalogue last,
// so that a cut before the catalogue leaves a file with every page but no way into them.
struct PdfWriter {
    std::string bytes = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;

    int Add(const std::string& body) {
        // Taken before the object is appended, so it points at the "N 0 obj" line. The count after
        // the push is the object's number, which makes the first one 1.
        offsets.push_back(bytes.size());
        const int number = static_cast<int>(offsets.size());
        bytes += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
        return number;
    }

    // The cross-reference table and the trailer, with the catalog as the root: the whole file.
    std::string Finish(int root) {
        const std::size_t xref = bytes.size();
        // The table has one entry more than there are objects, because number 0 is reserved as the
        // head of the free list.
        bytes += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
        char entry[32];
        for (std::size_t offset : offsets) {
            // Each entry must be exactly 20 bytes, since readers find entries by multiplying; the
            // space before the newline is part of that.
            std::snprintf(entry, sizeof(entry), "%010zu 00000 n \n", offset);
            bytes += entry;
        }
        bytes += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root " +
                 std::to_string(root) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return bytes;
    }
};

std::string Build(int pages, TestPdfPage size, bool truncate, int damaged = 0, int odd = 0,
                  TestPdfPage oddSize = {}) {
    PdfWriter pdf;
    const int font = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int pageCount = pages;
    // Page tree number is known in advance: font, then two objects per page, then the tree.
    const int tree = 1 + 2 * pageCount + 1;
    std::string kids;
    for (int page = 1; page <= pageCount; ++page) {
        const TestPdfPage pageSize = page == odd ? oddSize : size;
        const std::string content = PageContent(page, pageSize);
        const int stream = pdf.Add("<< /Length " + std::to_string(content.size()) +
                                   " >>\nstream\n" + content + "endstream");
        const int object =
            page == damaged ? pdf.Add("(this was a page)")
                            : pdf.Add("<< /Type /Page /Parent " + std::to_string(tree) +
                                      " 0 R /MediaBox [0 0 " + Number(pageSize.widthPoints) + " " +
                                      Number(pageSize.heightPoints) +
                                      "] /Resources << /Font << /F1 " + std::to_string(font) +
                                      " 0 R >> >> /Contents " + std::to_string(stream) + " 0 R >>");
        kids += std::to_string(object) + " 0 R ";
    }
    pdf.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>");
    if (truncate)
        return pdf.bytes;
    const int catalog = pdf.Add("<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
    return pdf.Finish(catalog);
}

} // namespace

std::string MakeTestPdf(int pages, TestPdfPage size) {
    return Build(pages, size, false);
}

std::string MakeTruncatedPdf(int pages) {
    return Build(pages, {}, true);
}

std::string MakePdfWithDamagedPage(int pages, int damaged) {
    return Build(pages, {}, false, damaged);
}

std::string MakePdfWithOnePageOfSize(int pages, TestPdfPage size, int odd, TestPdfPage oddSize) {
    return Build(pages, size, false, 0, odd, oddSize);
}

std::string MakeNestedFormsPdf(int depth, int plainPagesBefore) {
    PdfWriter pdf;
    // Catalogue, page tree, a page and its content per plain page, the busy page and its
    // content, then the forms, each drawing the next.
    const int pages = plainPagesBefore + 1;
    // With one plain page, pages is 2: the pages are objects 3 and 5, their contents 4 and 6, and
    // the first form is 3 + 4 = 7. The depth must be at least 1, or the pages name a form that
    // does not exist.
    const int firstForm = 3 + 2 * pages;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int page = 0; page < pages; ++page)
        kids += std::to_string(3 + 2 * page) + " 0 R ";
    pdf.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int page = 0; page < pages; ++page) {
        const bool busy = page == pages - 1;
        const std::string content = busy ? "/F Do" : "0 0 100 100 re f";
        // All pages list the first form in their resources, but only the busy page's content draws
        // it.
        pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << "
                "/F " +
                std::to_string(firstForm) + " 0 R >> >> /Contents " + std::to_string(4 + 2 * page) +
                " 0 R >>");
        pdf.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                "\nendstream");
    }
    for (int level = 1; level <= depth; ++level) {
        const bool last = level == depth;
        // At depth 3 the page draws form 1 once, form 1 draws form 2 four times, and form 3 with
        // its single square is drawn 16 times. The file itself grows by only one object per level.
        const std::string body = last ? "0 0 1 1 re f" : "/F Do /F Do /F Do /F Do";
        const std::string resources = last ? ""
                                           : "/Resources << /XObject << /F " +
                                                 std::to_string(firstForm + level) + " 0 R >> >> ";
        pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] " + resources + "/Length " +
                std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream");
    }
    // The catalogue was added first here, so the root is 1.
    return pdf.Finish(1);
}

std::string MakeNoisePdf(int pages, double sidePoints, double tilePoints) {
    // The image dictionary below spells out 64 for width and height, so it must change together
    // with this. Three bytes a pixel make 12288 bytes.
    constexpr int kSide = 64;
    std::string noise(kSide * kSide * 3, '\0');
    // The state must not start at zero, because xorshift would then yield nothing but zeros.
    unsigned int state = 2463534242U; // xorshift: the same noise every time
    for (char& byte : noise) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xFF);
    }
    // Fixed numbers: catalogue 1, page tree 2, content 3, pattern 4, image 5, then the pages from
    // 6. The pages share objects 3 to 5, so a further page adds little to the file.
    PdfWriter pdf;
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int page = 0; page < pages; ++page)
        kids += std::to_string(6 + page) + " 0 R ";
    pdf.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    const std::string side = Number(sidePoints);
    const std::string content = "/Pattern cs /P scn 0 0 " + side + " " + side + " re f";
    pdf.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
            "\nendstream");
    const std::string tile = Number(tilePoints);
    // The pattern cell is one unit square, which the image fills, and the matrix scales it to
    // `tilePoints`. A 128 point page with 64 point tiles shows 2 x 2 of them. The length 5 counts
    // the characters of "/I Do".
    pdf.Add("<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] "
            "/XStep 1 /YStep 1 /Matrix [" +
            tile + " 0 0 " + tile +
            " 0 0] /Resources << /XObject << /I 5 0 R >> >> /Length 5 "
            ">>\nstream\n/I Do\nendstream");
    pdf.Add("<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB "
            "/BitsPerComponent 8 /Length " +
            std::to_string(noise.size()) + " >>\nstream\n" + noise + "\nendstream");
    for (int page = 0; page < pages; ++page)
        pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + side + " " + side +
                "] /Resources << /Pattern << /P 4 0 R >> >> /Contents 3 0 R >>");
    return pdf.Finish(1);
}

std::string MakeHugeXrefStreamPdf(long long entries) {
    PdfWriter pdf;
    pdf.bytes = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    const std::size_t xref = pdf.bytes.size();
    // Entries of /W [1 4 2]: the free head, the three objects, the stream itself, then free ones.
    std::string rows = std::string("\0\0\0\0\0\xFF\xFF", 7);
    std::vector<std::size_t> offsets = pdf.offsets;
    offsets.push_back(xref);
    for (const std::size_t offset : offsets) {
        rows += '\1';
        for (int shift = 24; shift >= 0; shift -= 8)
            rows += static_cast<char>((offset >> shift) & 0xFF);
        rows += std::string(2, '\0');
    }
    z_stream zip{};
    deflateInit(&zip, Z_BEST_COMPRESSION);
    std::string data;
    char out[65536];
    const auto deflateSome = [&](const std::string& input, int flush) {
        zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        zip.avail_in = static_cast<uInt>(input.size());
        do {
            zip.next_out = reinterpret_cast<Bytef*>(out);
            zip.avail_out = sizeof(out);
            deflate(&zip, flush);
            data.append(out, sizeof(out) - zip.avail_out);
        } while (zip.avail_out == 0);
    };
    deflateSome(rows, Z_NO_FLUSH);
    const long long perChunk = 100000;
    const std::string freeEntries(7 * perChunk, '\0');
    for (long long left = entries - static_cast<long long>(offsets.size()) - 1; left > 0;
         left -= perChunk)
        deflateSome(freeEntries.substr(0, static_cast<std::size_t>(7 * std::min(left, perChunk))),
                    Z_NO_FLUSH);
    deflateSome({}, Z_FINISH);
    deflateEnd(&zip);
    pdf.bytes += "4 0 obj\n<< /Type /XRef /Size " + std::to_string(entries) +
                 " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length " +
                 std::to_string(data.size()) + " >>\nstream\n" + data +
                 "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf.bytes;
}

// The text must contain `from`, otherwise replace throws std::out_of_range. In a PDF, a `to` of
// another length shifts the later objects away from their recorded offsets.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state that writing does not clear, so it is
    // caught here too.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
