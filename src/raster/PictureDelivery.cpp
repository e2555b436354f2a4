#include "raster/PictureDelivery.h"

#include "raster/WholeJpeg.h"

#include <utility>

PictureDelivery::PictureDelivery(RenderFolder& folder, std::wstring outputFolder)
    : m_folder(folder), m_outputFolder(std::move(outputFolder)) {}

void PictureDelivery::Finish() {
    while (m_folder.Holds(m_delivered + 1))
        DeliverThrough(m_delivered + 1);
}

void PictureDelivery::DeliverThrough(int page) {
    while (m_delivered < page && m_folder.Holds(m_delivered + 1)) {
        const int next = m_delivered + 1;
        // A picture that is not whole is still delivered, as every picture written is, but the
        // rendering no longer counts as a success.
        const bool whole = IsWholeJpeg(m_folder.Picture(next));
        m_allWhole = m_folder.MovePicture(next, m_outputFolder) && whole && m_allWhole;
        m_delivered = next;
    }
}
