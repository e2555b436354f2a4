// SPDX-License-Identifier: AGPL-3.0-or-later
// A private copy of a document loses its links out before LibreOffice opens it: in every part, in
// packages embedded in it, or the document is refused when it cannot be checked.
#include "SanitizedBuild.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"
#include "ZipText.h"

#include "platform/libreoffice/document/PackageLinks.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iconv.h>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace {

using platform::office::RemoveOutwardLinksFromDocument;

// Ample for every case but the one that outlasts its time.
constexpr std::chrono::milliseconds kCheckTime = std::chrono::seconds(60);

// One relationship stays in the package and one leads out, so a test can tell cleaning from
// wiping: /etc/passwd must go and ../media/image1.png must stay. The first target climbs a folder
// and is still inside, because a target is resolved from the folder of the part the list belongs
// to: for ppt/slides/slide1.xml it is ppt/media/image1.png.
constexpr const char* kOutwardRelationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://x/relationships/image" Target="../media/image1.png"/>)"
    R"(<Relationship Id="rId2" Type="http://x/relationships/oleObject" Target="file:///etc/passwd" TargetMode="External"/>)"
    R"(</Relationships>)";

// A package's relationship to its main part.
constexpr const char* kMainPart =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/word/document.xml"/>)"
    R"(</Relationships>)";

// Lets unique_ptr close an archive that was opened to be read: zip_discard drops the handle and
// writes nothing back, where zip_close would commit changes and can fail.
struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// A zip package of the parts in order, its type (mimetype) uncompressed; returns its bytes.
std::string Package(const std::vector<std::pair<std::string, std::string>>& parts,
                    const std::string& path) {
    int error = 0;
    // ZIP_TRUNCATE empties a file already at the path, so nothing of an earlier package stays
    // among the parts.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, content] : parts) {
        // The last argument, 0, leaves the bytes with the caller: libzip keeps a pointer and reads
        // through it in zip_close. They have to outlive this loop, and do, because content refers
        // into parts.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        // Entries are written in the order they are added, which is how a caller puts mimetype
        // first. A name given twice replaces the earlier entry instead of failing.
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
        EXPECT_GE(index, 0);
        if (name == "mimetype")
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // The parts are compressed and the file is written at the close, so it cannot be read back any
    // earlier.
    EXPECT_EQ(zip_close(archive), 0);
    return ReadFile(path);
}

// Looks a part up by its exact name, case included. An archive that does not open and a part that
// is not there both give an empty string, so a search for text that must be gone succeeds for them
// too; a second search for text that must remain tells the two apart.
std::string PartOf(const std::string& path, const std::string& name) {
    int error = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (archive == nullptr)
        return {};
    zip_stat_t stat;
    if (zip_stat(archive.get(), name.c_str(), 0, &stat) != 0)
        return {};
    zip_file_t* file = zip_fopen(archive.get(), name.c_str(), 0);
    // stat.size is the size after decompression, so one read fills the string. Only the zip's own
    // compression comes off: a part that was gzipped before it was packed is returned gzipped.
    std::string content(stat.size, '\0');
    zip_fread(file, content.data(), stat.size);
    zip_fclose(file);
    return content;
}

// An SVG that links a file outside the package, and one that links nothing outside itself.
constexpr const char* kLinkingSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)"
    R"(<image width="9" height="9" xlink:href="file:///etc/passwd"/></svg>)";
// Its one reference is a fragment of the same drawing, so the check has no reason to rewrite it
// and the part can be compared byte for byte.
constexpr const char* kCleanSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)"
    R"(<use xlink:href="#keep"/></svg>)";

TEST(PackageLinksTest, TakesLinksOutOfEveryPartAndOfEmbeddedPackagesAndKeepsTheRest) {
    ScopedTempDir dir;
    // Package returns the bytes of the file it wrote, so the inner package can go into the outer
    // one as an ordinary part.
    const std::string inner = Package({{"[Content_Types].xml", "<Types/>"},
                                       {"word/_rels/document.xml.rels", kOutwardRelationships}},
                                      (dir.path() / "inner.docx").string());
    const std::string document = (dir.path() / "document.pptx").string();
    Package({{"mimetype", "application/vnd.oasis.opendocument.presentation"},
             {"ppt/slides/_rels/slide1.xml.rels", kOutwardRelationships},
             {"ppt/embeddings/inner.docx", inner},
             {"ppt/media/image1.png", "\x89PNG\r\n\x1a\n"},
             // LibreOffice draws a compressed SVG as an SVG whatever its name.
             {"ppt/media/image2.svgz", Gzipped(kLinkingSvg)},
             {"ppt/media/image3.svgz", Gzipped(kCleanSvg)}},
            document);

    // An assertion rather than an expectation, since reading the parts back says nothing about a
    // document that was refused.
    ASSERT_TRUE(RemoveOutwardLinksFromDocument(document, kCheckTime));
    const std::string relationships = PartOf(document, "ppt/slides/_rels/slide1.xml.rels");
    EXPECT_EQ(relationships.find("/etc/passwd"), std::string::npos) << relationships;
    EXPECT_NE(relationships.find("../media/image1.png"), std::string::npos) << relationships;
    // PartOf opens archives by path, so the embedded package is written out under a new name
    // before its own parts can be read.
    WriteFile((dir.path() / "inner-after.docx").string(),
              PartOf(document, "ppt/embeddings/inner.docx"));
    const std::string innerRelationships =
        PartOf((dir.path() / "inner-after.docx").string(), "word/_rels/document.xml.rels");
    EXPECT_EQ(innerRelationships.find("/etc/passwd"), std::string::npos) << innerRelationships;
    EXPECT_NE(innerRelationships.find("../media/image1.png"), std::string::npos);
    EXPECT_EQ(PartOf(document, "ppt/media/image1.png"), "\x89PNG\r\n\x1a\n");
    // A changed drawing keeps its .svgz name but holds plain text, which is why the svg tag can be
    // found in it directly. The drawing with nothing to remove still has its gzipped bytes.
    const std::string linking = PartOf(document, "ppt/media/image2.svgz");
    EXPECT_NE(linking.find("<svg"), std::string::npos) << "written back uncompressed";
    EXPECT_EQ(linking.find("/etc/passwd"), std::string::npos) << linking;
    EXPECT_EQ(PartOf(document, "ppt/media/image3.svgz"), Gzipped(kCleanSvg));
    // The package's type stays its first part, uncompressed, as OpenDocument wants it.
    int error = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(zip_open(document.c_str(), ZIP_RDONLY, &error));
    zip_stat_t first;
    // Index 0 is the first entry in the archive's own order, so a rewrite that put mimetype behind
    // another part would show here.
    ASSERT_EQ(zip_stat_index(archive.get(), 0, 0, &first), 0);
    EXPECT_STREQ(first.name, "mimetype");
    EXPECT_EQ(first.comp_method, ZIP_CM_STORE);
}

// What the check writes to standard error, child included: only trace lines of its own.
bool OnlyTraceLines(const std::string& written) {
    // Walks from one line start to the next and compares the ten characters of the prefix at each.
    // Empty output passes, and a last line without a newline ends the walk. After a first line of
    // 11 characters the newline is at 11 and the next comparison starts at 12.
    std::size_t at = 0;
    while (at < written.size()) {
        if (written.compare(at, 10, "pagecast: ") != 0)
            return false;
        at = written.find('\n', at);
        at = at == std::string::npos ? written.size() : at + 1;
    }
    return true;
}

// The text in another encoding, by iconv's name for it.
std::string Encoded(const std::string& text, const char* encoding) {
    // iconv_open takes the target encoding first and the source second. An encoding the system's
    // iconv does not know gives -1, reported with its name.
    const iconv_t convert = ::iconv_open(encoding, "UTF-8");
    EXPECT_NE(convert, reinterpret_cast<iconv_t>(-1)) << encoding;
    // Room for the widest result: UCS-4 takes four bytes for an ASCII character, and UTF-7 can
    // take five for one it must shift for, as +ADw- for a less-than sign.
    std::string out(text.size() * 8, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* at = out.data();
    std::size_t outLeft = out.size();
    EXPECT_NE(::iconv(convert, &in, &inLeft, &at, &outLeft), static_cast<std::size_t>(-1));
    ::iconv(convert, nullptr, nullptr, &at, &outLeft); // the end of a shifted state
    ::iconv_close(convert);
    // iconv counts outLeft down as it writes, so what remains is the unused tail. One ASCII
    // character into UTF-16LE starts with 8 bytes of room, leaves 6, and the string is cut to 2.
    out.resize(out.size() - outLeft);
    return out;
}

// A part is read in whatever encoding a parser would read it in; what it says in any of them loses
// its links, written back in UTF-8.
TEST(PackageLinksTest, TakesLinksOutOfPartsInEveryEncoding) {
    using namespace std::string_literals;
    const std::string relationships = kOutwardRelationships;
    // Naming the byte order keeps iconv from adding a mark of its own, so the first case has just
    // the mark put before its text and the second has none and must be known by its declaration.
    // In the UTF-7 case the declaration stays plain ASCII and only what follows it is encoded.
    const std::pair<const char*, std::string> parts[] = {
        {"UTF-16 with its mark", Encoded("\uFEFF" + relationships, "UTF-16LE")},
        {"UTF-16 big-endian from its declaration",
         Encoded(R"(<?xml version="1.0" encoding="UTF-16"?>)" + relationships, "UTF-16BE")},
        {"UCS-4", Encoded(R"(<?xml version="1.0" encoding="UCS-4"?>)" + relationships, "UCS-4")},
        {"EBCDIC", Encoded(R"(<?xml version="1.0" encoding="IBM037"?>)" + relationships, "IBM037")},
        {"UTF-7", R"(<?xml version="1.0" encoding="UTF-7"?>)" + Encoded(relationships, "UTF-7")},
    };
    for (const auto& [what, part] : parts) {
        SCOPED_TRACE(what);
        ScopedTempDir dir;
        const std::string document = (dir.path() / "encoded.docx").string();
        Package({{"word/_rels/document.xml.rels", part}}, document);
        ASSERT_TRUE(RemoveOutwardLinksFromDocument(document, kCheckTime));
        const std::string written = PartOf(document, "word/_rels/document.xml.rels");
        // Finding nothing would prove little alone, since the path is not there as plain bytes in
        // UTF-16, UCS-4 or EBCDIC either. The kept target on the next line is found in those cases
        // only once the part is written back in UTF-8.
        EXPECT_EQ(written.find("/etc/passwd"), std::string::npos) << written;
        EXPECT_NE(written.find("../media/image1.png"), std::string::npos) << written;
    }
}

TEST(PackageLinksTest, RefusesWhatCannotBeCheckedAndLeavesOtherDocumentsAlone) {
    using namespace std::string_literals;
    // Capture starts before the first check and ends after the last, so the test at the end covers
    // what each of these documents made the parser say. It redirects the descriptor itself, which
    // a child process inherits.
    testing::internal::CaptureStderr();
    ScopedTempDir dir;
    // The content type names the part /Word/Document.xml and the archive holds word/document.xml,
    // so the claim has to be matched without regard to case. The part is also the target of the
    // package's main relationship; AcceptsWhatRealDocumentsHold has a custom XML part of this
    // kind, which is dropped instead.
    const std::string claimed = (dir.path() / "claimed.docx").string();
    Package(
        {{"[Content_Types].xml",
          R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
          R"(<Override PartName="/Word/Document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)"},
         {"_rels/.rels",
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
         {"word/document.xml", "\xFF\xFE\x01\x00"
                               "binary"}},
        claimed);
    EXPECT_FALSE(RemoveOutwardLinksFromDocument(claimed, kCheckTime))
        << "a part that its package says is XML and is not";

    // The body element is never closed. The package's relationship names this part as the main
    // one, and a document without its main part is no use, so it is refused where a lesser part
    // would be dropped.
    const std::string malformed = (dir.path() / "malformed.docx").string();
    Package(
        {{"_rels/.rels", kMainPart}, {"word/document.xml", "<w:document><w:body></w:document>"}},
        malformed);
    EXPECT_FALSE(RemoveOutwardLinksFromDocument(malformed, kCheckTime))
        << "a main part that is not well-formed";

    // libxml2 reports a code unit that cannot be converted outside any parser's context.
    const std::string unconvertible = (dir.path() / "unconvertible.odt").string();
    // After the little-endian mark and the opening tag come the bytes 00 D8, the high surrogate
    // D800, and then 41 00, a plain A where the low surrogate belongs. The s suffix keeps the zero
    // bytes; without it the string would end at the first one.
    Package({{"content.xml", "\xFF\xFE<\0r\0>\0\0\xD8\x41\0<\0/\0r\0>\0"s}}, unconvertible);
    EXPECT_FALSE(RemoveOutwardLinksFromDocument(unconvertible, kCheckTime))
        << "a part in UTF-16 with half a surrogate pair";

    const std::string entities = (dir.path() / "entities.odt").string();
    // The entity's value is itself an element with a link, so expanding it as text would bring new
    // markup into the part after its elements had been looked at.
    Package({{"meta.xml", R"(<!DOCTYPE d [<!ENTITY e "<i href='file:///x'/>">]><d>&e;</d>)"}},
            entities);
    EXPECT_FALSE(RemoveOutwardLinksFromDocument(entities, kCheckTime))
        << "a part that declares an entity of markup, whichever part it is";

    // A package after other bytes is found by its end, as LibreOffice finds it.
    const std::string package =
        Package({{"_rels/.rels", kOutwardRelationships}}, (dir.path() / "plain.docx").string());
    const std::string prefixed = (dir.path() / "prefixed.doc").string();
    // A zip's directory is located from the end of the file, so the leading text does not stop a
    // reader from opening it as a package.
    WriteFile(prefixed, "not a zip at first " + package);
    // Refusing is as good as cleaning here. The outcome ruled out is a document that is accepted
    // with its link still in place.
    if (RemoveOutwardLinksFromDocument(prefixed, kCheckTime)) {
        EXPECT_EQ(PartOf(prefixed, "_rels/.rels").find("/etc/passwd"), std::string::npos);
    }

    // The same in a document that is no package, WordML saved as .doc.
    const std::string wordml = (dir.path() / "wordml.doc").string();
    // 81 opens a two-byte character in Shift_JIS and FF cannot finish one, so the conversion fails
    // in the middle of the text.
    WriteFile(wordml, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><w:wordDocument>\x81\xFF"
                      "</w:wordDocument>");
    // Either answer will do, so the result is not looked at. The call is here for what it may
    // write to standard error, which is tested at the end.
    RemoveOutwardLinksFromDocument(wordml, kCheckTime);

    const std::string rtf = (dir.path() / "fields.doc").string();
    // RTF is neither a zip nor XML. The check accepts it and leaves it byte for byte, its field
    // with a file link included, so true does not mean that a document of any format has no links
    // left.
    const std::string text = R"({\rtf1 {\field{\*\fldinst INCLUDEPICTURE "file:///x"}}})";
    WriteFile(rtf, text);
    EXPECT_TRUE(RemoveOutwardLinksFromDocument(rtf, kCheckTime));
    EXPECT_EQ(ReadFile(rtf), text) << "left to the walls below the document";
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(OnlyTraceLines(written)) << "libxml2's own lines: " << written;
}

// A part of `megabytes` that is a flat run of empty elements with one link out, which a parser
// that builds the part's tree needs some 30 times its size for.
std::string FlatRun(std::size_t megabytes) {
    std::string xml = R"(<r xmlns:xlink="http://www.w3.org/1999/xlink">)"
                      R"(<i xlink:href="file:///etc/passwd"/>)";
    // The loop can pass the target by at most 3 bytes, as it adds 4 while the size is below it,
    // and the closing tag takes 4 more. The 16 spare bytes cover both, so the string does not grow
    // by reallocation, which would need two copies of it at once.
    xml.reserve((megabytes << 20) + 16);
    while (xml.size() < (megabytes << 20))
        xml += "<e/>";
    return xml + "</r>";
}

std::size_t MappedBytes() {
    // The first number in statm is the size of the whole address space in pages, the same measure
    // that RLIMIT_AS limits. With pages of 4096 bytes, 2560 pages are 10 MB.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// At some 30 times its size, a tree of the 64 MB part would need nearly 2 GB, far beyond the 200
// MB allowed, so the check passes only if it rewrites the part as it reads it.
TEST(PackageLinksTest, ALargePartIsRewrittenInBoundedMemory) {
    if (kSanitizedBuild)
        GTEST_SKIP() << "a sanitized build's shadow memory and quarantine take its memory limits";
    ScopedTempDir dir;
    const std::string document = (dir.path() / "custom.docx").string();
    // Built before the fork, so the memory for making and compressing the large part is not
    // counted against the limit.
    Package({{"word/document.xml", "<w:document/>"}, {"customXml/item1.xml", FlatRun(64)}},
            document);
    // The whole check, its own child included, within 200 MB more than the test had mapped.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit is set in a forked child because a lowered hard limit cannot be raised again
    // without privilege and would hold for the tests that follow. The child leaves by _exit, which
    // runs no destructors, so the temporary directory is still there for the parent to read.
    if (child == 0) {
        // RLIMIT_AS limits the whole address space, not its growth, so what the child inherited
        // from the test is measured and added first. A process that the check starts inherits the
        // limit too, with its own count against it.
        const rlim_t cap = MappedBytes() + (200u << 20);
        const rlimit limit{cap, cap};
        ::setrlimit(RLIMIT_AS, &limit);
        ::_exit(RemoveOutwardLinksFromDocument(document, kCheckTime) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A refusal exits with 1 and a crash for want of memory ends in a signal; both fail here, and
    // the status printed tells them apart.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string part = PartOf(document, "customXml/item1.xml");
    EXPECT_EQ(part.find("/etc/passwd"), std::string::npos);
    // Neighbouring empty elements must still be there in the short form they were given in, which
    // shows the run was copied and not lost with the link.
    EXPECT_NE(part.find("<e/><e/>"), std::string::npos);
}

TEST(PackageLinksTest, ACheckThatOutlastsItsTimeIsEndedAndRefused) {
    // A parser compares each attribute of an element with the others.
    std::string xml = "<r";
    // The names a0, a1 and so on all differ, since a repeated attribute would make the part
    // malformed rather than slow. Compared pair by pair, 300000 of them make about 45 billion
    // comparisons.
    for (int i = 0; i < 300000; ++i)
        xml += " a" + std::to_string(i) + "=''";
    xml += "/>";
    ScopedTempDir dir;
    const std::string document = (dir.path() / "attributes.docx").string();
    Package({{"customXml/item1.xml", xml}}, document);
    // One second in place of kCheckTime, so the limit is reached long before the comparisons could
    // be finished.
    EXPECT_FALSE(RemoveOutwardLinksFromDocument(document, std::chrono::seconds(1)));
}

// A hyperlink's relationship keeps its target, whatever its scheme, while only hyperlink elements
// of the part it belongs to name it; one that anything else names (a picture, an object, an
// attribute of another kind) is a link LibreOffice follows, and goes.
TEST(PackageLinksTest, KeepsTheTargetsOfRelationshipsOnlyHyperlinksName) {
    // Both relationship namespaces are declared, r for the usual form and sr for the strict one,
    // so a shape can name rIdX in either. Prefixes w, a, s and o let the shapes tell a hyperlink
    // by its namespace and not by its name alone.
    const std::string kNamespaces =
        R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
        R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
        R"( xmlns:s="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
        R"( xmlns:o="urn:schemas-microsoft-com:office:office")"
        R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
        R"( xmlns:sr="http://purl.oclc.org/ooxml/officeDocument/relationships")";
    struct Shape {
        const char* what;
        std::string uses; // the elements of the part that name the relationship rIdX
        bool kept;
    };
    // A picture comes after the hyperlink in one shape and before it in another, so the answer
    // cannot rest on the first use found. The w:tgt shape has the id in an attribute that is no
    // relationship reference, and that alone is enough to lose the target.
    const Shape shapes[] = {
        {"a text hyperlink", R"(<w:hyperlink r:id="rIdX"><w:r/></w:hyperlink>)", true},
        {"a drawing's click", R"(<a:hlinkClick r:id="rIdX"/>)", true},
        {"a drawing's hover", R"(<a:hlinkHover r:id="rIdX"/>)", true},
        {"a sheet's hyperlink", R"(<s:hyperlink ref="A1" r:id="rIdX"/>)", true},
        {"in strict Open XML", R"(<w:hyperlink sr:id="rIdX"/>)", true},
        {"twice by hyperlinks", R"(<w:hyperlink r:id="rIdX"/><a:hlinkClick r:id="rIdX"/>)", true},
        {"by nothing", R"(<w:p/>)", false},
        {"by a hyperlink and a linked picture",
         R"(<w:hyperlink r:id="rIdX"/><a:blip r:link="rIdX"/>)", false},
        {"by a picture before the hyperlink",
         R"(<a:blip r:embed="rIdX"/><w:hyperlink r:id="rIdX"/>)", false},
        {"by a VML picture's id", R"(<w:hyperlink r:id="rIdX"/><o:x o:relid="rIdX"/>)", false},
        {"by a hyperlink's other attribute", R"(<w:hyperlink r:id="rIdX" w:tgt="rIdX"/>)", false},
        {"by an element of another namespace named hyperlink", R"(<o:hyperlink r:id="rIdX"/>)",
         false},
    };
    // A file URL, a name beside the document, a path above it and two less common schemes. With 12
    // shapes this makes 60 documents, each in a directory of its own.
    const std::vector<std::string> targets = {
        "file:///srv/shared/linked_file.txt.htm", "ST_Lang.docx", "../up/other.xlsx",
        "ms-help://MS.VSCC.v90/index.htm", "onenote:///srv/Notes.one"};
    for (const Shape& shape : shapes) {
        for (const std::string& target : targets) {
            SCOPED_TRACE(std::string(shape.what) + ", " + target);
            ScopedTempDir dir;
            const std::string document = (dir.path() / "shape.docx").string();
            // Each part also has a picture that names rIdPicture, whose target is the same as that
            // of rIdX. Keeping one and removing the other shows that the decision goes by
            // relationship, not by target.
            const std::string part = "<w:document" + kNamespaces + ">" + shape.uses +
                                     "<a:blip r:link=\"rIdPicture\"/></w:document>";
            // A picture linked from the same target, by a relationship of its own, and a web
            // link nothing names, which stays as ever.
            const std::string relationships =
                R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                R"(<Relationship Id="rIdX" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target=")" +
                target +
                R"(" TargetMode="External"/>)"
                R"(<Relationship Id="rIdPicture" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target=")" +
                target +
                R"(" TargetMode="External"/>)"
                R"(<Relationship Id="rIdWeb" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.org/" TargetMode="External"/>)"
                R"(</Relationships>)";
            Package({{"_rels/.rels", kMainPart},
                     {"word/_rels/document.xml.rels", relationships},
                     {"word/document.xml", part}},
                    document);
            ASSERT_TRUE(RemoveOutwardLinksFromDocument(document, kCheckTime));
            const std::string after = PartOf(document, "word/_rels/document.xml.rels");
            EXPECT_EQ(after.find("Id=\"rIdX\"") != std::string::npos, shape.kept) << after;
            EXPECT_EQ(after.find("rIdPicture"), std::string::npos) << after;
            // This one is named by nothing and stays because it is a web address, while rIdX named
            // by nothing goes.
            EXPECT_NE(after.find("https://example.org/"), std::string::npos) << after;
            // A kept target must be there as it was written, neither resolved nor escaped anew.
            if (shape.kept) {
                EXPECT_NE(after.find("Target=\"" + target + "\""), std::string::npos) << after;
            }
            // Only the list is edited. The part keeps its reference to rIdPicture, which now names
            // nothing, and is otherwise the same to the byte.
            EXPECT_EQ(PartOf(document, "word/document.xml"), part);
        }
    }
}

// What a hyperlink names is read from the part its relationships belong to, and from nothing
// else: the package's own list, a part that is not well-formed or is missing keep none.
TEST(PackageLinksTest, KeepsNoHyperlinkWhosePartCannotBeRead) {
    const std::string relationships =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rIdX" Type="http://x/relationships/hyperlink" Target="file:///srv/a.htm" TargetMode="External"/>)"
        R"(</Relationships>)";
    // Read as the owner of the list, this part would keep rIdX, as its single use is a hyperlink.
    // Each shape below breaks the tie between the two in another way.
    const std::string hyperlink =
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
        R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<w:hyperlink r:id="rIdX"/></w:document>)";
    // Cutting 3 characters leaves the end tag unfinished, although the hyperlink before it is
    // whole. No _rels/.rels names that part as the main one, and the document is accepted, unlike
    // the malformed main part above. The owner's name must match in case, where the content type's
    // did not have to.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> parts;
        std::string list;
    } shapes[] = {
        {"the part is not well-formed",
         {{"word/document.xml", hyperlink.substr(0, hyperlink.size() - 3)},
          {"word/_rels/document.xml.rels", relationships}},
         "word/_rels/document.xml.rels"},
        {"the part is missing",
         {{"word/other.xml", hyperlink}, {"word/_rels/document.xml.rels", relationships}},
         "word/_rels/document.xml.rels"},
        {"the part differs in case",
         {{"word/Document.xml", hyperlink}, {"word/_rels/document.xml.rels", relationships}},
         "word/_rels/document.xml.rels"},
        {"the package's own list",
         {{"document.xml", hyperlink}, {"_rels/.rels", relationships}},
         "_rels/.rels"},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        ScopedTempDir dir;
        const std::string document = (dir.path() / "shape.docx").string();
        Package(shape.parts, document);
        ASSERT_TRUE(RemoveOutwardLinksFromDocument(document, kCheckTime));
        EXPECT_EQ(PartOf(document, shape.list).find("rIdX"), std::string::npos);
    }
}

// Shapes of real documents that LibreOffice converts, which the check must let through: as they
// are, mended, or without a part that no parser reads whole.
TEST(PackageLinksTest, AcceptsWhatRealDocumentsHold) {
    using namespace std::string_literals;
    // Same means equal to the byte, Mended means rewritten with its entities expanded and its DTD
    // gone, and Dropped means that reading the part gives nothing while the document is still
    // accepted.
    enum class After { Same, Mended, Dropped };
    struct Shape {
        const char* what;
        std::string name;
        std::string content;
        // Entries that stop after their content expect an unchanged part.
        After after = After::Same;
        const char* kept = ""; // in a mended part
    };
    // The extension for SVG is in capitals while the picture's is not. There is no entry for vml,
    // odttf, bin or data, so those parts are not called XML by their package.
    const std::string kContentTypes =
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Default Extension="SVG" ContentType="image/svg+xml"/></Types>)";
    // The namespaces themselves come from entities, so a reader has to expand them before it can
    // tell which elements and attributes are SVG's or XLink's.
    const std::string drawing =
        R"(<?xml version="1.0" encoding="utf-8"?>)"
        "\n"
        R"(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [)"
        "\n\t<!ENTITY ns_ai \"http://ns.adobe.com/AdobeIllustrator/10.0/\">"
        "\n\t<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">"
        "\n\t<!ENTITY ns_xlink \"http://www.w3.org/1999/xlink\">\n]>\n"
        R"(<svg version="1.1" xmlns:i="&ns_ai;" xmlns="&ns_svg;" xmlns:xlink="&ns_xlink;">)"
        R"(<switch><foreignObject requiredExtensions="&ns_ai;"><i:pgfRef xlink:href="#adobe_illustrator_pgf"/>)"
        R"(</foreignObject><g i:extraneous="self"><rect width="10" height="10"/></g></switch></svg>)";
    // What the package says of a part decides: a mark followed by binary is left alone as
    // item.data and dropped as item3.xml, which the xml extension calls XML. Literals are split
    // before binary because b is a hexadecimal digit and would be read into the escape. The text
    // expected of the first drawing has its namespaces ahead of the version attribute, as a
    // rewritten start tag puts them first.
    const Shape shapes[] = {
        {"custom XML items, one in a namespace with a relative URI", "customXml/item2.xml",
         R"(<?xml version="1.0"?><root xmlns="relative/ns"><v>1</v></root>)"},
        {"a VML drawing as Office writes it, not well-formed", "xl/drawings/vmlDrawing1.vml",
         "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:shape><![if gte mso 9]>"
         "<v:imagedata o:relid=\"rId1\"/><![endif]><div>Text<br></div></v:shape></xml>"},
        {"an obfuscated font that starts with <", "word/fonts/font1.odttf",
         "<\x01\x9c\xff\x00\x13>binary"s},
        {"a property blob in UTF-16 without a mark", "xl/customProperty1.bin",
         "<\0v\0a\0l\0u\0e\0>\0"s},
        {"a workbook's Data Model: a byte-order mark, then binary", "xl/model/item.data",
         "\xFF\xFE\x01\x00\x9c\x12\x00\x00<\x00\x01"
         "binary"s},
        {"a drawing program's SVG picture", "word/media/image1.svg", drawing, After::Mended,
         R"(<svg xmlns:i="http://ns.adobe.com/AdobeIllustrator/10.0/" xmlns="http://www.w3.org/2000/svg")"},
        {"the same in OpenDocument", "Pictures/1.svg", drawing, After::Mended,
         R"(<foreignObject requiredExtensions="http://ns.adobe.com/AdobeIllustrator/10.0/">)"},
        {"an entity in a custom XML part", "customXml/item1.xml",
         R"(<!DOCTYPE r [<!ENTITY co "Example Corp">]><r><n>&co; &lt;</n></r>)", After::Mended,
         "<r><n>Example Corp &lt;</n></r>"},
        {"a truncated core properties part", "docProps/core.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><cp:coreProperties xmlns:cp=)",
         After::Dropped},
        {"a part its package calls XML that is not", "customXml/item3.xml",
         "\xFF\xFE\x01\x00"
         "binary"s,
         After::Dropped},
        {"a control character in a custom property", "docProps/custom.xml",
         "<Properties><property name=\"a\"><vt:lpwstr>\x0B</vt:lpwstr></property></Properties>",
         After::Dropped},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        ScopedTempDir dir;
        const std::string document = (dir.path() / "shape.docx").string();
        const std::string main = "<w:document xmlns:w=\"urn:w\"/>";
        Package({{"[Content_Types].xml", kContentTypes},
                 {"_rels/.rels", kMainPart},
                 {"word/document.xml", main},
                 {shape.name, shape.content}},
                document);
        ASSERT_TRUE(RemoveOutwardLinksFromDocument(document, kCheckTime));
        // Whatever happens to the part under test, the main part beside it must come through
        // unchanged.
        EXPECT_EQ(PartOf(document, "word/document.xml"), main);
        const std::string after = PartOf(document, shape.name);
        switch (shape.after) {
        case After::Same:
            EXPECT_EQ(after, shape.content);
            break;
        case After::Mended:
            // No declaration may remain, neither DOCTYPE nor ENTITY; the kept text then shows that
            // the values were put in the entities' place.
            EXPECT_EQ(after.find("<!"), std::string::npos) << after;
            EXPECT_NE(after.find(shape.kept), std::string::npos) << after;
            break;
        case After::Dropped:
            EXPECT_TRUE(after.empty()) << after;
            break;
        }
    }
    // A VML drawing that names a file outside cannot be mended faithfully: refused.
    ScopedTempDir dir;
    const std::string linked = (dir.path() / "linked.xlsx").string();
    Package({{"xl/drawings/vmlDrawing1.vml",
              "<xml><v:imagedata src='&#102;ile:///etc/passwd'><br></xml>"}},
            linked);
    EXPECT_FALSE(RemoveOutwardLinksFromDocument(linked, kCheckTime));
}

} // namespace
