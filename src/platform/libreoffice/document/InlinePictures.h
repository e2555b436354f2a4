// SPDX-License-Identifier: AGPL-3.0-or-later
// Pictures in a document that is no package. Embedded ones (`data:` URLs in HTML and XML, base64
// text of XML elements such as WordML's binData and Flat ODF's binary-data, the hex of RTF
// pictures) are decoded as LibreOffice's import decodes them and lose their outward links
// (PictureLinks); linked ones lose their links. One that cannot be checked or cleaned refuses
// the document.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::office {

// One picture's text replaced: `length` bytes at `at`.
struct PictureEdit {
    std::size_t at;
    std::size_t length;
    std::string replacement;
};

// What a pass over a document found: the edits that clean it, or why it cannot be.
struct PictureScan {
    std::vector<PictureEdit> edits;
    std::string refusal; // empty unless the document must not be opened
};

// HTML, XML and text: every `data:` URL, found also where character references spell it, and
// every run of element text or CDATA that decodes from base64 to a picture.
PictureScan ScanMarkupPictures(std::string_view text);

// HTML, WordML and Flat ODF: every attribute that names something loaded or drawn and every
// style sheet's url(), where it leads out of the document (a scheme, an absolute path, a way up);
// a hyperlink's target stays. Each edit empties one.
PictureScan ScanMarkupLinks(std::string_view text);

// An XML document as an XML parser reads it: each element's own text whole (comments and CDATA
// sections do not split it), a binData element's with its descendants', and each attribute.
// Only finds; false with the reason when a picture in it leads out or the document declares
// entities. Markup that is no XML passes.
bool XmlPicturesStayIn(std::string_view text, std::string& why);

// RTF: the data of every `\pict` group, in hex or `\bin` bytes. Its fields are left to the walls
// below the document (see OfficeGuard).
PictureScan ScanRtfPictures(std::string_view text);

// The document, in memory, cleaned in place (`changed` says whether it was); false with the
// reason when it must be refused. Compound files (binary Office documents) are left as they are.
bool RemoveOutwardLinksFromPictures(std::string& document, bool& changed, std::string& why);

// The same for the file at the path, a private copy, rewritten where something was taken out;
// the reason for a refusal is traced.
bool RemoveOutwardLinksFromPicturesIn(const std::string& path);

} // namespace platform::office
