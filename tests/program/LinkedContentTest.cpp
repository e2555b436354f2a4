// SPDX-License-Identifier: AGPL-3.0-or-later
// Documents that link pictures to a local file or to a web server are converted without the
// linked content being read or fetched; their embedded pictures are drawn as ever.
#include "LinkedPictures.h"
#include "LocalWebServer.h"
#include "PathText.h"
#include "ZipText.h"
#include "platform/libreoffice/OfficeProgram.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// The address that the fixtures link their second picture to.
constexpr const char* kFixtureLink = "http://link.invalid/picture.png";

// A red square, linked; the fixtures embed a blue one.
std::string RedPicture() {
    return ReadFile((fs::path(PAGECAST_FIXTURES) / "red.png").string());
}

// How many pictures the PDF draws.
int PicturesIn(const fs::path& pdf) {
    const ProgramRun list = RunProgram({"/usr/bin/pdfimages", "-list", pdf.string()});
    EXPECT_EQ(list.exitCode, 0) << list.standardError;
    const auto lines = std::count(list.standardOutput.begin(), list.standardOutput.end(), '\n');
    return static_cast<int>(lines) - 2; // a heading and a rule come first
}

struct LinkingDocument {
    const char* fixture;
    const char* savedAs; // the name that gives it to one of the applications
};

void PrintTo(const LinkingDocument& document, std::ostream* os) {
    *os << document.savedAs;
}

// Each document is converted confined, and as on a kernel without Landlock and user namespaces,
// where only what Pagecast does to the document and to LibreOffice's own calls holds.
class LinkedContentTest : public OfficeProgramTest,
                          public ::testing::WithParamInterface<std::tuple<LinkingDocument, bool>> {
};

TEST_P(LinkedContentTest, IsNeitherReadNorFetchedAndEmbeddedPicturesStillShow) {
    const auto& [document, confined] = GetParam();
    const fs::path picture = dir.path() / "secret.png";
    WriteFile(picture.string(), RedPicture());
    LocalWebServer server(RedPicture());

    const std::pair<const char*, std::string> links[] = {
        {"a local file", FileUrl(picture)},
        {"a web server", server.Url() + "picture.png"},
    };
    for (const auto& [what, link] : links) {
        SCOPED_TRACE(what);
        const fs::path source = dir.path() / document.savedAs;
        ASSERT_TRUE(CopyPackageReplacing((fs::path(PAGECAST_FIXTURES) / document.fixture).string(),
                                         source.string(), kFixtureLink, link));
        std::vector<std::string> command = Command(source);
        if (!confined)
            command.insert(command.begin(), WITHOUT_CONFINEMENT);
        const ProgramRun run = Run(command, Environment());
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        const fs::path pdf = out() / (source.stem().string() + ".pdf");
        EXPECT_EQ(PicturesIn(pdf), 1) << "only the embedded picture is drawn";
    }
    EXPECT_TRUE(server.Requests().empty()) << server.Requests().front();
}

INSTANTIATE_TEST_SUITE_P(
    EveryFamily, LinkedContentTest,
    ::testing::Combine(::testing::Values(LinkingDocument{"linked.docx", "linked.docx"},
                                         LinkingDocument{"linked.odt", "linked-odt.doc"},
                                         LinkingDocument{"linked.xlsx", "linked.xlsx"},
                                         LinkingDocument{"linked.ods", "linked-ods.xls"},
                                         LinkingDocument{"linked.pptx", "linked.pptx"},
                                         LinkingDocument{"linked.odp", "linked-odp.ppt"}),
                       ::testing::Bool()),
    [](const auto& instance) {
        std::string name = std::get<0>(instance.param).savedAs;
        std::replace(name.begin(), name.end(), '.', '_');
        std::replace(name.begin(), name.end(), '-', '_');
        return name + (std::get<1>(instance.param) ? "_Confined" : "_Unconfined");
    });

// An HTML document whose body's background is a picture of LibreOffice's own installation, which
// it may read however it is confined, and whose inlined picture is an SVG that links to the same
// picture and to a web server, beside a picture inlined in it. Only that one is drawn.
class InlinedPictureTest : public OfficeProgramTest {};

// The width and height a PNG file's header gives.
std::pair<int, int> PngSize(const std::string& png) {
    const auto at = [&png](std::size_t i) {
        return static_cast<int>(static_cast<unsigned char>(png.at(i)));
    };
    return {at(18) << 8 | at(19), at(22) << 8 | at(23)};
}

TEST_F(InlinedPictureTest, HtmlDrawsNothingItOrItsSvgLinksTo) {
    const std::string installed = "/usr/lib/libreoffice/program/intro.png";
    ASSERT_TRUE(fs::exists(installed));
    const auto [width, height] = PngSize(ReadFile(installed));
    LocalWebServer server(SolidBmp(13, 3, 0xFF0000));
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100">)"
        R"(<image width="100" height="100" xlink:href=")" +
        FileUrl(installed) + R"("/><image width="100" height="100" href=")" + server.Url() +
        R"(picture.bmp"/><image width="50" height="50" href="data:image/bmp;base64,)" +
        Base64(SolidBmp(7, 5, 0x0000FF)) + R"("/></svg>)";
    const fs::path source = dir.path() / "inlined.doc";
    WriteFile(source.string(), "<html><body background=\"" + FileUrl(installed) +
                                   "\"><p>Inlined</p><img src=\"data:image/svg+xml;base64," +
                                   Base64(svg) + "\" width=\"100\" height=\"100\"></body></html>");
    const ProgramRun run = Run(Command(source), Environment());
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    const fs::path pdf = out() / "inlined.pdf";
    EXPECT_TRUE(DrawsPictureOfSize(pdf, 7, 5)) << "the inlined picture is drawn";
    EXPECT_FALSE(DrawsPictureOfSize(pdf, width, height)) << "the installed picture is drawn";
    EXPECT_EQ(PicturesIn(pdf), 1) << "nothing linked is drawn";
    EXPECT_TRUE(server.Requests().empty()) << server.Requests().front();
}

} // namespace
