// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/document/PackageLinks.h"

#include "platform/kernel/BoundedRun.h"
#include "platform/kernel/Trace.h"
#include "platform/kernel/WriteAll.h"
#include "platform/libreoffice/document/InlinePictures.h"
#include "platform/libreoffice/document/MarkupStart.h"
#include "platform/libreoffice/document/PartTypes.h"
#include "platform/libreoffice/document/PictureLinks.h"
#include "platform/libreoffice/document/VmlLinks.h"
#include "platform/libreoffice/document/XmlLinks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <libxml/parser.h>
#include <limits>
#include <memory>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace platform::office {
namespace {

// Packages inside packages inside packages are checked; deeper ones are refused.
constexpr int kDeepestPackage = 4;
// The record that ends a zip package: 22 bytes and a comment of up to 64 KiB.
constexpr std::streamoff kPackageEndRecord = 22 + 0xFFFF;
// A part larger than this is refused: no document needs one (a sheet of a million rows of a few
// columns is some 100 MB).
constexpr zip_uint64_t kLargestPart = 512ULL << 20;
// What all parts of a package, embedded packages included, may unpack to, each pass counted: a
// few parts at the cap, and a bound on the files written beside the copy.
constexpr zip_uint64_t kLargestUnpacked = 4ULL << 30;
// Default seconds for the whole check: real packages take well under one (see bench/README.md).
// What the check's process may map beyond what it started with: the parser holds one piece of
// markup of at most 64 MB a few times over, and libzip its buffers.
constexpr std::size_t kCheckMemory = 768u << 20;
// How much is copied at a time.
constexpr std::size_t kChunk = 64u << 10;

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

bool StartsAsZip(std::string_view bytes) {
    return bytes.starts_with("PK\x03\x04");
}

// A zip package as LibreOffice's package reader finds one: by the record that ends its list of
// parts, which may follow anything. Compound files (binary documents) are no packages, though
// a package they embed may end them.
bool IsPackage(const std::string& start, const std::string& end) {
    if (StartsAsZip(start))
        return true;
    if (start.rfind("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 0) == 0)
        return false;
    return end.find("PK\x05\x06") != std::string::npos;
}

// Bytes unpacked so far, against kLargestUnpacked.
struct Unpacked {
    zip_uint64_t bytes = 0;
};

// One part of an open package, read as a stream.
class ZipPart final : public XmlPart {
public:
    ZipPart(zip_t* archive, zip_uint64_t index, Unpacked& unpacked)
        : m_archive(archive), m_index(index), m_unpacked(unpacked) {}

    bool Open() override {
        m_file.reset(zip_fopen_index(m_archive, m_index, 0));
        m_read = 0;
        return m_file != nullptr;
    }

    long Read(char* buffer, std::size_t size) override {
        const zip_int64_t got = zip_fread(m_file.get(), buffer, size);
        // A checksum that does not match is found once the part has been read whole; LibreOffice
        // repairs such a package and reads the same bytes.
        if (got < 0)
            return zip_file_get_error(m_file.get())->zip_err == ZIP_ER_CRC ? 0 : -1;
        m_read += static_cast<zip_uint64_t>(got);
        m_unpacked.bytes += static_cast<zip_uint64_t>(got);
        if (m_read > kLargestPart || m_unpacked.bytes > kLargestUnpacked)
            return -1;
        return static_cast<long>(got);
    }

private:
    zip_t* m_archive;
    zip_uint64_t m_index;
    Unpacked& m_unpacked;
    std::unique_ptr<zip_file_t, ZipFileClose> m_file;
    zip_uint64_t m_read = 0;
};

// A file of the check's own beside the copy, removed with its owner.
class ScratchFile {
public:
    explicit ScratchFile(std::string path)
        : m_path(std::move(path)),
          m_fd(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                      0600)) {}
    ~ScratchFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return m_path; }
    bool Write(std::string_view bytes) { return platform::WriteAll(m_fd, bytes); }
    // Done writing: true when every byte reached the file.
    bool Close() {
        const bool closed = m_fd >= 0 && ::close(m_fd) == 0;
        m_fd = -1;
        return closed;
    }

private:
    std::string m_path;
    int m_fd;
};

enum class Kind { Other, Xml, Package, Compressed, Unreadable };

// What a part is: a package by its first bytes; XML when the package says so or when it begins
// as markup (see MarkupStart); else something no XML parser reads.
Kind KindOf(ZipPart& part, bool claimsXml) {
    if (!part.Open())
        return Kind::Other;
    char buffer[512];
    MarkupStart start;
    for (bool first = true;; first = false) {
        const long got = part.Read(buffer, sizeof buffer);
        if (got < 0)
            return Kind::Unreadable;
        const std::string_view bytes(buffer, static_cast<std::size_t>(got));
        if (first && StartsAsZip(bytes))
            return Kind::Package;
        // A compressed SVG (.svgz) is drawn as an SVG whatever its name.
        if (first && bytes.starts_with("\x1F\x8B"))
            return Kind::Compressed;
        if (claimsXml)
            return Kind::Xml;
        const Start verdict = got == 0 ? start.End() : start.Feed(bytes);
        if (verdict != Start::Undecided)
            return verdict == Start::Markup ? Kind::Xml : Kind::Other;
    }
}

// One of the lists of the package's parts, read into `types`; false when the package has it and
// it cannot be read.
bool ReadList(zip_t* archive, std::string_view name, Unpacked& unpacked, PartTypes& types) {
    // The lists are small: one of a package of a hundred thousand parts is a few megabytes.
    constexpr std::size_t kLargestList = 32u << 20;
    const zip_int64_t index = zip_name_locate(archive, std::string(name).c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return true;
    ZipPart part(archive, static_cast<zip_uint64_t>(index), unpacked);
    if (!part.Open())
        return false;
    std::string xml;
    std::vector<char> chunk(kChunk);
    for (;;) {
        const long got = part.Read(chunk.data(), chunk.size());
        if (got < 0 || xml.size() + static_cast<std::size_t>(got) > kLargestList)
            return false;
        if (got == 0)
            return types.Read(xml);
        xml.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

bool CleanPackage(const std::string& path, int depth, Unpacked& unpacked, bool& changed);

bool IsVmlDrawing(std::string_view name) {
    return name.size() > 4 && (name.ends_with(".vml") || name.ends_with(".VML"));
}

// A VML drawing as Office writes it is not well-formed XML: one without URLs that lead out is
// left as it is, as LibreOffice's VML import mends it.
bool VmlPartStaysIn(ZipPart& part) {
    // Office's VML drawings are small; one larger than this is refused unread.
    constexpr std::size_t kLargestVml = 16u << 20;
    if (!part.Open())
        return false;
    std::string markup;
    std::vector<char> chunk(kChunk);
    for (;;) {
        const long got = part.Read(chunk.data(), chunk.size());
        if (got < 0 || markup.size() + static_cast<std::size_t>(got) > kLargestVml)
            return false;
        if (got == 0)
            return !VmlMayLeadOut(markup);
        markup.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

enum class Outcome { Kept, Rewritten, Dropped, Refused };

// The part whose relationships a `.rels` part lists: `word/_rels/document.xml.rels` belongs to
// `word/document.xml`; empty for the package's own list and for anything else.
std::string SourceOfRelationships(std::string_view name) {
    constexpr std::string_view kFolder = "_rels/", kEnd = ".rels";
    const std::size_t folder = name.rfind(kFolder);
    if (folder == std::string_view::npos || (folder > 0 && name[folder - 1] != '/'))
        return {};
    const std::string_view file = name.substr(folder + kFolder.size());
    if (file.size() <= kEnd.size() || !file.ends_with(kEnd) ||
        file.find('/') != std::string_view::npos)
        return {};
    return std::string(name.substr(0, folder)) +
           std::string(file.substr(0, file.size() - kEnd.size()));
}

// The hyperlinks of a `.rels` part that only hyperlink elements of its source part name, which
// keep their targets; none when the part is no such list or either part cannot be read.
RelationshipIds ClickedHyperlinks(zip_t* archive, ZipPart& relationships, std::string_view name,
                                  Unpacked& unpacked) {
    const std::string source = SourceOfRelationships(name);
    if (source.empty())
        return {};
    const RelationshipIds candidates = OutwardHyperlinks(relationships);
    if (candidates.empty())
        return {};
    // Found as LibreOffice's package reader finds the part: by its exact name.
    const zip_int64_t index = zip_name_locate(archive, source.c_str(), 0);
    if (index < 0)
        return {};
    ZipPart part(archive, static_cast<zip_uint64_t>(index), unpacked);
    return ClickedOnly(part, candidates);
}

// The part written to `scratch` without its outward links, when it has some. A part that is not
// well-formed, which LibreOffice would read up to its fault, goes from the copy, unless the
// document is not itself without it.
Outcome CleanXmlPart(ZipPart& part, std::string_view name, bool main, ScratchFile& scratch,
                     const RelationshipIds& clicked) {
    const XmlLinks result = RemoveOutwardLinks(
        part, [&scratch](std::string_view bytes) { return scratch.Write(bytes); },
        LeadsOutOfPackagedPart, clicked);
    switch (result) {
    case XmlLinks::None:
        return Outcome::Kept;
    case XmlLinks::Removed:
        return scratch.Close() ? Outcome::Rewritten : Outcome::Refused;
    case XmlLinks::Malformed:
        if (IsVmlDrawing(name))
            break;
        if (main)
            return Outcome::Refused;
        Trace("the package check leaves out %.*s, which is not well-formed XML",
              static_cast<int>(name.size()), name.data());
        return Outcome::Dropped;
    case XmlLinks::Unreadable:
        break;
    }
    return IsVmlDrawing(name) && VmlPartStaysIn(part) ? Outcome::Kept : Outcome::Refused;
}

// A compressed part, which LibreOffice draws as an SVG where it inflates to one: written to
// `scratch` without the SVG's outward links, uncompressed, when it has some.
Outcome CleanCompressedPart(ZipPart& part, ScratchFile& scratch) {
    std::string picture;
    if (!part.Open())
        return Outcome::Refused;
    char buffer[64 * 1024];
    for (long got; (got = part.Read(buffer, sizeof buffer)) != 0;) {
        if (got < 0)
            return Outcome::Refused;
        picture.append(buffer, static_cast<std::size_t>(got));
    }
    switch (RemoveOutwardLinksFromPicture(picture)) {
    case XmlLinks::None:
        return Outcome::Kept;
    case XmlLinks::Removed:
        return scratch.Write(picture) && scratch.Close() ? Outcome::Rewritten : Outcome::Refused;
    case XmlLinks::Malformed:
    case XmlLinks::Unreadable:
        break;
    }
    return Outcome::Refused;
}

// An embedded package, unpacked to `scratch` and checked as a file of its own.
bool CleanEmbeddedPackage(ZipPart& part, ScratchFile& scratch, int depth, Unpacked& unpacked,
                          bool& changed) {
    if (depth >= kDeepestPackage || !part.Open())
        return false;
    std::vector<char> chunk(kChunk);
    for (;;) {
        const long got = part.Read(chunk.data(), chunk.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!scratch.Write(std::string_view(chunk.data(), static_cast<std::size_t>(got))))
            return false;
    }
    return scratch.Close() && CleanPackage(scratch.path(), depth + 1, unpacked, changed);
}

bool CleanPackage(const std::string& path, int depth, Unpacked& unpacked, bool& anyChanged) {
    // Rewritten parts wait in files until the package is written, and go after it.
    std::vector<std::unique_ptr<ScratchFile>> scratch;
    int error = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(zip_open(path.c_str(), 0, &error));
    if (archive == nullptr)
        return false;
    anyChanged = false;
    PartTypes types;
    for (std::string_view list :
         {PartTypes::kContentTypes, PartTypes::kManifest, PartTypes::kRelationships})
        if (!ReadList(archive.get(), list, unpacked, types))
            return false;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive.get(), index, 0);
        if (name == nullptr)
            return false;
        if (*name != '\0' && name[std::strlen(name) - 1] == '/')
            continue; // a folder
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0 ||
            (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kLargestPart)
            return false;
        ZipPart part(archive.get(), index, unpacked);
        const Kind kind = KindOf(part, types.ClaimsXml(name));
        if (kind == Kind::Unreadable)
            return false;
        if (kind == Kind::Other)
            continue;
        auto file = std::make_unique<ScratchFile>(path + ".part-" + std::to_string(index));
        Outcome outcome = Outcome::Kept;
        if (kind == Kind::Xml) {
            const RelationshipIds clicked = ClickedHyperlinks(archive.get(), part, name, unpacked);
            outcome = CleanXmlPart(part, name, types.IsMain(name), *file, clicked);
        } else if (kind == Kind::Compressed) {
            outcome = CleanCompressedPart(part, *file);
        } else {
            bool changed = false;
            if (!CleanEmbeddedPackage(part, *file, depth, unpacked, changed))
                return false;
            outcome = changed ? Outcome::Rewritten : Outcome::Kept;
        }
        if (outcome == Outcome::Refused)
            return false;
        if (outcome == Outcome::Kept)
            continue;
        anyChanged = true;
        if (outcome == Outcome::Dropped) {
            if (zip_delete(archive.get(), index) != 0)
                return false;
            continue;
        }
        zip_source_t* source = zip_source_file(archive.get(), file->path().c_str(), 0, -1);
        if (source == nullptr)
            return false;
        if (zip_file_replace(archive.get(), index, source, 0) != 0) {
            zip_source_free(source);
            return false;
        }
        scratch.push_back(std::move(file));
    }
    if (!anyChanged)
        return true;
    zip_t* written = archive.release();
    if (zip_close(written) != 0) {
        zip_discard(written);
        return false;
    }
    return true;
}

} // namespace

bool RemoveOutwardLinksFromDocument(const std::string& path, std::chrono::milliseconds timeLimit) {
    // The parser's global state is set up once here, not in each child.
    xmlInitParser();
    return RunBounded([&path] { return RemoveOutwardLinksInProcess(path); }, timeLimit,
                      kCheckMemory) == BoundedOutcome::Done;
}

bool RemoveOutwardLinksInProcess(const std::string& path) {
    // The start and the end of the file tell a package.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = file.tellg();
    const std::streamoff tail = std::min<std::streamoff>(size, kPackageEndRecord);
    std::string start(8, '\0'), end(static_cast<std::size_t>(tail), '\0');
    file.seekg(0);
    file.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    file.clear();
    file.seekg(size - tail);
    file.read(end.data(), static_cast<std::streamsize>(end.size()));
    if (file.gcount() != static_cast<std::streamsize>(end.size()))
        return false;
    if (!IsPackage(start, end))
        return RemoveOutwardLinksFromPicturesIn(path);
    Unpacked unpacked;
    bool changed = false;
    return CleanPackage(path, 0, unpacked, changed);
}

} // namespace platform::office
