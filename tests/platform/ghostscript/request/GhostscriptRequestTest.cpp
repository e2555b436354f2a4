// SPDX-License-Identifier: AGPL-3.0-or-later
// What one call's arguments ask of Ghostscript, read once.
#include "platform/ghostscript/request/GhostscriptRequest.h"

#include <gtest/gtest.h>

namespace {

using platform::ghostscript::ReadGhostscriptRequest;

TEST(GhostscriptRequestTest, ReadsTheOutputTheResolutionAndTheDocuments) {
    const auto request = ReadGhostscriptRequest(
        {"pdf2img", "-dNOPAUSE", "-dBATCH", "-sDEVICE=jpeg", "-dJPEGQ=100", "-dSAFER", "-r150",
         "-sOutputFile=/work/100%%/render-1/_%03d.jpg", "/in/Q3 summary.pdf"});
    EXPECT_EQ(request.outputPattern, "/work/100%%/render-1/_%03d.jpg");
    EXPECT_EQ(request.outputFolder, "/work/100%/render-1");
    EXPECT_EQ(request.resolution, 150);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_FALSE(request.IsDocument(i)) << request.arguments[i];
    EXPECT_TRUE(request.IsDocument(8));
    EXPECT_FALSE(request.IsDocument(9));
}

TEST(GhostscriptRequestTest, WhatIsNotGivenIsNone) {
    const auto request = ReadGhostscriptRequest({"gs", "-rsoon", "", "-"});
    EXPECT_EQ(request.outputPattern, "");
    EXPECT_EQ(request.outputFolder, "");
    EXPECT_EQ(request.resolution, 0);
    EXPECT_FALSE(request.IsDocument(2)); // an empty argument names nothing
    EXPECT_FALSE(request.IsDocument(3));
    // The program-name slot is never a document, and a pattern without a folder is the current.
    EXPECT_FALSE(ReadGhostscriptRequest({"doc.pdf"}).IsDocument(0));
    EXPECT_EQ(ReadGhostscriptRequest({"gs", "-sOutputFile=_%03d.jpg"}).outputFolder, ".");
}

} // namespace
