// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ZipText.h"

#include "TestPdf.h"

#include <filesystem>
#include <memory>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace {

// Copies a zip package and changes the copy, replacing either a text in the parts or whole parts
// chosen by the end of their name. Both functions open the copy with OpenCopy, give libzip
// pointers to the new data and commit through Write. libzip reads that data only in zip_close, so
// the buffers must live until then. On an early return this deleter drops the pending changes, and
// the target remains a plain copy.
struct ZipClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Replaces all occurrences and resumes after the inserted text, so turning "a" into "aa" ends.
// `from` must not be empty, as it would match forever.
std::string Replaced(std::string text, const std::string& from, const std::string& to,
                     bool* changed) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        *changed = true;
    }
    return text;
}

using Archive = std::unique_ptr<zip_t, ZipClose>;

// The package copied to the target and opened there for changing; null when it cannot be.
Archive OpenCopy(const std::string& source, const std::string& target) {
    // A failed copy throws; null stands only for a failed zip_open.
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
    int error = 0;
    return Archive(zip_open(target.c_str(), 0, &error));
}

// Writes the changes out; false when they cannot be.
bool Write(Archive& archive) {
    // zip_close frees the archive when it succeeds, so the pointer is released first to keep the
    // deleter off it. After a failure the archive still exists and is discarded by hand.
    zip_t* written = archive.release();
    if (zip_close(written) == 0)
        return true;
    zip_discard(written);
    return false;
}

} // namespace

bool CopyPackageReplacing(const std::string& source, const std::string& target,
                          const std::string& from, const std::string& to) {
    Archive archive = OpenCopy(source, target);
    if (!archive)
        return false;
    bool changed = false;
    // The replaced parts' texts must outlive the archive until it is written.
    std::vector<std::unique_ptr<std::string>> parts;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_uint64_t i = 0; static_cast<zip_int64_t>(i) < count; ++i) {
        zip_stat_t stat;
        zip_file_t* file = nullptr;
        if (zip_stat_index(archive.get(), i, 0, &stat) != 0 ||
            (file = zip_fopen_index(archive.get(), i, 0)) == nullptr)
            return false;
        std::string text(stat.size, '\0');
        const zip_int64_t read = zip_fread(file, text.data(), stat.size);
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(stat.size))
            return false;
        bool partChanged = false;
        auto part = std::make_unique<std::string>(Replaced(text, from, to, &partChanged));
        if (!partChanged)
            continue;
        zip_source_t* data = zip_source_buffer(archive.get(), part->data(), part->size(), 0);
        if (data == nullptr || zip_file_replace(archive.get(), i, data, 0) != 0)
            return false;
        parts.push_back(std::move(part));
        changed = true;
    }
    return Write(archive) && changed;
}

bool CopyPackageReplacingPart(const std::string& source, const std::string& target,
                              const std::string& nameEnd, const std::string& content) {
    Archive archive = OpenCopy(source, target);
    if (!archive)
        return false;
    bool changed = false;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (!name.ends_with(nameEnd))
            continue;
        // The final 0 leaves ownership of the bytes with the caller, whose `content` outlives
        // Write. Several matching parts can share it.
        zip_source_t* data = zip_source_buffer(archive.get(), content.data(), content.size(), 0);
        if (data == nullptr ||
            zip_file_replace(archive.get(), static_cast<zip_uint64_t>(i), data, 0) != 0)
            return false;
        changed = true;
    }
    return Write(archive) && changed;
}

std::string Gzipped(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}
