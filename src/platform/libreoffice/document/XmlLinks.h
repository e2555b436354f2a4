// SPDX-License-Identifier: AGPL-3.0-or-later
// Links out of one XML part of a document package, taken out with a real XML parser.
#pragma once

#include <string>
#include <string_view>

namespace platform::office {

// Whether a reference found in a package leads out of it, as LibreOffice resolves one: a scheme
// before the first slash (file:, http:, vnd.sun.star.*, any), an absolute or network path, or a
// way up. Fragments and data inside the package stay in.
bool LeadsOutOfPackage(std::string_view reference);

enum class XmlLinks {
    None,       // nothing leads out: the part is left as it was
    Removed,    // the part was rewritten without its outward links
    Unreadable, // not well-formed XML: it cannot be checked
};

// Takes out of an XML part every link that LibreOffice would follow out of the package while it
// loads or draws the document, whatever the namespace prefixes are:
// - relationships of Office Open XML with an external or foreign target (hyperlinks to web and
//   mail addresses stay);
// - in OpenDocument, SVG and the rest, links of the XLink namespace and SVG's own `href`, and
//   attributes that name a picture, frame, applet or form image by URL (hyperlinks stay).
XmlLinks RemoveOutwardLinks(std::string& xml);

} // namespace platform::office
