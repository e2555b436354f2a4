// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/uno/ConfigurationNode.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>

namespace platform::office {

namespace css = com::sun::star;

// Opens a configuration node through an update access service and writes its changes back in a
// separate step. Replacements made on the node stay pending until Commit is called on that same
// node.
css::uno::Reference<css::container::XNameReplace>
OpenForChanges(const css::uno::Reference<css::lang::XMultiServiceFactory>& provider,
               const char* path) {
    const css::uno::Any node(
        css::beans::NamedValue("nodepath", css::uno::Any(rtl::OUString::createFromAscii(path))));
    return css::uno::Reference<css::container::XNameReplace>(
        provider->createInstanceWithArguments(
            "com.sun.star.configuration.ConfigurationUpdateAccess",
            css::uno::Sequence<css::uno::Any>(&node, 1)),
        css::uno::UNO_QUERY_THROW);
}

void Commit(const css::uno::Reference<css::container::XNameReplace>& node) {
    // The batch interface belongs to the same object as the node; the query throws if the object
    // lacks it, so changes are not dropped silently.
    css::uno::Reference<css::util::XChangesBatch>(node, css::uno::UNO_QUERY_THROW)->commitChanges();
}

} // namespace platform::office
