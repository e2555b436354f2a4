// SPDX-License-Identifier: AGPL-3.0-or-later
// Rendering in the test's own process, then through the built program on names, documents and
// folders that someone else controls.
#include "raster/ConvertPdfToJpeg.h"

#include "Jpeg.h"
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "TestAccount.h"
#include "TestPdf.h"
#include "office/OfficeExporters.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder whose path is longer than the longest argument Ghostscript accepts (2047 bytes).
std::string DeepFolder() {
    // Nine parts, 'a' to 'i', of a slash and 250 letters give 4 + 9 * 251 = 2263 bytes, past the
    // 2047. Each part stays under the 255 bytes that Linux file systems commonly allow for one
    // name, so the folder can still be created.
    std::string path = "deep";
    for (char c = 'a'; c < 'j'; ++c)
        path += "/" + std::string(250, c);
    return path;
}

// The pictures in a folder, which may hold other files too.
std::vector<std::string> Pictures(const fs::path& folder) {
    std::vector<std::string> names = FileNames(folder);
    // Pictures are told from other files by their leading underscore. remove_if keeps the order of
    // the names that stay, so the result can be compared with a list as a whole.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) { return name[0] != '_'; }),
                names.end());
    return names;
}

int WidthOf(const fs::path& picture) {
    return ReadJpegInfo(ReadFile(picture.string())).width;
}

// symlink_status looks at the entry itself and does not follow it, so a link whose target is
// missing counts as a link too.
bool IsLink(const fs::path& path) {
    return fs::is_symlink(fs::symlink_status(path));
}

// Runs the test from inside a folder, for paths that must be relative to show their effect.
class CurrentFolder {
public:
    // The initialiser reads the current folder before the body changes it; the other way round the
    // destructor would have nothing to go back to.
    explicit CurrentFolder(const fs::path& folder) : m_previous(fs::current_path()) {
        fs::current_path(folder);
    }
    // Runs at the end of the test body, before the fixture removes its temporary folder, so the
    // process is not left standing in a deleted folder.
    ~CurrentFolder() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

// Pagecast() runs the built program from inside the test's folder, with Ghostscript's library
// path pointing at a folder that holds a decoy of every source under the same name: the names,
// documents and folders that someone else controls are met where Ghostscript meets them.
class ConvertPdfToJpegTest : public ::testing::Test {
protected:
    ProgramRun Pagecast(const std::string& source, const std::string& folder,
                        const char* wantPdf = "0", const char* dpi = "10") {
        ProgramEnvironment environment;
        // The lib folder exists only in the test that writes decoys into it; elsewhere the
        // variable names a folder that is not there.
        environment.set = {{"GS_LIB", at("lib").string()}};
        environment.workingFolder = dir.path().string();
        return RunProgram({PAGECAST_EXE, source, folder, wantPdf, "1", dpi}, environment);
    }
    fs::path at(const std::string& name) const { return dir.path() / name; }
    // Parent folders are made first, so a name may hold slashes, as "lib/" plus a source or the
    // deep folder's path does.
    void Write(const std::string& name, const std::string& bytes) const {
        fs::create_directories(at(name).parent_path());
        WriteFile(at(name).string(), bytes);
    }

    ScopedTempDir dir;
};

TEST_F(ConvertPdfToJpegTest, EveryPageAtTheRequestedResolutionAndFullQuality) {
    // PDF points are 1/72 inch, so a page of 612 by 792 gives 612 x 792 pixels at 72 DPI and 1275
    // x 1650 at 150. Both divide evenly, and the sizes below can be compared exactly.
    WriteFile((dir.path() / "three.pdf").string(), MakeTestPdf(3, {612, 792}));
    for (const int dpi : {72, 150}) {
        ScopedTempDir out;
        ASSERT_EQ(ConvertPdfToJpeg(dir.file("three.pdf").c_str(), out.folder().c_str(), dpi), 0);
        ASSERT_EQ(FileNames(out.path()),
                  (std::vector<std::string>{"_001.jpg", "_002.jpg", "_003.jpg"}));
        for (const auto& name : FileNames(out.path())) {
            const JpegInfo jpeg = ReadJpegInfo(ReadFile((out.path() / name).string()));
            ASSERT_TRUE(jpeg.valid) << name;
            EXPECT_EQ(jpeg.width, 612 * dpi / 72);
            EXPECT_EQ(jpeg.height, 792 * dpi / 72);
            // all_of is true for an empty range, so a picture without quantisation values would
            // pass the next check if this one did not stop it.
            ASSERT_FALSE(jpeg.quantisation.empty());
            EXPECT_TRUE(std::all_of(jpeg.quantisation.begin(), jpeg.quantisation.end(), [](int q) {
                return q == 1;
            })) << "quality 100 quantises with ones";
        }
    }
}

// Three ways to fail: a PDF cut short, bytes that are no PDF, and a file that was never written.
// Each gets a new output folder, so an empty listing speaks for that input alone.
TEST_F(ConvertPdfToJpegTest, PdfThatCannotBeRenderedGivesTwo) {
    WriteFile((dir.path() / "cut.pdf").string(), MakeTruncatedPdf(3));
    WriteFile((dir.path() / "noise.pdf").string(), "this is no PDF at all\n\x01\x02\x03");
    for (const char* name : {"cut.pdf", "noise.pdf", "missing.pdf"}) {
        ScopedTempDir out;
        EXPECT_EQ(ConvertPdfToJpeg(dir.file(name).c_str(), out.folder().c_str(), 72),
                  kResultGhostscriptFailed)
            << name;
        EXPECT_TRUE(FileNames(out.path()).empty()) << name;
    }
}

// All three conversions share one folder. When cut.pdf fails, _001.jpg from good.pdf is still
// there, so the result cannot be drawn from the mere presence of a picture. The last call shows
// that a failure does not spoil the folder for the next conversion.
TEST_F(ConvertPdfToJpegTest, StalePictureFromAnEarlierRunDoesNotCountAsSuccess) {
    WriteFile((dir.path() / "good.pdf").string(), MakeTestPdf(1));
    WriteFile((dir.path() / "cut.pdf").string(), MakeTruncatedPdf(1));
    ASSERT_EQ(ConvertPdfToJpeg(dir.file("good.pdf").c_str(), dir.folder().c_str(), 10), 0);
    EXPECT_EQ(ConvertPdfToJpeg(dir.file("cut.pdf").c_str(), dir.folder().c_str(), 10),
              kResultGhostscriptFailed);
    EXPECT_EQ(ConvertPdfToJpeg(dir.file("good.pdf").c_str(), dir.folder().c_str(), 10), 0);
}

TEST_F(ConvertPdfToJpegTest, PathsWithNonAsciiCharactersAndPercentSigns) {
    // Ghostscript fills a %d in an output name with the page number. If the folder's own %d were
    // taken so, the pictures would be meant for folders such as "图片 1" and the listing below would
    // lack them.
    fs::create_directories(dir.path() / "Work 100%" / "图片 %d");
    WriteFile((dir.path() / "报告 %s 100%.pdf").string(), MakeTestPdf(2));
    const std::wstring out = dir.folder() + L"Work 100%/图片 %d/";
    EXPECT_EQ(ConvertPdfToJpeg(dir.file("报告 %s 100%.pdf").c_str(), out.c_str(), 10), 0);
    EXPECT_EQ(FileNames(dir.path() / "Work 100%" / "图片 %d"),
              (std::vector<std::string>{"_001.jpg", "_002.jpg"}));
}

TEST_F(ConvertPdfToJpegTest, PathsThatLookLikeOptionsOrCommandsAreOnlyPaths) {
    // The paths have to be relative: an absolute one starts with a slash, and the leading '-',
    // '@', '|' or '%' would no longer come first.
    CurrentFolder inside(dir.path());
    WriteFile("-sDEVICE=txtwrite.pdf", MakeTestPdf(1));
    WriteFile("@args.pdf", MakeTestPdf(1));
    fs::create_directories("pictures");
    fs::create_directories("|touch piped");
    fs::create_directories("%pipe%touch device");

    // Input paths that look like a switch or an argument file are rendered as files.
    for (const wchar_t* pdf : {L"-sDEVICE=txtwrite.pdf", L"@args.pdf"}) {
        EXPECT_EQ(ConvertPdfToJpeg(pdf, L"pictures/", 10), 0) << fs::path(pdf);
        EXPECT_EQ(FileNames("pictures"), (std::vector<std::string>{"_001.jpg"}));
        // Cleared so that the next input has to produce the picture itself.
        fs::remove("pictures/_001.jpg");
    }
    // Folders that look like a pipe or a device are folders, and the pictures land in them.
    for (const wchar_t* folder : {L"|touch piped/", L"%pipe%touch device/"}) {
        EXPECT_EQ(ConvertPdfToJpeg(L"@args.pdf", folder, 10), 0) << fs::path(folder);
        EXPECT_EQ(FileNames(fs::path(folder)), (std::vector<std::string>{"_001.jpg"}));
    }
    // In byte order, as the listing is compared element by element: '%' is 0x25, '-' 0x2D, '@'
    // 0x40, 'p' 0x70 and '|' 0x7C.
    const std::vector<std::string> expected = {"%pipe%touch device", "-sDEVICE=txtwrite.pdf",
                                               "@args.pdf", "pictures", "|touch piped"};
    EXPECT_EQ(FileNames("."), expected) << "no command ran: it would have made a file here";
}

TEST_F(ConvertPdfToJpegTest, FolderWithoutSeparatorIsJoinedAsGiven) {
    WriteFile((dir.path() / "one.pdf").string(), MakeTestPdf(1));
    fs::create_directories(dir.path() / "pictures");
    // The picture name is appended to the folder text with no separator added: ".../pictures" plus
    // "_001.jpg" is a file beside the folder, which stays empty. Callers who want the pictures
    // inside must end the folder with a slash.
    EXPECT_EQ(ConvertPdfToJpeg(dir.file("one.pdf").c_str(), dir.file("pictures").c_str(), 10), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "pictures_001.jpg"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "pictures"));
}

TEST_F(ConvertPdfToJpegTest, HostileNamesNameOnlyTheCallersFileAndFolder) {
    struct Case {
        std::string source;
        std::string folder;
    };
    const Case cases[] = {
        {"plain.pdf", "out"},
        {"%pipe%touch PIPED; cat plain.pdf #.pdf", "%pipe%touch PIPED #"},
        {"%stdin.pdf", "%stdout"},
        {"-sDEVICE=txtwrite.pdf", "-"},
        {"@args.pdf", "@out"},
        {"|touch PIPED.pdf", "|touch PIPED"},
        {"r\xff.pdf", "o\xe9"}, // Ghostscript would read r.pdf and write into o
        {DeepFolder() + "/deep.pdf", DeepFolder()},
    };
    // Page counts show which file was read. The wanted source has two pages, while r.pdf and the
    // decoys under lib have three, so a mix-up would leave three pictures instead of two.
    Write("r.pdf", MakeTestPdf(3));
    Write("o/_001.jpg", "not a picture of this conversion");
    for (const auto& c : cases) {
        Write(c.source, MakeTestPdf(2));
        Write("lib/" + c.source, MakeTestPdf(3));
        fs::create_directories(at(c.folder));
        // The relative form lets the special first character come first, the absolute one puts the
        // folder's path before it. Both runs write to the same folder, so the pictures of the one
        // before are removed first.
        for (const bool absolute : {false, true}) {
            for (const auto& picture : Pictures(at(c.folder)))
                fs::remove(at(c.folder) / picture);
            const ProgramRun run = absolute ? Pagecast(at(c.source).string(), at(c.folder).string())
                                            : Pagecast(c.source, c.folder);
            // The first 40 characters are enough to tell the cases apart and keep the deep path of
            // over 2000 bytes out of the messages.
            const std::string label = c.source.substr(0, 40) + (absolute ? " (absolute)" : "");
            EXPECT_EQ(run.exitCode, 0) << label << "\n" << run.standardError;
            // Folders named "%stdout" and "-" are among the cases: picture data sent to standard
            // output instead of a file would show up here.
            EXPECT_EQ(run.standardOutput, "") << label;
            EXPECT_EQ(run.standardError, "") << label;
            EXPECT_EQ(Pictures(at(c.folder)), PictureNames(2)) << label;
        }
    }
    // The commands inside the names would create PIPED in the working folder of the run, which is
    // the test's own folder.
    EXPECT_FALSE(fs::exists(at("PIPED"))) << "a command ran";
    EXPECT_EQ(ReadFile(at("o/_001.jpg").string()), "not a picture of this conversion");
}

// Goes through both steps, LibreOffice to PDF and Ghostscript to pictures, with the PDF kept in
// the output folder. r.pdf and o/_001.jpg are planted under the names that remain when the odd
// byte is dropped from a name, and must come out unchanged.
TEST_F(ConvertPdfToJpegTest, OfficeDocumentWithHostileNamesAndItsPdfWanted) {
    // The PDF written into the output folder is what Ghostscript reads. LibreOffice cannot carry
    // a name that is not UTF-8: the export fails and nothing is written.
    struct Case {
        std::string source;
        std::string folder;
        int result;
    };
    const Case cases[] = {
        {"report.docx", "%pipe%touch PIPED #", 0},
        {"report.docx", "|touch PIPED", 0},
        {"report.docx", DeepFolder(), 0},
        {"r\xff.docx", "out", kResultNotConverted}, // beside out/r.pdf
        {"report.docx", "o\xe9", 0},                // not into o/
    };
    const std::string report = ReadFile(std::string(PAGECAST_FIXTURES) + "/report.docx");
    Write("out/r.pdf", MakeTestPdf(1));
    Write("o/_001.jpg", "not a picture of this conversion");
    for (const auto& c : cases) {
        Write(c.source, report);
        fs::create_directories(at(c.folder));
        // Drops the five characters of ".docx": "report.docx" becomes "report", whose PDF is then
        // report.pdf.
        const std::string stem = c.source.substr(0, c.source.size() - 5);
        for (const bool absolute : {false, true}) {
            for (const auto& picture : Pictures(at(c.folder)))
                fs::remove(at(c.folder) / picture);
            // Pictures() passes over the PDF, so it is removed separately; one left by the
            // relative run would otherwise satisfy the check of the absolute run.
            fs::remove(at(c.folder) / (stem + ".pdf"));
            const ProgramRun run = absolute
                                       ? Pagecast(at(c.source).string(), at(c.folder).string(), "1")
                                       : Pagecast(c.source, c.folder, "1");
            const std::string label =
                c.source + " in " + c.folder.substr(0, 40) + (absolute ? " (absolute)" : "");
            EXPECT_EQ(run.exitCode, ExitStatusOf(c.result)) << label << "\n" << run.standardError;
            EXPECT_EQ(fs::is_regular_file(at(c.folder) / (stem + ".pdf")), c.result == 0) << label;
            // report.docx has three pages. A failed export must leave no pictures at all, since
            // Ghostscript has no PDF to read.
            EXPECT_EQ(Pictures(at(c.folder)), PictureNames(c.result == 0 ? 3 : 0)) << label;
        }
    }
    EXPECT_FALSE(fs::exists(at("PIPED"))) << "a command ran";
    EXPECT_EQ(FileNames(at("out")), std::vector<std::string>{"r.pdf"});
    // Compared byte for byte with a PDF made anew, which relies on MakeTestPdf giving the same
    // bytes for the same arguments.
    EXPECT_EQ(ReadFile(at("out/r.pdf").string()), MakeTestPdf(1));
    EXPECT_EQ(FileNames(at("o")), std::vector<std::string>{"_001.jpg"});
    EXPECT_EQ(ReadFile(at("o/_001.jpg").string()), "not a picture of this conversion");
}

TEST_F(ConvertPdfToJpegTest, ADamagedPageFailsAndThePicturesBeforeItStay) {
    // Pages of 300 points square first, so that the pictures show which conversion wrote them.
    Write("square.pdf", MakeTestPdf(10, {300, 300}));
    // Ten pages with the fifth damaged, of 612 points in width, over the ten squares of the first
    // run.
    Write("damaged.pdf", MakePdfWithDamagedPage(10, 5));
    fs::create_directories(at("out"));
    ASSERT_EQ(Pagecast("square.pdf", "out").exitCode, 0);

    const ProgramRun run = Pagecast("damaged.pdf", "out");
    EXPECT_EQ(run.exitCode, ExitStatusOf(kResultGhostscriptFailed));
    // All ten names exist from the first run, so the listing alone proves nothing about the
    // second; the widths below do.
    ASSERT_EQ(Pictures(at("out")), PictureNames(10));
    for (int page = 1; page <= 10; ++page) {
        const fs::path picture = at("out") / PictureNames(page).back();
        // 612 * 10 / 72 is 85 and 300 * 10 / 72 is 41.7, rounded to 42. Pages 1 to 4 are therefore
        // new, and from the damaged page 5 on the squares of the first run remain.
        EXPECT_EQ(WidthOf(picture), page < 5 ? 85 : 42) << page; // 612 or 300 points at 10 DPI
    }
    // Ghostscript's complaints reach standard error; its banner and progress do not.
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_NE(run.standardError.find("Error"), std::string::npos) << run.standardError;
    for (const char* progress : {"Copyright", "Processing pages", "Page 1\n", "Loading font"})
        EXPECT_EQ(run.standardError.find(progress), std::string::npos) << progress;
}

// The lowest resolution tried here: a page of 612 by 792 points is 8.5 by 11 pixels, and the half
// pixel is rounded up to a width of 9.
TEST_F(ConvertPdfToJpegTest, OneDotPerInchRenders) {
    Write("three.pdf", MakeTestPdf(3));
    fs::create_directories(at("out"));
    const ProgramRun run = Pagecast("three.pdf", "out", "0", "1");
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    ASSERT_EQ(Pictures(at("out")), PictureNames(3));
    const JpegInfo first = ReadJpegInfo(ReadFile((at("out") / "_001.jpg").string()));
    EXPECT_TRUE(first.valid);
    EXPECT_EQ(first.width, 9);
    EXPECT_EQ(first.height, 11);
}

// Three kinds of link wait at the output names. Writing through the first would change victim,
// writing in place through the hard link would change the data it shares with "hard victim", and
// writing through the third would create its missing target. Each name must end up as a picture of
// its own.
TEST_F(ConvertPdfToJpegTest, LinksAtOutputNamesAreReplacedNotWrittenThrough) {
    Write("three.pdf", MakeTestPdf(3));
    Write("victim", "precious");
    Write("hard victim", "precious too");
    fs::create_directories(at("out"));
    fs::create_symlink(at("victim"), at("out/_001.jpg"));
    fs::create_hard_link(at("hard victim"), at("out/_002.jpg"));
    fs::create_symlink(at("made through a link"), at("out/_003.jpg"));

    EXPECT_EQ(Pagecast("three.pdf", "out").exitCode, 0);
    EXPECT_EQ(ReadFile(at("victim").string()), "precious");
    EXPECT_EQ(ReadFile(at("hard victim").string()), "precious too");
    EXPECT_FALSE(fs::exists(at("made through a link")));
    for (const auto& picture : PictureNames(3)) {
        EXPECT_FALSE(IsLink(at("out") / picture)) << picture;
        EXPECT_TRUE(ReadJpegInfo(ReadFile((at("out") / picture).string())).valid) << picture;
    }
}

TEST_F(ConvertPdfToJpegTest, LinkAtTheOfficePdfIsReplacedNotWrittenThrough) {
    Write("report.docx", ReadFile(std::string(PAGECAST_FIXTURES) + "/report.docx"));
    Write("victim", "precious");
    fs::create_directories(at("out"));
    fs::create_symlink(at("victim"), at("out/report.pdf"));

    const ProgramRun run = Pagecast("report.docx", "out", "1");
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(ReadFile(at("victim").string()), "precious");
    // Needed beside the next check, because ReadFile follows links and would find a PDF through
    // one as well.
    EXPECT_FALSE(IsLink(at("out/report.pdf")));
    EXPECT_EQ(ReadFile(at("out/report.pdf").string()).substr(0, 5), "%PDF-");
}

// A file system of the test's own whose times have whole seconds (ext2 with 128-byte inodes,
// as FAT sticks and some network shares do), on a device other than the temporary folder's.
class CoarseTimeFolder {
public:
    // Makes and mounts the image in steps that may each fail, and reports through Mounted() and
    // why() instead of throwing, so that a test can skip. If mkfs.ext2 fails, the constructor
    // returns early and m_why keeps its initial text; after that step it holds what mount wrote to
    // standard error.
    explicit CoarseTimeFolder(const fs::path& work) : m_image(work / "ext2.img") {
        m_mountPoint = work / "mounted";
        fs::create_directories(m_mountPoint);
        // resize_file needs a file that exists, so WriteEmpty creates it and hands its path on. 16
        // << 20 is 16 MiB.
        fs::resize_file(WriteEmpty(m_image), 16 << 20);
        if (RunProgram({"/sbin/mkfs.ext2", "-q", "-F", "-I", "128", m_image.string()}).exitCode !=
            0)
            return;
        const ProgramRun run =
            RunProgram({"/bin/mount", "-o", "loop", m_image.string(), m_mountPoint.string()});
        m_mounted = run.exitCode == 0;
        m_why = run.standardError;
    }
    // Unmounts only what was mounted. The object must go before the temporary folder that holds
    // image and mount point; as a local of the test body it does, since the fixture's dir is
    // destroyed later.
    ~CoarseTimeFolder() {
        if (m_mounted)
            RunProgram({"/bin/umount", m_mountPoint.string()});
    }
    // A copy would unmount the same folder a second time in its destructor.
    CoarseTimeFolder(const CoarseTimeFolder&) = delete;
    CoarseTimeFolder& operator=(const CoarseTimeFolder&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& why() const { return m_why; }
    const fs::path& path() const { return m_mountPoint; }

private:
    static const fs::path& WriteEmpty(const fs::path& path) {
        WriteFile(path.string(), "");
        return path;
    }

    fs::path m_image;
    fs::path m_mountPoint;
    bool m_mounted = false;
    std::string m_why = "mkfs.ext2 failed";
};

TEST_F(ConvertPdfToJpegTest, RepeatedConversionOnACoarseTimeFileSystemSucceedsEveryTime) {
    if (::geteuid() != 0 || !fs::exists("/sbin/mkfs.ext2") || !fs::exists("/bin/mount"))
        GTEST_SKIP() << "making and mounting a file system needs root, mkfs.ext2 and mount";
    CoarseTimeFolder folder(dir.path());
    if (!folder.Mounted())
        GTEST_SKIP() << "cannot mount a file system here: " << folder.why();
    Write("one.pdf", MakeTestPdf(1));
    Write("victim", "precious");
    // Planted before the first run, so that the first picture has to replace a link on this file
    // system too.
    fs::create_symlink(at("victim"), folder.path() / "_001.jpg");

    // Until the first picture keeps its size and its time from one run to the next: the case
    // that once counted as nothing written.
    struct stat previous {};
    bool unchanged = false;
    // At most ten tries to get two runs within one second. Each run must succeed whether or not
    // that happens, and the loop ends as soon as it has.
    for (int run = 0; run < 10 && !unchanged; ++run) {
        const ProgramRun result = Pagecast("one.pdf", folder.path().string());
        ASSERT_EQ(result.exitCode, 0) << "run " << run << "\n" << result.standardError;
        struct stat now {};
        ASSERT_EQ(::stat((folder.path() / "_001.jpg").c_str(), &now), 0);
        // Run 0 has no predecessor, as previous is still all zeros. From run 1 on, the same PDF
        // gives the same size, and times of whole seconds are equal when both pictures were
        // written in the same second.
        unchanged = run > 0 && now.st_size == previous.st_size &&
                    now.st_mtim.tv_sec == previous.st_mtim.tv_sec &&
                    now.st_mtim.tv_nsec == previous.st_mtim.tv_nsec;
        previous = now;
    }
    EXPECT_EQ(ReadFile(at("victim").string()), "precious");
    EXPECT_FALSE(IsLink(folder.path() / "_001.jpg"));
    // Comes last, so that the checks above count even when the repeat was not met; the skip then
    // says that the special case went untested.
    if (!unchanged)
        GTEST_SKIP() << "every run took a second of its own: the repeat case was not met";
}

TEST_F(ConvertPdfToJpegTest, FromPageOneThousandOnTheNumberHasFourDigits) {
    // Pages of 72 by 72 points at 1 DPI come out as a single pixel each, which keeps a thousand
    // pictures cheap.
    WriteFile((dir.path() / "many.pdf").string(), MakeTestPdf(1001, {72, 72}));
    ScopedTempDir out;
    ASSERT_EQ(ConvertPdfToJpeg(dir.file("many.pdf").c_str(), out.folder().c_str(), 1), 0);
    const std::vector<std::string> names = FileNames(out.path());
    EXPECT_EQ(names.size(), 1001u);
    for (const char* name : {"_001.jpg", "_999.jpg", "_1000.jpg", "_1001.jpg"}) {
        // binary_search needs sorted names, which FileNames has to supply.
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), name)) << name;
        EXPECT_TRUE(ReadJpegInfo(ReadFile((out.path() / name).string())).valid) << name;
    }
    // Three digits are a minimum, not a width that grows with the document: page 999 stays
    // _999.jpg although the last page has four digits.
    EXPECT_FALSE(std::binary_search(names.begin(), names.end(), "_0999.jpg"));
}

TEST_F(ConvertPdfToJpegTest, PicturesPastTheNewLastPageStay) {
    // Overwritten page for page: a shorter document leaves the earlier one's later pages.
    Write("three.pdf", MakeTestPdf(3, {300, 300}));
    // These pages are 612 points wide and the earlier squares 300, so a picture's width tells
    // which of the two runs wrote it.
    Write("two.pdf", MakeTestPdf(2));
    fs::create_directories(at("out"));
    ASSERT_EQ(Pagecast("three.pdf", "out").exitCode, 0);
    ASSERT_EQ(Pagecast("two.pdf", "out").exitCode, 0);
    ASSERT_EQ(Pictures(at("out")), PictureNames(3));
    EXPECT_EQ(WidthOf(at("out") / "_002.jpg"), 85) << "612 points at 10 DPI: the new page";
    EXPECT_EQ(WidthOf(at("out") / "_003.jpg"), 42) << "300 points at 10 DPI: the old page";
}

// The built program run by an ordinary user: a local account of the test's own when the tests
// run as root, else the tests' own user. Its folders are handed to that user, and its temporary
// folder is one of its own.
class OrdinaryUserTest : public ConvertPdfToJpegTest {
protected:
    // Prepares everything the other user needs, and skips when that cannot be had; a skip here
    // keeps the test body from running. The folder gets mode 0755, as a different user must be
    // able to pass through it to the PDF and to tmp.
    void SetUp() override {
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec |
                                        fs::perms::others_exec | fs::perms::group_read |
                                        fs::perms::others_read);
        Write("three.pdf", MakeTestPdf(3));
        fs::create_directories(at("tmp"));
        if (::geteuid() == 0) {
            m_as = std::make_unique<RunAs>(Account::Ordinary, dir.path());
            if (!m_as->whyNot().empty())
                GTEST_SKIP() << m_as->whyNot();
        }
        GiveAway(at("tmp"));
        // The mode of the test's folder does not help if one further up is closed, so the PDF is
        // tried as that user before a conversion is blamed.
        if (AsUser({"/usr/bin/test", "-r", at("three.pdf").string()}).exitCode != 0)
            GTEST_SKIP() << "user " << uid() << " cannot reach " << dir.path()
                         << ": a folder above it is closed to others";
    }
    uid_t uid() const { return m_as != nullptr ? m_as->uid() : ::geteuid(); }
    // Does nothing when the tests run as their own user, who owns the folders already. A group of
    // -1 tells chown to leave the group as it is. The function returns void because ASSERT_EQ
    // needs that, and a failure returns from here alone, not from the caller.
    void GiveAway(const fs::path& path) const {
        if (m_as != nullptr) {
            ASSERT_EQ(::chown(path.c_str(), m_as->uid(), static_cast<gid_t>(-1)), 0) << path;
        }
    }
    // With an account of its own the command is wrapped by RunAs, otherwise it runs unchanged.
    // TMPDIR is set in both cases, so the temporary files land where
    // ExpectNothingLeftInTheTemporaryFolder looks.
    ProgramRun AsUser(std::vector<std::string> command) {
        if (m_as != nullptr)
            command = m_as->Command(command);
        return RunProgram(command, {{}, {{"TMPDIR", at("tmp").string()}}});
    }
    // Hides the base class's Pagecast in these tests: the source is fixed to three.pdf, no PDF is
    // wanted and the paths are absolute.
    ProgramRun Pagecast(const fs::path& outdir) {
        return AsUser({PAGECAST_EXE, at("three.pdf").string(), outdir.string(), "0", "1", "10"});
    }
    // Null unless the tests run as root, which uid(), GiveAway() and AsUser() take as the sign to
    // use the current user. As a member of the derived class it is destroyed before dir, whose
    // path it was given.
    std::unique_ptr<RunAs> m_as;
    // The user's temporary folder holds nothing of the run any more.
    void ExpectNothingLeftInTheTemporaryFolder() {
        // The program keeps its files under user-<uid> in TMPDIR. An empty Pagecast folder may
        // stay there; another name, or something inside that folder, fails the check.
        const fs::path own = at("tmp") / ("user-" + std::to_string(uid()));
        for (const auto& name : FileNames(own))
            EXPECT_TRUE(name == "Pagecast" && fs::is_empty(own / name)) << name << " was left";
    }
};

TEST_F(OrdinaryUserTest, AnOutputFolderThatCannotBeWrittenGivesTwo) {
    fs::create_directories(at("closed"));
    // Read and enter, but no write, for owner and others alike: the separate account meets the
    // bits for others, the tests' own user those of the owner. Root would write in spite of the
    // mode, hence the ordinary user.
    fs::permissions(at("closed"), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    const ProgramRun run = Pagecast(at("closed"));
    EXPECT_EQ(run.exitCode, ExitStatusOf(kResultGhostscriptFailed)) << run.standardError;
    EXPECT_TRUE(fs::is_empty(at("closed")));
    ExpectNothingLeftInTheTemporaryFolder();
}

TEST_F(OrdinaryUserTest, PicturesAreMovedToAnotherFileSystem) {
    // The pictures are rendered in the temporary folder, here in the build tree, and moved into
    // a folder on /dev/shm, a tmpfs: copied, as a rename cannot cross file systems.
    if (!fs::is_directory("/dev/shm"))
        GTEST_SKIP() << "no second file system at /dev/shm";
    ScopedTempDir other("/dev/shm");
    struct stat here {
    }, there{};
    ASSERT_EQ(::stat(at("tmp").c_str(), &here), 0);
    ASSERT_EQ(::stat(other.path().c_str(), &there), 0);
    // Equal device numbers mean one file system, where a rename would do and the copy would go
    // untested.
    if (here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is on the temporary folder's file system here";
    // Made by the tests' user, the folder has to be handed over before the other account can write
    // into it.
    GiveAway(other.path());

    const ProgramRun run = Pagecast(other.path());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    ASSERT_EQ(Pictures(other.path()), PictureNames(3));
    for (const auto& name : PictureNames(3)) {
        struct stat st {};
        // lstat describes the entry itself, so a link to a picture elsewhere would fail the check
        // for a regular file.
        ASSERT_EQ(::lstat((other.path() / name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        // The copy must belong to the user who ran the conversion, which shows that it was written
        // under that account.
        EXPECT_EQ(st.st_uid, uid()) << name;
        EXPECT_TRUE(ReadJpegInfo(ReadFile((other.path() / name).string())).valid) << name;
    }
    ExpectNothingLeftInTheTemporaryFolder();
}

} // namespace
