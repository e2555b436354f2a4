// SPDX-License-Identifier: AGPL-3.0-or-later
// The package check over documents named on the command line, each on a private copy: one line a
// document, "passed" or "refused", the seconds it took and its name. bench/package-check-corpus.sh
// and bench/package-check-hostile.sh run it.
#include "platform/libreoffice/document/PackageLinks.h"
#include "platform/libreoffice/process/OfficeSettings.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SCRATCH-FOLDER DOCUMENT...\n", argv[0]);
        return 64;
    }
    const fs::path scratch = argv[1];
    int refused = 0;
    for (int i = 2; i < argc; ++i) {
        const fs::path copy = scratch / fs::path(argv[i]).filename();
        std::error_code error;
        fs::copy_file(argv[i], copy, fs::copy_options::overwrite_existing, error);
        if (error) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.message().c_str());
            return 66;
        }
        const auto start = std::chrono::steady_clock::now();
        const bool passed = platform::office::RemoveOutwardLinksFromDocument(
            copy.string(), platform::office::PackageCheckTimeLimit());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%s %.3f %s\n", passed ? "passed" : "refused", took.count(), argv[i]);
        std::fflush(stdout);
        refused += passed ? 0 : 1;
        fs::remove(copy, error);
    }
    return refused == 0 ? 0 : 1;
}
