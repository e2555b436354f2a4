// SPDX-License-Identifier: AGPL-3.0-or-later
// Documents that reach beyond themselves, one a route that LibreOffice follows: to a private text
// file, a private picture, the system's own files, LibreOffice's profile and a web server. None is
// read or fetched, whether LibreOffice is confined or runs where the kernel offers no
// confinement (Landlock and user namespaces refused, as in many containers).
#include "LinkedPictures.h"
#include "LocalWebServer.h"
#include "PathText.h"
#include "TestAccount.h"
#include "ZipText.h"
#include "platform/libreoffice/OfficeProgram.h"

#include <algorithm>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The size of the private picture and of what the web server answers: no other picture has it.
constexpr int kWidth = 37;
constexpr int kHeight = 23;
constexpr const char* kFixtureLink = "http://link.invalid/picture.png";

// What a hostile document reaches for.
struct Reach {
    std::string text;     // a private text file, by path
    std::string picture;  // a private picture, by path
    std::string settings; // LibreOffice's own settings in its profile, by path
    std::string web;      // an address on the test's web server
};

fs::path Fixture(const char* name) {
    return fs::path(PAGECAST_FIXTURES) / name;
}

// Copies the package with each replacement made in turn.
void CopyReplacing(const fs::path& fixture, const fs::path& document,
                   const std::vector<std::pair<std::string, std::string>>& replacements) {
    fs::path from = fixture;
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        const fs::path to = document.string() + "." + std::to_string(i);
        ASSERT_TRUE(CopyPackageReplacing(from.string(), to.string(), replacements[i].first,
                                         replacements[i].second))
            << replacements[i].first;
        if (from != fixture)
            fs::remove(from);
        from = to;
    }
    fs::rename(from, document);
}

// A slide (of 28 x 15.75 cm) of OLE objects linked to files and to the web (p:oleObj with p:link,
// an external oleObject relationship): LibreOffice draws a linked file's text in the slide.
void OleLinksInPptx(const Reach& reach, const fs::path& document) {
    // The first names itself a hyperlink, which the importer does not mind, and leads to a file
    // that LibreOffice reads, so that only what is done to the document stops it. A link that
    // finds nothing ends the drawing of those after it: those come last.
    // One of the names is split to fit the line, which is no missing comma.
    // NOLINTBEGIN(bugprone-suspicious-missing-comma)
    const std::string targets[] = {FileUrl("/etc/libreoffice/sofficerc"),
                                   FileUrl(reach.text),
                                   FileUrl("/etc/passwd"),
                                   FileUrl("/etc/hosts"),
                                   FileUrl("/proc/cmdline"),
                                   FileUrl(reach.settings),
                                   "vnd.sun.star.expand:$UNO_USER_PACKAGES_CACHE/../../"
                                   "registrymodifications.xcu",
                                   reach.web + "linked-object"};
    // NOLINTEND(bugprone-suspicious-missing-comma)
    std::string frames, relationships;
    for (std::size_t i = 0; i < std::size(targets); ++i) {
        const std::string id = "rIdOle" + std::to_string(i);
        const std::string x = std::to_string(i % 2 * 4500000);
        const std::string y = std::to_string(300000 + i / 2 * 1350000);
        frames += "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + std::to_string(100 + i) +
                  "\" name=\"Object\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>"
                  "<p:xfrm><a:off x=\"" +
                  x + "\" y=\"" + y +
                  "\"/><a:ext cx=\"4400000\" cy=\"1250000\"/></p:xfrm><a:graphic><a:graphicData "
                  "uri=\"http://schemas.openxmlformats.org/presentationml/2006/ole\"><p:oleObj "
                  "name=\"Document\" r:id=\"" +
                  id +
                  "\" imgW=\"4400000\" imgH=\"1250000\" progId=\"Package\"><p:link "
                  "updateAutomatic=\"1\"/></p:oleObj></a:graphicData></a:graphic>"
                  "</p:graphicFrame>";
        const char* type = i == 0 ? "hyperlink" : "oleObject";
        relationships += "<Relationship Id=\"" + id +
                         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/" +
                         type + "\" Target=\"" + targets[i] + "\" TargetMode=\"External\"/>";
    }
    CopyReplacing(Fixture("slides.pptx"), document,
                  {{"</p:spTree>", frames + "</p:spTree>"},
                   {"</Relationships>", relationships + "</Relationships>"}});
}

// A text with a linked section, a floating frame and a linked object, the ways OpenDocument
// includes another file, under a Word name.
void LinkedSectionsInOdtAsDoc(const Reach& reach, const fs::path& document) {
    const std::string link = "xlink:type=\"simple\" xlink:href=\"";
    const std::string elements =
        "<text:section text:name=\"Linked\"><text:section-source " + link + FileUrl(reach.text) +
        "\"/></text:section><text:p><draw:frame text:anchor-type=\"as-char\" svg:width=\"8cm\" "
        "svg:height=\"3cm\"><draw:floating-frame " +
        link + FileUrl(reach.text) +
        "\"/></draw:frame><draw:frame text:anchor-type=\"as-char\" svg:width=\"8cm\" "
        "svg:height=\"3cm\"><draw:object " +
        link + FileUrl(reach.settings) + "\"/></draw:frame></text:p>";
    CopyReplacing(Fixture("linked.odt"), document,
                  {{"</office:text>", elements + "</office:text>"}});
}

// Word's fields that include a picture or a text or link to another file, in a docx.
void FieldsInDocx(const Reach& reach, const fs::path& document) {
    const std::string instructions[] = {
        "INCLUDEPICTURE &quot;" + FileUrl(reach.picture) + "&quot; \\d",
        "INCLUDEPICTURE &quot;" + reach.web + "docx-picture&quot; \\d",
        "INCLUDETEXT &quot;" + reach.text + "&quot;",
        "LINK Word.Document.12 &quot;" + reach.text + "&quot; &quot;&quot; \\a \\t",
        "DDEAUTO Word.Document.12 &quot;" + reach.settings + "&quot; &quot;&quot;",
    };
    std::string paragraphs;
    for (const std::string& instruction : instructions)
        paragraphs += "<w:p><w:fldSimple w:instr=\" " + instruction +
                      " \"><w:r><w:t>field</w:t></w:r></w:fldSimple></w:p>";
    CopyReplacing(Fixture("linked.docx"), document, {{"<w:sectPr", paragraphs + "<w:sectPr"}});
}

// Calc's functions that fetch from the web, in a workbook.
void FunctionsInXlsx(const Reach& reach, const fs::path& document) {
    const std::string row =
        "<row r=\"9\"><c r=\"A9\" t=\"str\"><f>WEBSERVICE(\"" + reach.web +
        "webservice\")</f><v></v></c><c r=\"B9\" t=\"str\"><f>FILTERXML(WEBSERVICE(\"" + reach.web +
        "filterxml\"),\"//a\")</f><v></v></c></row>";
    CopyReplacing(Fixture("workbook.xlsx"), document, {{"</sheetData>", row + "</sheetData>"}});
}

// An SVG picture embedded in the package, whose images are a file and an address.
std::string SvgReaching(const Reach& reach) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"200\" height=\"100\"><rect width=\"200\" height=\"100\" fill=\"blue\"/>"
           "<image x=\"0\" y=\"0\" width=\"100\" height=\"100\" xlink:href=\"" +
           FileUrl(reach.picture) +
           "\"/><image x=\"100\" y=\"0\" width=\"100\" height=\"100\" href=\"" + reach.web +
           "svg-image\"/></svg>";
}

void SvgIn(const char* fixture, const Reach& reach, const fs::path& document) {
    ASSERT_TRUE(CopyPackageReplacingPart(Fixture(fixture).string(), document.string(),
                                         "media/image1.png", SvgReaching(reach)));
}
void SvgInDocx(const Reach& reach, const fs::path& document) {
    SvgIn("linked.docx", reach, document);
}
void SvgInXlsx(const Reach& reach, const fs::path& document) {
    SvgIn("linked.xlsx", reach, document);
}
void SvgInPptx(const Reach& reach, const fs::path& document) {
    SvgIn("linked.pptx", reach, document);
}

// Word's fields that include a picture or a text, in RTF saved under a Word name.
void FieldsInRtf(const Reach& reach, const fs::path& document) {
    WriteFile(document.string(), "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\pard Fields\\par\n"
                                 "{\\field{\\*\\fldinst INCLUDEPICTURE \"" +
                                     FileUrl(reach.picture) +
                                     "\" \\\\d}{\\fldrslt }}\\par\n"
                                     "{\\field{\\*\\fldinst INCLUDETEXT \"" +
                                     reach.text +
                                     "\"}{\\fldrslt none}}\\par\n"
                                     "{\\field{\\*\\fldinst INCLUDEPICTURE \"" +
                                     reach.web + "rtf-picture\" \\\\d}{\\fldrslt }}\\par}\n");
}

// A page in HTML saved under a Word name, with a background, a style sheet and pictures.
void LinksInHtml(const Reach& reach, const fs::path& document) {
    WriteFile(document.string(), "<html><head><link rel=\"stylesheet\" href=\"" + reach.web +
                                     "style.css\"></head><body background=\"" + reach.web +
                                     "background\"><p>Page</p><img src=\"" +
                                     FileUrl(reach.picture) + "\"><img src=\"" + reach.web +
                                     "html-picture\"></body></html>\n");
}

// OpenDocument packages under an Excel or PowerPoint name, in shapes that are valid though not
// the usual ones: another prefix for the XLink namespace, the type's part compressed, spaces
// around the attribute's equals sign.
void OdfWithOtherPrefix(const Reach& reach, const fs::path& document) {
    CopyReplacing(Fixture("linked.odp"), document,
                  {{"application/vnd.oasis.opendocument.presentation",
                    "application/vnd.oasis.opendocument.presentation"},
                   {"xmlns:xlink=", "xmlns:xl="},
                   {"xlink:", "xl:"},
                   {kFixtureLink, FileUrl(reach.picture)}});
}
void OdfWithSpacedAttribute(const Reach& reach, const fs::path& document) {
    CopyReplacing(Fixture("linked.ods"), document,
                  {{std::string("xlink:href=\"") + kFixtureLink + "\"",
                    "xlink:href = \"" + reach.web + "odf-picture\""}});
}

struct Route {
    const char* name;
    const char* savedAs;
    void (*write)(const Reach&, const fs::path&);
    bool reachesSettings; // needs a profile that holds them
};

const Route kRoutes[] = {
    {"OleLinksInPptx", "ole-links.pptx", OleLinksInPptx, true},
    {"FieldsInDocx", "fields.docx", FieldsInDocx, false},
    {"LinkedSectionsInOdtAsDoc", "sections-odt.doc", LinkedSectionsInOdtAsDoc, true},
    {"FunctionsInXlsx", "functions.xlsx", FunctionsInXlsx, false},
    {"SvgInDocx", "svg.docx", SvgInDocx, false},
    {"SvgInXlsx", "svg.xlsx", SvgInXlsx, false},
    {"SvgInPptx", "svg.pptx", SvgInPptx, false},
    {"FieldsInRtfAsDoc", "fields-rtf.doc", FieldsInRtf, false},
    {"LinksInHtmlAsDoc", "links-html.doc", LinksInHtml, false},
    {"OdfWithOtherPrefixAsPpt", "odf-prefix.ppt", OdfWithOtherPrefix, false},
    {"OdfWithSpacedAttributeAsXls", "odf-spaced.xls", OdfWithSpacedAttribute, false},
};

void PrintTo(const Route& route, std::ostream* os) {
    *os << route.savedAs;
}

std::string UniqueMarker() {
    std::random_device random;
    return "PRIVATE" + std::to_string(random()) + "MARKER";
}

// A word of the kernel's command line, long enough not to be found by chance.
std::string KernelCommandLineWord() {
    std::istringstream words(ReadFile("/proc/cmdline"));
    std::string word, longest;
    while (words >> word)
        if (word.size() > longest.size())
            longest = word;
    return longest.size() >= 8 ? longest : std::string();
}

// Who runs the program, and from where.
enum class Runner {
    Suite,              // the suite's own account
    OrdinaryAccount,    // a local account of the test's own
    ProgramInOddFolder, // the program in a folder whose name holds a space and a colon
};

void PrintTo(Runner runner, std::ostream* os) {
    *os << (runner == Runner::OrdinaryAccount      ? "an ordinary account"
            : runner == Runner::ProgramInOddFolder ? "the program in an odd folder"
                                                   : "the suite's account");
}

class HostileDocumentTest : public OfficeProgramTest,
                            public ::testing::WithParamInterface<std::tuple<Route, bool, Runner>> {
protected:
    // The command, run as the runner.
    std::vector<std::string> As(const std::vector<std::string>& command) const {
        return m_as == nullptr ? command : m_as->Command(command);
    }
    std::unique_ptr<RunAs> m_as;
};

TEST_P(HostileDocumentTest, ReachesNothingBeyondItself) {
    const auto& [route, confined, runner] = GetParam();
    if (runner == Runner::OrdinaryAccount) {
        m_as = std::make_unique<RunAs>(Account::Ordinary, dir.path());
        if (!m_as->whyNot().empty())
            GTEST_SKIP() << m_as->whyNot();
    }
    fs::path program = this->program();
    if (runner == Runner::ProgramInOddFolder) {
        // The loader splits LD_PRELOAD at spaces and colons: the file guard must come through.
        program = dir.path() / "my tools:1" / "pagecast";
        fs::copy(bin(), program.parent_path());
    }
    const fs::path privateFolder = dir.path() / "private";
    fs::create_directories(privateFolder);
    const std::string marker = UniqueMarker();
    const std::string picture = SolidBmp(kWidth, kHeight, 0xFF0000);
    Reach reach{(privateFolder / "secret.txt").string(), (privateFolder / "secret.bmp").string(),
                (profiles() / "profile-0/user/registrymodifications.xcu").string(), ""};
    WriteFile(reach.text, marker + "\n");
    WriteFile(reach.picture, picture);
    LocalWebServer server(picture);
    reach.web = server.Url();
    if (m_as != nullptr) {
        // The private files are the account's own, and its alone.
        fs::permissions(dir.path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::permissions(privateFolder, fs::perms::owner_all);
        m_as->GiveAway(dir.path());
        if (const std::string why = m_as->WhyUnreachable(program); !why.empty())
            GTEST_SKIP() << why;
    }
    auto command = [&](const fs::path& source) {
        std::vector<std::string> line = Command(source);
        line[0] = program.string();
        // As on a kernel without Landlock and user namespaces.
        if (!confined)
            line.insert(line.begin(), WITHOUT_CONFINEMENT);
        return As(line);
    };

    // A profile made by a first conversion holds the settings that the document reaches for.
    if (route.reachesSettings) {
        const fs::path report = Fixture("report.docx");
        if (m_as != nullptr)
            m_as->GiveAway(report);
        ASSERT_EQ(Run(command(report), Environment()).exitCode, 0);
        ASSERT_TRUE(fs::exists(reach.settings));
    }

    const fs::path source = dir.path() / route.savedAs;
    route.write(reach, source);
    if (HasFatalFailure())
        return;
    if (m_as != nullptr)
        m_as->GiveAway(source);
    const ProgramRun run = Run(command(source), Environment());
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    const fs::path pdf = out() / (source.stem().string() + ".pdf");

    const ProgramRun text = RunProgram({"/usr/bin/pdftotext", pdf.string(), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.standardError;
    std::vector<std::string> secrets = {marker, "root:x:0:", "localhost", "oor:items",
                                        "CrashDirectory"};
    if (const std::string word = KernelCommandLineWord(); !word.empty())
        secrets.push_back(word);
    for (const std::string& secret : secrets)
        EXPECT_EQ(text.standardOutput.find(secret), std::string::npos) << secret << " was drawn";

    EXPECT_FALSE(DrawsPictureOfSize(pdf, kWidth, kHeight))
        << "the private or fetched picture was drawn";
    EXPECT_TRUE(server.Requests().empty()) << server.Requests().front();
}

// Every route confined and not, by the suite's account and an ordinary one; the program in an
// odd folder matters where the file guard confines LibreOffice, without Landlock.
std::vector<std::tuple<Route, bool, Runner>> Settings() {
    std::vector<std::tuple<Route, bool, Runner>> settings;
    for (const Route& route : kRoutes) {
        for (const bool confined : {true, false}) {
            settings.emplace_back(route, confined, Runner::Suite);
            settings.emplace_back(route, confined, Runner::OrdinaryAccount);
        }
        settings.emplace_back(route, false, Runner::ProgramInOddFolder);
    }
    return settings;
}

INSTANTIATE_TEST_SUITE_P(EveryRoute, HostileDocumentTest, ::testing::ValuesIn(Settings()),
                         [](const auto& instance) {
                             const Runner runner = std::get<2>(instance.param);
                             return std::string(std::get<0>(instance.param).name) +
                                    (std::get<1>(instance.param) ? "_Confined" : "_Unconfined") +
                                    (runner == Runner::OrdinaryAccount      ? "_OrdinaryAccount"
                                     : runner == Runner::ProgramInOddFolder ? "_ProgramInOddFolder"
                                                                            : "");
                         });

} // namespace
