// SPDX-License-Identifier: AGPL-3.0-or-later
// Links in a VML drawing that is not well-formed XML. Office writes VML with conditional markup
// (`<![if gte mso 9]>`) and unclosed `<br>` tags, which LibreOffice's VML import mends before it
// parses the part; no XML parser reads it as it stands, so it is searched as text.
#pragma once

#include <string_view>

namespace platform::office {

// Whether any attribute of the markup, read as loosely as the mending reads it (quoted or not,
// character references decoded), names a URL that leads out of the package; also true when the
// markup declares anything. Such a part cannot be rewritten faithfully and must be refused;
// otherwise it is left as it is.
bool VmlMayLeadOut(std::string_view markup);

} // namespace platform::office
