// SPDX-License-Identifier: AGPL-3.0-or-later
// The shared rendering driven against a stand-in for Ghostscript's calls: pages reported in
// page order with what was said on each, every picture in place before the next page is
// reported, and nothing past a page without a picture or a failed instance.
#include "platform/ghostscript/shares/SharedRender.h"

#include "Jpeg.h"
#include "PathText.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ghostscript/gserrors.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using platform::ghostscript::CoreIdleness;
using platform::ghostscript::GhostscriptEntryPoints;
using platform::ghostscript::GhostscriptStdio;
using platform::ghostscript::ReadGhostscriptRequest;
using platform::ghostscript::RenderInShares;
using platform::ghostscript::RenderLimits;

namespace {

// How the stand-in draws: the pages it counts, and those it cannot draw, fails on or takes its
// time over. Each child process that runs an instance has its own copy of it.
struct FakeDocument {
    int pages = 12;
    std::set<int> undrawable; // an empty file, Ghostscript's words, and on
    int failing = 0;          // an error that ends the instance
    int slow = 0;             // drawn a while, so that later pages come first
};

struct FakeInstance {
    FakeDocument document;
    GhostscriptStdio stdio;
    std::string pattern;
    int written = 0;

    void Say(const std::string& text) const {
        stdio.output(stdio.handle, text.data(), static_cast<int>(text.size()));
    }
    std::string Name(int number) const {
        char name[4096];
        std::snprintf(name, sizeof(name), pattern.c_str(), number);
        return name;
    }
    // As Ghostscript numbers its pictures: by the pages written.
    int Draw(int page) {
        Say("Page " + std::to_string(page) + "\n");
        if (page == document.slow)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Say("drawing " + std::to_string(page) + "\n");
        if (page == document.failing) {
            Say("Unrecoverable error on " + std::to_string(page) + "\n");
            return gs_error_limitcheck;
        }
        if (document.undrawable.contains(page)) {
            WriteFile(Name(written + 1), "");
            Say("Could not draw this page at all\n");
            return 0;
        }
        WriteFile(Name(++written), "picture of page " + std::to_string(page));
        return 0;
    }
};

int FakeSetStdio(void* instance, int (*input)(void*, char*, int),
                 int (*output)(void*, const char*, int), int (*error)(void*, const char*, int),
                 void* handle) {
    static_cast<FakeInstance*>(instance)->stdio = {input, output, error, handle};
    return 0;
}

// With the document among the arguments, the whole of it, as one instance runs it.
int FakeInitWithArgs(void* instance, int argc, char** argv) {
    auto& fake = *static_cast<FakeInstance*>(instance);
    bool document = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("-sOutputFile="))
            fake.pattern = argument.substr(13);
        document = document || (argument[0] != '-' && argument.ends_with(".pdf"));
    }
    if (!document)
        return 0;
    fake.Say("Processing pages 1 through " + std::to_string(fake.document.pages) + ".\n");
    for (int page = 1; page <= fake.document.pages; ++page) {
        if (const int code = fake.Draw(page); code != 0)
            return code;
    }
    return 0;
}

int FakeRunString(void* instance, const char* text, int, int*) {
    auto& fake = *static_cast<FakeInstance*>(instance);
    const std::string program = text;
    int page = 0;
    if (program.find("runpdfbegin") != std::string::npos) {
        fake.Say("opening\n");
        fake.Say("PagecastPageCount " + std::to_string(fake.document.pages) + " 0\n");
        return 0;
    }
    if (std::sscanf(text, "%d dup dopdfpages", &page) == 1)
        return fake.Draw(page);
    if (program == "runpdfend")
        fake.Say("the end\n");
    return 0;
}

int FakeExit(void*) {
    return 0;
}

constexpr GhostscriptEntryPoints kFakeCalls{.setStdio = &FakeSetStdio,
                                            .initWithArgs = &FakeInitWithArgs,
                                            .runString = &FakeRunString,
                                            .exit = &FakeExit};

// What the rendering said, and whether each page's report found the picture before it in place.
struct Heard {
    fs::path folder;
    std::string said;
    std::string line;
    std::vector<std::string> misplaced;
};

int HearOutput(void* handle, const char* text, int length) {
    auto& heard = *static_cast<Heard*>(handle);
    for (int i = 0; i < length; ++i) {
        heard.line += text[i];
        if (text[i] != '\n')
            continue;
        int page = 0;
        if (std::sscanf(heard.line.c_str(), "Page %d", &page) == 1 && page > 1 &&
            ReadFile((heard.folder / PagePictureName(page - 1)).string()) !=
                "picture of page " + std::to_string(page - 1))
            heard.misplaced.push_back(heard.line);
        heard.said += heard.line;
        heard.line.clear();
    }
    return length;
}

class SharedRenderTest : public ::testing::Test {
protected:
    // Renders a PDF whose page tree states `stated` pages with the stand-in drawing `fake`, in
    // `instances` instances; Ghostscript's code.
    int Render(const FakeDocument& fake, int stated, unsigned instances, Heard& heard) {
        const fs::path pdf = dir.path() / "document.pdf";
        WriteFile(pdf.string(), MakeTestPdf(stated, {72, 72}));
        heard.folder = dir.path() / "render";
        fs::remove_all(heard.folder);
        fs::create_directories(heard.folder);
        // As the program writes it: a "%" of the folder's path doubled, so that only the page's
        // number is formatted (the build's path may hold one).
        const std::string folder = PercentDoubled(heard.folder.string());
        const std::vector<std::string> arguments = {
            "pdf2img",       "-dNOPAUSE", "-dBATCH",
            "-sDEVICE=jpeg", "-r300",     "-sOutputFile=" + folder + "/_%03d.jpg",
            pdf.string()};
        RenderLimits limits;
        limits.pagePixels = 0;
        limits.instances = instances;
        FakeInstance instance{fake, {}, {}, 0};
        CoreIdleness idleness;
        const GhostscriptStdio stdio{nullptr, &HearOutput, &HearOutput, &heard};
        platform::ghostscript::RenderResources resources;
        resources.usableCores = instances;
        resources.idleness = &idleness;
        return RenderInShares(&instance, kFakeCalls, ReadGhostscriptRequest(arguments), stdio,
                              limits, resources);
    }
    std::vector<std::string> Pictures(const Heard& heard) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(heard.folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScopedTempDir dir;
};

// What one instance says of pages `first` to `last`, and at the end.
std::string SaidOf(int first, int last) {
    std::string said;
    for (int page = first; page <= last; ++page)
        said += "Page " + std::to_string(page) + "\ndrawing " + std::to_string(page) + "\n";
    return said;
}

TEST_F(SharedRenderTest, PagesAreSaidInOrderEachAfterThePictureBeforeIt) {
    struct Case {
        const char* what;
        FakeDocument fake;
        int stated;
    };
    const Case cases[] = {
        {"every page drawn", {12, {}, 0, 0}, 12},
        // Later pages are drawn first, and held back until the slow one is done.
        {"a slow page", {12, {}, 0, 2}, 12},
        // The page tree's count only decides how many instances start.
        {"a page tree that states more", {10, {}, 0, 0}, 14},
        {"a page tree that states fewer", {14, {}, 0, 0}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Heard heard;
        EXPECT_EQ(Render(c.fake, c.stated, 3, heard), 0);
        EXPECT_EQ(heard.said, "opening\nProcessing pages 1 through " +
                                  std::to_string(c.fake.pages) + ".\n" + SaidOf(1, c.fake.pages) +
                                  "the end\n");
        EXPECT_TRUE(heard.misplaced.empty()) << heard.misplaced.front();
        EXPECT_EQ(Pictures(heard), PictureNames(c.fake.pages));
    }
}

// After a page without a picture, or an instance that failed, nothing later is said or put in
// place, and nothing is left under the instances' own names.
TEST_F(SharedRenderTest, NothingComesAfterAPageWithoutAPicture) {
    struct Case {
        const char* what;
        FakeDocument fake;
        int lastSaid;
        int code;
    };
    const Case cases[] = {
        {"a page not drawn", {12, {5}, 0, 0}, 5, 0},
        {"the first page not drawn", {12, {1}, 0, 0}, 1, 0},
        {"the last page not drawn", {12, {12}, 0, 0}, 12, 0},
        {"an instance that fails", {12, {}, 7, 0}, 7, gs_error_limitcheck},
        // Drawn later than the pages after it, which wait for it and then go.
        {"a slow page that fails", {12, {}, 3, 3}, 3, gs_error_limitcheck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Heard heard;
        EXPECT_EQ(Render(c.fake, c.fake.pages, 3, heard), c.code);
        std::string failure =
            c.code != 0 ? "Unrecoverable error on " : "Could not draw this page at all\n";
        if (c.code != 0)
            failure += std::to_string(c.lastSaid) + "\n";
        EXPECT_EQ(heard.said,
                  "opening\nProcessing pages 1 through 12.\n" + SaidOf(1, c.lastSaid) + failure);
        EXPECT_TRUE(heard.misplaced.empty()) << heard.misplaced.front();
        EXPECT_EQ(Pictures(heard), PictureNames(c.lastSaid - 1));
    }
}

} // namespace
