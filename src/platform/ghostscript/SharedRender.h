// SPDX-License-Identifier: AGPL-3.0-or-later
// One PDF rendered by several Ghostscript instances at once, each drawing its own share of the
// pages, so that a long document uses every core it is given.
#pragma once

#include "platform/ghostscript/GhostscriptStdio.h"
#include "platform/ghostscript/RenderLimits.h"

#include <string>
#include <vector>

namespace platform::ghostscript {

// The calls of Ghostscript's library that a shared rendering makes.
struct InstanceCalls {
    int (*setStdio)(void* instance, int (*input)(void*, char*, int),
                    int (*output)(void*, const char*, int), int (*error)(void*, const char*, int),
                    void* handle) = nullptr;
    int (*initWithArgs)(void* instance, int argc, char** argv) = nullptr;
    int (*runString)(void* instance, const char* text, int userErrors, int* exitCode) = nullptr;
    int (*runFile)(void* instance, const char* file, int userErrors, int* exitCode) = nullptr;
    int (*exit)(void* instance) = nullptr;
};

// Runs `instance` over `arguments` (options, then one document last) as Ghostscript would, in
// the calling process (the child that renders): what it writes goes to `stdio`, the pictures
// to the folder of the output file pattern, `outputFolder`, under the names one instance gives
// them, and its page reports come in page order ("Processing pages 1 through N.", then "Page 1"
// on), each page's only once its earlier picture is in place. `instance` is not yet started:
// a copy of the process starts it at once while the pages are counted (CountPdfPages); where
// they are worth it (SharePages), one more copy starts an instance of its own per share, each
// drawing its share into the same folder under names of its own that are moved to the
// pictures' names as each is finished. Where Ghostscript counts other pages than the shares were
// made of, `instance` itself runs the document as given. Every instance keeps the limits: a page
// past `limits.page` or pictures past `limits.runBytes` stop all. Returns Ghostscript's code,
// the first failing share's where one failed.
int RenderInShares(void* instance, const InstanceCalls& calls,
                   const std::vector<std::string>& arguments, const std::string& outputFolder,
                   const GhostscriptStdio& stdio, const RenderLimits& limits, unsigned instances);

// Names a shared rendering gives its pictures before they are moved: removed by whoever cleans
// a render folder after a rendering that was stopped.
bool IsSharePictureName(const std::string& name);

} // namespace platform::ghostscript
