// SPDX-License-Identifier: AGPL-3.0-or-later
#include "raster/PictureDelivery.h"

#include "platform/kernel/DiskReserve.h"
#include "platform/kernel/FileApi.h"
#include "platform/kernel/Trace.h"
#include "raster/WholeJpeg.h"

#include <cstdint>
#include <utility>

namespace {

// Whether the output folder's file system takes the picture and still keeps its reserve
// (DiskReserve.h): other programs write there too. Where it cannot be asked, it is let through.
// A picture moved within one file system is counted as new: a picture too early, at most.
bool RoomFor(const std::wstring& picture, const std::wstring& outputFolder) {
    WIN32_FILE_ATTRIBUTE_DATA file{};
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    if (!GetFileAttributesExW(picture.c_str(), GetFileExInfoStandard, &file) ||
        !GetDiskFreeSpaceExW(outputFolder.c_str(), &available, &total, nullptr))
        return true;
    const std::uint64_t size =
        (static_cast<std::uint64_t>(file.nFileSizeHigh) << 32) | file.nFileSizeLow;
    return platform::RoomAboveReserve(total.QuadPart, available.QuadPart) >= size;
}

} // namespace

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
        if (!RoomFor(m_folder.Picture(m_next), m_outputFolder)) {
            OutputDebugStringW(L"pictures stopped: the output folder's file system would keep "
                               L"less than its reserve free");
            m_allWhole = false;
            m_stopped = true;
            break;
        }
        m_allWhole = m_folder.MovePicture(m_next, m_outputFolder) && m_allWhole;
        ++m_delivered;
    }
}
