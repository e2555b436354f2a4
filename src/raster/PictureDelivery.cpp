// SPDX-License-Identifier: AGPL-3.0-or-later
#include "raster/PictureDelivery.h"

#include "raster/WholeJpeg.h"

#include <utility>

PictureDelivery::PictureDelivery(RenderFolder& folder, std::wstring outputFolder)
    : m_folder(folder), m_outputFolder(std::move(outputFolder)) {}

void PictureDelivery::PageBegun(int page) {
    DeliverThrough(page - 1);
    DiscardFinished();
}

void PictureDelivery::Finish() {
    while (!m_stopped && m_folder.Holds(m_next))
        DeliverThrough(m_next);
    DiscardFinished();
}

void PictureDelivery::DiscardFinished() {
    for (; m_stopped && m_folder.Holds(m_next); ++m_next)
        m_folder.Discard(m_next);
}

void PictureDelivery::DeliverThrough(int page) {
    for (; !m_stopped && m_next <= page; ++m_next) {
        // A page Ghostscript went past without a picture, or with one that is not whole (a page
        // it could not draw, or a write it was stopped in), ends the delivery: what is left is
        // removed with the render folder.
        if (!m_folder.Holds(m_next) || !IsWholeJpeg(m_folder.Picture(m_next))) {
            m_allWhole = false;
            m_stopped = true;
            break;
        }
        m_allWhole = m_folder.MovePicture(m_next, m_outputFolder) && m_allWhole;
        ++m_delivered;
    }
}
