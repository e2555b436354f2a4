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
        // A picture that is not whole is still delivered, as every picture written is, but the
        // rendering no longer counts as a success.
        const bool whole = IsWholeJpeg(m_folder.Picture(m_next));
        m_allWhole = m_folder.MovePicture(m_next, m_outputFolder) && whole && m_allWhole;
        ++m_delivered;
    }
}
