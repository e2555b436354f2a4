// SPDX-License-Identifier: AGPL-3.0-or-later
// Documents whose text depends on where they are, and hyperlinks of every scheme: Pagecast's PDF
// shows what LibreOffice's own converter (soffice --convert-to pdf) shows for the same file, in
// the same place, confined or not, with nothing of Pagecast's profile in it. A picture linked
// from outside stays out, as ever, and so does a hyperlink whose relationship a picture shares.
#include "platform/libreoffice/OfficeProgram.h"

#include "PdfLinks.h"

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace {

struct Shape {
    const char* document; // a fixture, made by make-path-fields.py (the .doc by LibreOffice, here)
    // How the document's own path is printed: as a path, or as a file URL, not encoded but for a
    // "%", which stays "%25".
    enum { Path, Url, None } shows;
    std::size_t links; // the hyperlinks LibreOffice's converter makes clickable
    // Links LibreOffice's converter keeps that Pagecast takes out: a picture names them too.
    std::vector<std::string> dropped = {};
    bool linksPicture = false; // which LibreOffice's converter draws, and Pagecast does not
};

void PrintTo(const Shape& shape, std::ostream* os) {
    *os << shape.document;
}

std::string TextOf(const fs::path& pdf) {
    const ProgramRun run = RunProgram({"/usr/bin/pdftotext", pdf.string(), "-"});
    EXPECT_EQ(run.exitCode, 0) << pdf;
    return run.standardOutput;
}

std::string PercentEscaped(const fs::path& path) {
    std::string escaped;
    for (const char c : path.string())
        escaped += c == '%' ? std::string("%25") : std::string(1, c);
    return escaped;
}

std::string WithoutBreaks(std::string text) {
    std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0 || c == '-'; });
    return text;
}

std::vector<std::string> Sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

// Both converters on a document of the fixtures, in a folder of the test's own.
class ConverterParity : public OfficeProgramTest {
protected:
    // The document in a folder of its own, beside the picture its links name. A Word 97 file is
    // the Word 2007 fixture saved as one by LibreOffice here: Word 97 links a picture by its
    // absolute path, which must be this folder's.
    fs::path Document(const std::string& name) {
        const fs::path folder = dir.path() / "shared docs";
        fs::create_directories(folder / "sub");
        fs::copy_file(fs::path(PAGECAST_FIXTURES) / "red.png", folder / "red.png");
        const fs::path document = folder / name;
        if (document.extension() != ".doc") {
            fs::copy_file(fs::path(PAGECAST_FIXTURES) / name, document);
            return document;
        }
        const fs::path saved = fs::path(document).replace_extension(".docx");
        fs::copy_file(fs::path(PAGECAST_FIXTURES) / saved.filename(), saved);
        const ProgramRun run = RunProgram(
            {"/usr/bin/soffice", "-env:UserInstallation=" + FileUrl(dir.path() / "soffice-profile"),
             "--headless", "--convert-to", "doc", "--outdir", folder.string(), saved.string()},
            Environment());
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        fs::remove(saved);
        return document;
    }

    // LibreOffice's own converter on a profile of its own, run in the folder given; its PDF.
    fs::path ConvertWithSoffice(const fs::path& document, const fs::path& workingFolder = {}) {
        const fs::path folder = dir.path() / "soffice";
        ProgramEnvironment environment = Environment();
        environment.workingFolder = workingFolder.string();
        const ProgramRun run = RunProgram(
            {"/usr/bin/soffice", "-env:UserInstallation=" + FileUrl(dir.path() / "soffice-profile"),
             "--headless", "--convert-to", "pdf", "--outdir", folder.string(), document.string()},
            environment);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        return folder / (document.stem().string() + ".pdf");
    }
};

class ConverterParityTest : public ConverterParity, public ::testing::WithParamInterface<Shape> {};

TEST_P(ConverterParityTest, ShowsWhatLibreOfficesConverterShows) {
    const Shape& shape = GetParam();
    const fs::path document = Document(shape.document);
    const fs::path expected = ConvertWithSoffice(document);
    const std::string expectedText = TextOf(expected);
    std::vector<std::string> expectedLinks = LinkTargetsOf(expected.string());
    ASSERT_EQ(expectedLinks.size(), shape.links);
    for (const std::string& link : shape.dropped) {
        const auto found = std::find(expectedLinks.begin(), expectedLinks.end(), link);
        ASSERT_NE(found, expectedLinks.end()) << link;
        expectedLinks.erase(found);
    }
    // What makes the case: the document's own place in its text.
    const std::string place = shape.shows == Shape::Path  ? document.string()
                              : shape.shows == Shape::Url ? "file://" + PercentEscaped(document)
                                                          : std::string();
    // Compared without blanks and hyphens: a long path wraps over lines at a hyphen or a space,
    // and pdftotext joins a line that ends in a hyphen to the next without it.
    EXPECT_NE(WithoutBreaks(expectedText).find(WithoutBreaks(place)), std::string::npos)
        << expectedText;
    EXPECT_EQ(PicturesIn(expected.string()) > 0, shape.linksPicture);

    for (const bool confined : {true, false}) {
        SCOPED_TRACE(confined ? "confined" : "without confinement");
        std::vector<std::string> command = Command(document);
        if (!confined)
            command.insert(command.begin(), WITHOUT_CONFINEMENT);
        const ProgramRun run = Run(command, Environment());
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        const fs::path pdf = out() / (document.stem().string() + ".pdf");
        const std::string text = TextOf(pdf);
        EXPECT_EQ(text, expectedText);
        EXPECT_EQ(Sorted(LinkTargetsOf(pdf.string())), Sorted(expectedLinks));
        EXPECT_EQ(PicturesIn(pdf.string()), 0) << "a linked picture was drawn";
        // Nothing of the profile, in the text or anywhere in the file.
        const std::string bytes = ReadFile(pdf.string());
        for (const std::string& profile :
             {profiles().string(), std::string(".cache/pagecast"), std::string("files/in/")}) {
            EXPECT_EQ(text.find(profile), std::string::npos) << profile;
            EXPECT_EQ(bytes.find(profile), std::string::npos) << profile;
        }
        fs::remove(pdf);
    }
}

// The path is the one the caller named, as LibreOffice's converter takes it: an absolute one as
// it is, a relative one against the current folder without its `.` and `..`, a symbolic link as
// the link.
TEST_F(ConverterParity, NamesTheDocumentAsTheCallerNamedIt) {
    const fs::path document = Document("path-field.docx");
    fs::create_symlink(document, dir.path() / "linked.docx");
    const std::vector<fs::path> names = {
        document.parent_path() / "sub" / ".." / document.filename(),
        fs::path("shared docs") / "sub" / ".." / "." / document.filename(),
        "linked.docx",
    };
    for (const fs::path& name : names) {
        SCOPED_TRACE(name);
        const std::string expected = TextOf(ConvertWithSoffice(name, dir.path()));
        EXPECT_NE(expected.find("Path: /"), std::string::npos) << expected;
        ProgramEnvironment environment = Environment();
        environment.workingFolder = dir.path().string();
        ASSERT_EQ(Run(Command(name), environment).exitCode, 0);
        EXPECT_EQ(TextOf(out() / (name.stem().string() + ".pdf")), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RealShapes, ConverterParityTest,
    ::testing::Values(
        // FILENAME \p in the body and in a path footer, FILENAME, hyperlinks of many schemes and
        // a picture linked from the target of one; a hyperlink that a picture shares goes.
        Shape{"path-field.docx", Shape::Path, 8, {"red.png"}, true},
        // The same saved by LibreOffice as Word 97: its links are fields, which stay.
        Shape{"path-field.doc", Shape::Path, 8, {}, true},
        // &Z&F in a header, CELL("filename"), a sheet's hyperlinks.
        Shape{"path-header.xlsx", Shape::Url, 6},
        // A slide's hyperlinks (a:hlinkClick), made by LibreOffice, the relative one mended.
        Shape{"hyperlinks.pptx", Shape::None, 5},
        // A Data Model part, binary after a byte-order mark.
        Shape{"data-model.xlsx", Shape::None, 0}),
    [](const ::testing::TestParamInfo<Shape>& shape) {
        std::string name = shape.param.document;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

} // namespace
