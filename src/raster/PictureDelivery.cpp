// SPDX-License-Identifier: AGPL-3.0-or-later
#include "raster/PictureDelivery.h"

#include "raster/WholeJpeg.h"

#include <utility>

PictureDelivery::PictureDelivery(RenderFolder& folder, std::wstring outputFolder)
    : m_folder(folder), m_outputFolder(std::move(outputFolder)) {}

void PictureDelivery::Finish() {
    while (m_folder.Holds(m_next))
        DeliverThrough(m_next);
}

void PictureDelivery::DeliverThrough(int page) {
    for (; m_next <= page; ++m_next) {
        // A page Ghostscript went past without a picture leaves a gap: no success, but the
        // pictures after it are delivered all the same.
        if (!m_folder.Holds(m_next)) {
            m_allWhole = false;
            continue;
        }
        // A picture that is not whole (a page Ghostscript could not draw, or a write it was
        // stopped in) never reaches the output folder: it is removed with the render folder.
        if (!IsWholeJpeg(m_folder.Picture(m_next))) {
            m_allWhole = false;
            continue;
        }
        m_allWhole = m_folder.MovePicture(m_next, m_outputFolder) && m_allWhole;
        ++m_delivered;
    }
}
