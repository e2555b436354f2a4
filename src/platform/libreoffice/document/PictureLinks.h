// SPDX-License-Identifier: AGPL-3.0-or-later
// Links out of one picture embedded in a document. LibreOffice tells a picture's format by its
// bytes, whatever its name or media type says, and its SVG reader draws what an `<image>` links
// to: a file, or a picture inlined as data, which may be an SVG again.
#pragma once

#include "platform/libreoffice/document/XmlLinks.h"

#include <string>
#include <string_view>

namespace platform::office {

// Whether a reference inside an embedded picture leads out of it: anything but a fragment of
// the picture and inlined data that holds no such reference itself. An embedded picture has no
// folder of its own, so relative references lead out too.
bool LeadsOutOfPicture(std::string_view reference);

// Whether a reference in a package's part leads out of it: as LeadsOutOfPackage says, or as
// inlined data that holds a picture with a link out (an SVG part's `<image>` may inline another).
bool LeadsOutOfPackagedPart(std::string_view reference);

// Takes the outward links out of the picture's bytes (an SVG, compressed or not, and the pictures
// it inlines); other formats are left as they are. Removed: `picture` now holds an uncompressed
// SVG without them. Unreadable: it may be drawn as an SVG but cannot be checked.
XmlLinks RemoveOutwardLinksFromPicture(std::string& picture);

// The bytes of a `data:` URL as LibreOffice reads them: percent escapes decoded, then the rest
// after the first comma, decoded from base64 when the header says so. Characters that are not
// base64 are passed over, which finds at least what a stricter decoder finds.
std::string DataUrlContent(std::string_view url);

// Base64 without line breaks, as a `data:` URL or an XML element carries it.
std::string Base64(std::string_view bytes);
std::string FromBase64(std::string_view text);

} // namespace platform::office
