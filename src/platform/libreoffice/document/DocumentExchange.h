// SPDX-License-Identifier: AGPL-3.0-or-later
// Documents into a LibreOffice that can reach no file of the user's: it loads a copy of the
// source made in a folder of its profile. Links relative to the document then find nothing
// beside it either.
#pragma once

#include <string>

namespace platform::office {

class DocumentExchange {
public:
    // Makes the folder with one folder for documents going in, emptied of what a killed
    // LibreOffice left.
    explicit DocumentExchange(const std::string& folder);
    // Removes what went in.
    ~DocumentExchange();
    DocumentExchange(const DocumentExchange&) = delete;
    DocumentExchange& operator=(const DocumentExchange&) = delete;

    // A copy of the file, under its own name, for LibreOffice to load; empty when the file is not
    // a regular file or cannot be copied.
    std::string Import(const std::string& path);

private:
    // The file's name in the folder, or in a new folder within it when that name is taken.
    std::string PlaceFor(const std::string& folder, const std::string& path);

    std::string m_incoming;
    int m_places = 0;
};

} // namespace platform::office
