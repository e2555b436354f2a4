// A private folder that Ghostscript renders into, so that it writes only where nobody else can.
#pragma once

#include "platform/kernel/InUseMark.h"

#include <memory>
#include <string>

// A new folder in the user's own temporary folder, removed with what is left in it when the
// object ends. The pictures are moved from it into the output folder once Ghostscript is done:
// a move replaces whatever is at a picture's name there, a link included, and never writes
// through it.
class RenderFolder {
public:
    RenderFolder();
    ~RenderFolder();
    RenderFolder(const RenderFolder&) = delete;
    RenderFolder& operator=(const RenderFolder&) = delete;

    bool Created() const { return !m_path.empty(); }
    // The folder, ending in a separator.
    const std::wstring& path() const { return m_path; }

    // A link with a plain name in the folder that names `target`; empty when it cannot be made.
    std::wstring Alias(const std::wstring& target);
    // The number of pictures written, _001.jpg on without a gap.
    int Pictures();
    // Moves the first `count` pictures to the output folder; true when every one arrived.
    bool MovePictures(int count, const std::wstring& outputFolder);

private:
    std::unique_ptr<platform::InUseMark> m_inUse;
    std::wstring m_path;
    std::wstring m_alias;
    int m_pictures = 0;
};

// The name of the picture of page `page`: "_" and at least three digits, then ".jpg".
std::wstring PictureName(int page);
