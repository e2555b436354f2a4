// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/program/PdfOnly.h"

#include <mutex>
#include <set>

namespace platform::ghostscript {
namespace {

// Keeps a process-wide set of instance addresses behind one mutex, which the functions below add
// to, look up and erase; the pointers serve only as keys and are not dereferenced.
std::mutex g_mutex;
std::set<void*> g_pdfOnly;

} // namespace

void AcceptOnlyPdf(void* instance) {
    std::lock_guard lock(g_mutex);
    g_pdfOnly.insert(instance);
}

bool AcceptsOnlyPdf(void* instance) {
    std::lock_guard lock(g_mutex);
    return g_pdfOnly.contains(instance);
}

void ForgetAcceptOnlyPdf(void* instance) {
    std::lock_guard lock(g_mutex);
    g_pdfOnly.erase(instance);
}

} // namespace platform::ghostscript
