// SPDX-License-Identifier: AGPL-3.0-or-later
// Pictures handed over to the output folder page by page, as Ghostscript finishes them.
#pragma once

#include "raster/RenderFolder.h"

#include <string>

// Moves each picture into the output folder once Ghostscript has gone on past its page, so that
// the render folder never holds more than the page being drawn. Only whole pictures are moved,
// and none after a page without one: Ghostscript numbers its pictures by the pages it has
// written, so after a page it could not draw every later name would be the next page's.
class PictureDelivery {
public:
    PictureDelivery(RenderFolder& folder, std::wstring outputFolder);
    PictureDelivery(const PictureDelivery&) = delete;
    PictureDelivery& operator=(const PictureDelivery&) = delete;

    // Ghostscript has begun page `page`: every earlier picture is finished.
    void PageBegun(int page);
    // Ghostscript could not draw the page it is on: no later picture is delivered.
    void Stop() { m_stopped = true; }
    // Ghostscript has ended: delivers the pictures left.
    void Finish();

    // The number of whole pictures delivered.
    int Delivered() const { return m_delivered; }
    // True when every page up to the last delivered had a picture, and each was a whole JPEG
    // and arrived in the output folder.
    bool AllWhole() const { return m_allWhole; }

private:
    void DeliverThrough(int page);
    // Once delivery has stopped, what Ghostscript goes on writing is removed as it is finished,
    // so that the render folder still holds no more than the page being drawn.
    void DiscardFinished();

    RenderFolder& m_folder;
    std::wstring m_outputFolder;
    int m_next = 1; // the first page not yet delivered
    int m_delivered = 0;
    bool m_allWhole = true;
    bool m_stopped = false;
};
