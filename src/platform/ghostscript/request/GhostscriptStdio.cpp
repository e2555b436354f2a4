// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/request/GhostscriptStdio.h"
#include "platform/kernel/WriteAll.h"

#include <cerrno>
#include <unistd.h>

namespace platform::ghostscript {
namespace {

// Builds callbacks whose handle is a PipeEnds: input is passed on to the caller's own callback, or
// gives 0, the end of input, where there is none, while output and error text goes to the two
// descriptors.
int PipeInput(void* handle, char* buffer, int length) {
    const GhostscriptStdio& caller = static_cast<PipeEnds*>(handle)->caller;
    return caller.input != nullptr ? caller.input(caller.handle, buffer, length) : 0;
}

int PipeOutput(void* handle, const char* text, int length) {
    return WriteAll(static_cast<PipeEnds*>(handle)->output, text, static_cast<std::size_t>(length))
               ? length
               : -1;
}

int PipeError(void* handle, const char* text, int length) {
    return WriteAll(static_cast<PipeEnds*>(handle)->error, text, static_cast<std::size_t>(length))
               ? length
               : -1;
}

} // namespace

// The result holds the address of `ends`, which must outlive every use of it.
GhostscriptStdio PipeStdio(PipeEnds& ends) {
    return {&PipeInput, &PipeOutput, &PipeError, &ends};
}

} // namespace platform::ghostscript
