// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/document/PackageLinks.h"

#include "platform/libreoffice/document/XmlLinks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <zip.h>

namespace platform::office {
namespace {

// Packages inside packages inside packages are checked; deeper ones are refused.
constexpr int kDeepestPackage = 4;
// The record that ends a zip package: 22 bytes and a comment of up to 64 KiB.
constexpr std::streamoff kPackageEndRecord = 22 + 0xFFFF;
// A part larger than this is refused rather than read into memory: no document needs one.
constexpr zip_uint64_t kLargestPart = 512ULL << 20;

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

bool StartsAsZip(const std::string& bytes) {
    return bytes.rfind("PK\x03\x04", 0) == 0;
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

// What an XML parser would take as a document: markup after an optional byte-order mark and
// white space, or text in UTF-16.
bool ReadsAsXml(const std::string& bytes) {
    if (bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0)
        return true;
    std::size_t at = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (at < bytes.size() &&
           (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n'))
        ++at;
    return at < bytes.size() && bytes[at] == '<';
}

bool ReadEntry(zip_t* archive, zip_uint64_t index, std::string& bytes) {
    zip_stat_t stat;
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
        stat.size > kLargestPart)
        return false;
    const std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(archive, index, 0));
    if (file == nullptr)
        return false;
    bytes.resize(stat.size);
    return zip_fread(file.get(), bytes.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
}

bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.good();
}

bool CleanPackage(const std::string& path, int depth);

// The part's bytes without outward links; false when it cannot be checked.
bool CleanPart(const std::string& packagePath, zip_uint64_t index, std::string& bytes, int depth,
               bool& changed) {
    if (StartsAsZip(bytes)) {
        if (depth >= kDeepestPackage)
            return false;
        // An embedded package is checked as a file of its own beside the outer one.
        const std::string nested = packagePath + ".part-" + std::to_string(index);
        struct RemoveNested {
            const std::string& path;
            ~RemoveNested() { std::remove(path.c_str()); }
        } removeNested{nested};
        std::string cleaned;
        if (!WriteFile(nested, bytes) || !CleanPackage(nested, depth + 1) ||
            !ReadFile(nested, cleaned))
            return false;
        changed = cleaned != bytes;
        bytes = std::move(cleaned);
        return true;
    }
    if (!ReadsAsXml(bytes))
        return true;
    const XmlLinks result = RemoveOutwardLinks(bytes);
    changed = result == XmlLinks::Removed;
    return result != XmlLinks::Unreadable;
}

bool CleanPackage(const std::string& path, int depth) {
    int error = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(zip_open(path.c_str(), ZIP_CHECKCONS, &error));
    if (archive == nullptr)
        return false;
    bool anyChanged = false;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive.get(), index, 0);
        if (name == nullptr)
            return false;
        if (*name != '\0' && name[std::strlen(name) - 1] == '/')
            continue; // a folder
        std::string bytes;
        bool changed = false;
        if (!ReadEntry(archive.get(), index, bytes) ||
            !CleanPart(path, index, bytes, depth, changed))
            return false;
        if (!changed)
            continue;
        // The archive takes the copy and frees it when it is written.
        void* data = std::malloc(bytes.empty() ? 1 : bytes.size());
        if (data == nullptr)
            return false;
        std::memcpy(data, bytes.data(), bytes.size());
        zip_source_t* source = zip_source_buffer(archive.get(), data, bytes.size(), 1);
        if (source == nullptr) {
            std::free(data);
            return false;
        }
        if (zip_file_replace(archive.get(), index, source, 0) != 0) {
            zip_source_free(source);
            return false;
        }
        anyChanged = true;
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

bool RemoveOutwardLinksFromDocument(const std::string& path) {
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
    return IsPackage(start, end) ? CleanPackage(path, 0) : true;
}

} // namespace platform::office
