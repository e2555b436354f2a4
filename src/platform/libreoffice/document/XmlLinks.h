// SPDX-License-Identifier: AGPL-3.0-or-later
// Links out of one XML part of a document package, taken out with a real XML parser that reads
// the part as a stream: memory stays bounded by the largest single piece of markup, whatever the
// size of the part.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace platform::office {

// Whether a reference found in a package leads out of it, as LibreOffice resolves one: a scheme
// before the first slash (file:, http:, vnd.sun.star.*, any), an absolute or network path, or a
// way up. Fragments and data inside the package stay in.
bool LeadsOutOfPackage(std::string_view reference);

enum class XmlLinks {
    None,       // nothing leads out: the part is left as it was
    Removed,    // the part was rewritten without its outward links and its DTD
    Malformed,  // not well-formed XML: no parser reads it whole
    Unreadable, // declaring what cannot be checked, or beyond the limits: not checked
};

// The bytes of a part, read from its start each time it is opened.
class XmlPart {
public:
    virtual ~XmlPart() = default;
    // Starts reading at the first byte again; false when the part cannot be read.
    virtual bool Open() = 0;
    // Up to `size` bytes into `buffer`: how many, 0 at the end, -1 when reading failed.
    virtual long Read(char* buffer, std::size_t size) = 0;
};

// Where a rewritten part goes, in pieces; false when it cannot be written.
using XmlOutput = std::function<bool(std::string_view bytes)>;

// Whether a reference in a URL attribute leads out: LeadsOutOfPackage for a package's parts, a
// stricter test for a picture embedded in a document, which has nothing of its own to refer to.
using LinkTest = std::function<bool(std::string_view reference)>;

// The ids of some relationships of a part of Office Open XML.
using RelationshipIds = std::set<std::string, std::less<>>;

// The ids of the hyperlink relationships in a list of relationships (a `.rels` part) that
// RemoveOutwardLinks would take out; none when the list is not read whole.
RelationshipIds OutwardHyperlinks(XmlPart& relationships);

// Those of `candidates` that the part the relationships belong to uses only as the target of
// hyperlink elements (w:hyperlink, a:hlinkClick, a:hlinkHover, a sheet's hyperlink), and in no
// other attribute of any element: the importers take a relationship by its id whatever its type,
// so one that a picture, an object or a frame names as well leads them out. None when the part
// is not read whole.
RelationshipIds ClickedOnly(XmlPart& part, const RelationshipIds& candidates);

// Takes out of an XML part every link that LibreOffice would follow out of the package while it
// loads or draws the document, whatever the namespace prefixes are:
// - relationships of Office Open XML with an external or foreign target (hyperlinks to web and
//   mail addresses stay, and those whose ids are in `clicked`, see ClickedOnly);
// - in OpenDocument, SVG and the rest, links of the XLink namespace and SVG's own `href`, and
//   attributes that name a picture, frame, applet or form image by URL (the hyperlinks and event
//   listeners of OpenDocument's text and drawings stay: only a click follows them).
// The part is read once to find them and, only when there are some or the part has a DTD, again
// to write it to `output` without them and without the DTD. Internal entities of plain text (no
// markup, no references) are expanded where they are referenced, within a budget; any other
// entity or an attribute's default ends the check where the declaration stands: its references
// would hide links, and nested ones are how a small part takes a parser's memory and time.
XmlLinks RemoveOutwardLinks(XmlPart& part, const XmlOutput& output,
                            const LinkTest& leadsOut = LeadsOutOfPackage,
                            const RelationshipIds& clicked = {});

// The same for a part in memory, rewritten in place.
XmlLinks RemoveOutwardLinks(std::string& xml, const LinkTest& leadsOut = LeadsOutOfPackage);

} // namespace platform::office
