// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/uno/ProfileLockdown.h"

#include "platform/libreoffice/uno/ConfigurationNode.h"

#include <com/sun/star/configuration/theDefaultProvider.hpp>

namespace platform::office {
namespace {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;

struct Setting {
    const char* node;
    const char* name;
    Any value;
};

// A linked graphic is only loaded for a document from a trusted location, and no location is
// trusted in our profiles: pictures linked to files or to the web stay undrawn, whatever the
// format they come in. Links of sections, OLE objects and external cells are never updated;
// documents are loaded with their links not updated as well, so that both hold.
const Setting kSettings[] = {
    {"/org.openoffice.Office.Common/Security/Scripting", "BlockUntrustedRefererLinks", Any(true)},
    {"/org.openoffice.Office.Common/Security/Scripting", "DisableMacrosExecution", Any(true)},
    {"/org.openoffice.Office.Writer/Content/Update", "Link", Any(sal_Int32(0))}, // never
    {"/org.openoffice.Office.Calc/Content/Update", "Link", Any(sal_Int32(1))},   // never
};

} // namespace

bool LockDownProfile(const Reference<css::uno::XComponentContext>& context) {
    try {
        auto provider = css::configuration::theDefaultProvider::get(context);
        for (const Setting& setting : kSettings) {
            const auto group = OpenForChanges(provider, setting.node);
            const rtl::OUString name = rtl::OUString::createFromAscii(setting.name);
            if (group->getByName(name) == setting.value)
                continue;
            group->replaceByName(name, setting.value);
            Commit(group);
        }
        return true;
    } catch (const css::uno::Exception&) {
        return false;
    }
}

bool ProfileStaysLockedDown(const Reference<css::uno::XComponentContext>& context) {
    try {
        auto provider = css::configuration::theDefaultProvider::get(context);
        for (const Setting& setting : kSettings) {
            const auto group = OpenForChanges(provider, setting.node);
            if (group->getByName(rtl::OUString::createFromAscii(setting.name)) != setting.value)
                return false;
        }
        return true;
    } catch (const css::uno::Exception&) {
        return false;
    }
}

} // namespace platform::office
