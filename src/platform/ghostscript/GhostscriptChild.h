// SPDX-License-Identifier: AGPL-3.0-or-later
// Ghostscript run in a child copy of the process, so that it can be stopped.
//
// Debian's Ghostscript never calls the polling callback of its API, and a thread cannot be
// stopped in the middle of the library: a document built to keep it busy for hours would hold
// the program as long. A child process that renders can be killed at the time limit, leaving
// the program as it was; a crash of the library ends the child, not the program.
#pragma once

#include "platform/ghostscript/request/GhostscriptStdio.h"
#include "platform/ghostscript/request/RenderLimits.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::ghostscript {

// Runs `work` in a child process made by fork, with Ghostscript's environment isolated and its
// scratch files in a private folder (marked in use, and removed afterwards). `work` gets the
// callbacks to give Ghostscript there and the scratch folder; what the callbacks receive reaches
// `stdio` here, as it is written, on the calling thread. Returns what `work` returned, or a fatal
// Ghostscript error when the child did not finish: killed once a time limit passed, crashed, or
// not made; a limitcheck when the pictures in `outputFolder` took the run past its bytes (the
// picture that did is removed), or the file system of `outputFolder` or of the scratch folder to
// its reserve (DiskReserve.h). No file the child writes may pass those bytes, or that reserve,
// either, and its data may grow by `limits.memory` at most (RLIMIT_DATA). The child
// keeps `inherited` open (the documents held for it) and nothing else of the program's. Names in
// `outputFolder` that `scratchNames` accepts are the work's own, not pictures: not counted, and
// removed once the child has ended.
using ScratchNames = std::function<bool(const std::string& name)>;
int RunGhostscriptInChild(
    const std::function<int(const GhostscriptStdio& childStdio, const std::string& scratch)>& work,
    const GhostscriptStdio& stdio, const RenderLimits& limits, const std::string& outputFolder,
    const std::vector<int>& inherited, const ScratchNames& scratchNames);

} // namespace platform::ghostscript
