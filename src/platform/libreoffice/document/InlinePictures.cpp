// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/document/InlinePictures.h"

#include "platform/kernel/Trace.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/kernel/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {
namespace {

// A document that is no package is read whole, and written again whole when cleaned: within the
// check's memory, with room for both. Real ones are far smaller.
constexpr off_t kLargestDocument = 256 << 20;

bool ReadAll(int fd, std::string& bytes) {
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || static_cast<off_t>(bytes.size()) + got > kLargestDocument)
            return false;
        if (got == 0)
            return true;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

// How far into a document markup must have started for LibreOffice to read it as HTML or XML:
// its detection looks at the first line, in the first few kilobytes.
constexpr std::size_t kMarkupStart = 64 << 10;

bool IsUtf16(std::string_view document) {
    return document.starts_with("\xFF\xFE") || document.starts_with("\xFE\xFF") ||
           document.starts_with(std::string_view("<\0", 2)) ||
           document.starts_with(std::string_view("\0<", 2));
}

// UTF-16 as far as pictures go: every ASCII character in its place, the rest as 0x80.
std::string Narrowed(std::string_view document) {
    const bool bigEndian =
        document.starts_with("\xFE\xFF") || document.starts_with(std::string_view("\0<", 2));
    std::string narrowed;
    narrowed.reserve(document.size() / 2);
    for (std::size_t i = 0; i + 1 < document.size(); i += 2) {
        const auto high = static_cast<unsigned char>(document[bigEndian ? i : i + 1]);
        const auto low = static_cast<unsigned char>(document[bigEndian ? i + 1 : i]);
        narrowed += high == 0 && low < 0x80 ? static_cast<char>(low) : '\x80';
    }
    return narrowed;
}

std::string Applied(std::string_view document, const std::vector<PictureEdit>& edits) {
    std::string applied;
    applied.reserve(document.size());
    std::size_t at = 0;
    for (const PictureEdit& edit : edits) {
        applied.append(document.substr(at, edit.at - at));
        applied += edit.replacement;
        at = edit.at + edit.length;
    }
    applied.append(document.substr(at));
    return applied;
}

// LibreOffice takes a file for RTF by its start; a little before it is passed over too.
bool IsRtf(std::string_view document) {
    return document.substr(0, 1024).find("{\\rtf") != std::string_view::npos;
}

// UTF-7 spells any character in letters and digits: a URL in it is found by no search.
bool DeclaresUtf7(std::string_view document) {
    std::string start(document.substr(0, 64 << 10));
    for (char& c : start)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view name : {"utf-7", "utf7", "utf_7"})
        for (std::size_t at = start.find(name); at != std::string::npos;
             at = start.find(name, at + 1)) {
            const std::string_view before =
                std::string_view(start).substr(at < 24 ? 0 : at - 24, at < 24 ? at : 24);
            if (before.find("charset") != std::string_view::npos ||
                before.find("encoding") != std::string_view::npos)
                return true;
        }
    return false;
}

// Both passes over markup; an edit within another (a link inside an inlined picture that goes
// whole) gives way to it.
PictureScan ScanMarkup(std::string_view document) {
    PictureScan scan = ScanMarkupPictures(document);
    PictureScan links = ScanMarkupLinks(document);
    if (scan.refusal.empty())
        scan.refusal = links.refusal;
    scan.edits.insert(scan.edits.end(), links.edits.begin(), links.edits.end());
    std::sort(scan.edits.begin(), scan.edits.end(), [](const PictureEdit& a, const PictureEdit& b) {
        return a.at != b.at ? a.at < b.at : a.length > b.length;
    });
    std::vector<PictureEdit> kept;
    for (PictureEdit& edit : scan.edits) {
        if (!kept.empty() && edit.at < kept.back().at + kept.back().length) {
            if (edit.at + edit.length > kept.back().at + kept.back().length && scan.refusal.empty())
                scan.refusal = "a link and a picture overlap";
            continue;
        }
        kept.push_back(std::move(edit));
    }
    scan.edits = std::move(kept);
    return scan;
}

PictureScan Scan(std::string_view document) {
    return IsRtf(document) ? ScanRtfPictures(document) : ScanMarkup(document);
}

} // namespace

bool RemoveOutwardLinksFromPictures(std::string& document, bool& changed, std::string& why) {
    changed = false;
    // Word's, Excel's and PowerPoint's binary documents: their importers read records, not
    // markup, and a text of the document's that looks like a link is a text.
    if (document.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return true;
    // Text that LibreOffice can take for no markup, which its detection finds near the start:
    // its import links to nothing, and what looks like a link in it is text.
    if (!IsUtf16(document) && !IsRtf(document) &&
        document.substr(0, kMarkupStart).find('<') == std::string::npos)
        return true;
    if (IsUtf16(document)) {
        // Pictures in UTF-16 are so rare that they are refused rather than rewritten.
        const PictureScan scan = ScanMarkup(Narrowed(document));
        if (!scan.refusal.empty() || !scan.edits.empty()) {
            why = "a picture in UTF-16 text links out or cannot be checked";
            return false;
        }
        return XmlPicturesStayIn(document, why);
    }
    if (DeclaresUtf7(document)) {
        why = "it declares UTF-7, in which a picture's URL cannot be found";
        return false;
    }
    PictureScan scan = Scan(document);
    // RTF fields name pictures by URL too; RTF's escapes are not rewritten here.
    if (IsRtf(document) && scan.refusal.empty()) {
        const PictureScan urls = ScanMarkupPictures(document);
        if (!urls.refusal.empty() || !urls.edits.empty())
            scan.refusal = "a data: URL in RTF text links out or cannot be checked";
    }
    if (!scan.refusal.empty()) {
        why = scan.refusal;
        return false;
    }
    if (!scan.edits.empty() && document.find('\0') != std::string::npos) {
        // Binary formats are not rewritten: their records count their bytes.
        why = "a picture in a binary document links out";
        return false;
    }
    if (!scan.edits.empty()) {
        std::string cleaned = Applied(document, scan.edits);
        // What was written must read clean itself: a picture that the edits would only have
        // rearranged refuses the document.
        const PictureScan again = Scan(cleaned);
        if (!again.refusal.empty() || !again.edits.empty()) {
            why = "a picture that links out could not be cleaned";
            return false;
        }
        document = std::move(cleaned);
        changed = true;
    }
    return IsRtf(document) || XmlPicturesStayIn(document, why);
}

bool RemoveOutwardLinksFromPicturesIn(const std::string& path) {
    // The copy lies in LibreOffice's profile: a link or a pipe put in its place is neither read
    // through nor waited for, and the copy is never written through one.
    const platform::UniqueFd file(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (st.st_size > kLargestDocument) {
        Trace("the document is refused: over %lld MB, too large to check its pictures for links",
              static_cast<long long>(kLargestDocument >> 20));
        return false;
    }
    std::string document;
    if (!ReadAll(file.get(), document))
        return false;
    bool changed = false;
    std::string why;
    if (!RemoveOutwardLinksFromPictures(document, changed, why)) {
        Trace("the document is refused: %s", why.c_str());
        return false;
    }
    if (!changed)
        return true;
    Trace("links out of pictures embedded in the document were taken out");
    // Written beside it, under a name of its own, and moved over it, which replaces whatever is
    // at its name.
    std::string rewritten = path + ".pictures-XXXXXX";
    const platform::UniqueFd out(::mkostemp(rewritten.data(), O_CLOEXEC));
    const bool written = out.get() >= 0 && WriteAll(out.get(), document) &&
                         ::rename(rewritten.c_str(), path.c_str()) == 0;
    if (!written && out.get() >= 0)
        ::unlink(rewritten.c_str());
    return written;
}

} // namespace platform::office
