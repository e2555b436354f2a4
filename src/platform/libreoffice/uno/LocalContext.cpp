// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/uno/LocalContext.h"

#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

namespace platform::office {

com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> LocalContext() {
    using Context = com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>;
    // The first call runs the initialiser, and calls from other threads meanwhile wait for it. The
    // static is a plain pointer, so no destructor runs at exit.
    static auto* context = [] {
        // Set before the bootstrap call below, which reads it to find its services.
        rtl::Bootstrap::set(rtl::OUString("URE_BOOTSTRAP"),
                            rtl::OUString("vnd.sun.star.pathname:" PAGECAST_LIBREOFFICE_PROGRAM_DIR
                                          "/fundamentalrc"));
        return new Context(cppu::defaultBootstrap_InitialComponentContext());
    }();
    return *context;
}

} // namespace platform::office
