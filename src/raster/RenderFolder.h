// SPDX-License-Identifier: AGPL-3.0-or-later
// A private folder that Ghostscript renders into, so that it writes only where nobody else can.
#pragma once

#include "platform/kernel/InUseMark.h"

#include <memory>
#include <string>

// The name of the picture of page `page`: "_" and at least three digits, then ".jpg".
std::wstring PictureName(int page);

// A new folder in the user's own temporary folder, removed with what is left in it when the
// object ends. Each picture is moved from it into the output folder as soon as Ghostscript has
// finished it: a move replaces whatever is at a picture's name there, a link included, and never
// writes through it.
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
    // Whether the picture of page `page` is in the folder.
    bool Holds(int page) const;
    // The picture of page `page`, as it lies in the folder.
    std::wstring Picture(int page) const { return m_path + PictureName(page); }
    // Moves the picture of page `page` to the output folder; true when it arrived.
    bool MovePicture(int page, const std::wstring& outputFolder);
    // Removes what lies at page `page`'s name.
    void Discard(int page);

private:
    std::unique_ptr<platform::InUseMark> m_inUse;
    std::wstring m_path;
    std::wstring m_alias;
    int m_lastPage = 0;
};
