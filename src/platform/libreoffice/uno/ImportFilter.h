// SPDX-License-Identifier: AGPL-3.0-or-later
// Which of LibreOffice's import filters reads a document as the real application would.
#pragma once

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <optional>
#include <string>

namespace platform::office {

// An import filter by name, with its options (empty for none).
struct ImportChoice {
    std::u16string filter;
    std::u16string options;
};

// The import to load a document with in place of what LibreOffice's detection chose, for the
// file at `path`; none to keep the detected one. So that all the text the application shows is
// there:
// - Detection gives HTML to Writer/Web, whose import drops text it does not take for the page's
//   body (a lone paragraph, a first heading); Word shows all of it, as Writer's own import does.
// - Calc's text import splits cells at commas alone and reads every file as 8-bit text; Excel's
//   text files are split at tabs (CSV at commas), and its Unicode text is UTF-16 with a
//   byte-order mark.
std::optional<ImportChoice> PreferredImport(const std::u16string& detected,
                                            const std::string& path);

// The load properties with the import named.
css::uno::Sequence<css::beans::PropertyValue>
WithImport(const css::uno::Sequence<css::beans::PropertyValue>& loading,
           const ImportChoice& import);

} // namespace platform::office
