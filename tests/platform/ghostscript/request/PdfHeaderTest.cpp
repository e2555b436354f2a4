// SPDX-License-Identifier: AGPL-3.0-or-later
// A file is a PDF to Ghostscript by its first bytes, as its own `run` reads them.
#include "platform/ghostscript/request/PdfHeader.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using platform::ghostscript::StartsAsPdf;

TEST(PdfHeaderTest, APdfIsWhatGhostscriptWouldReadAsOne) {
    const std::string blanks(1000, ' ');
    struct Case {
        std::string head;
        bool pdf;
    };
    const Case cases[] = {
        {"%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj", true},
        {"\r\n\t %PDF-1.4\n", true},
        // Ghostscript warns of garbage before the header and reads the PDF.
        {"garbage of a mail gateway\n%PDF-1.4\n", true},
        {blanks + "%PDF-1.4\n", true},
        {"%!PS-Adobe-3.0\n%PDF-1.4\n", false},
        {"%%BoundingBox: 0 0 10 10\n%PDF-1.4\n", false},
        {"  %!\n%PDF-1.4\n", false},
        {"junk %!PS %PDF-1.4\n", false},
        {"<< /PageSize [14400 14400] >> setpagedevice showpage\n", false},
        // Ghostscript looks 1023 bytes on from the first that is not blank, within the first 1024.
        {std::string(1018, 'x') + "%PDF-", true},
        {std::string(1019, 'x') + "%PDF-", false},
        {" " + std::string(1018, 'x') + "%PDF-", true},
        {"%PDF", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartsAsPdf(c.head), c.pdf) << c.head.substr(0, 60);
}

} // namespace
