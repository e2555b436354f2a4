// SPDX-License-Identifier: AGPL-3.0-or-later
// The least that a process converting one document through a running LibreOffice does: its own
// UNO environment, a connection to LibreOffice's pipe, the desktop, and one call.
// bench/uno-client.sh runs it many times against one LibreOffice, so that the cost of a process
// per document can be read apart from LibreOffice's own work on the document.
// Usage: bench_uno_client PIPE_NAME
#include "platform/libreoffice/uno/LocalContext.h"

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace css = com::sun::star;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PIPE_NAME\n", argv[0]);
        return 2;
    }
    try {
        const std::string url =
            "uno:pipe,name=" + std::string(argv[1]) + ";urp;StarOffice.ComponentContext";
        const auto resolver = css::bridge::UnoUrlResolver::create(platform::office::LocalContext());
        const css::uno::Reference<css::uno::XComponentContext> remote(
            resolver->resolve(rtl::OUString::createFromAscii(url.c_str())),
            css::uno::UNO_QUERY_THROW);
        const auto desktop = css::frame::Desktop::create(remote);
        const bool loaded = desktop->getComponents()->createEnumeration()->hasMoreElements();
        // Ends at once: tearing the bridge down is not part of what is measured.
        ::_exit(loaded ? 1 : 0);
    } catch (const css::uno::Exception& error) {
        std::fprintf(stderr, "%s\n",
                     rtl::OUStringToOString(error.Message, RTL_TEXTENCODING_UTF8).getStr());
        return 2;
    }
}
