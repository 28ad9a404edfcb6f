/*
 * Wraps a read-only zip archive, opened from a file or from a copy of bytes in memory, behind
 * lookups by entry name. The two loaders return null and an optional error text on failure; on
 * success the bundle owns the libzip handle until its destructor. Reads take a size limit and give
 * a whole entry or nothing. Verify is a separate pass that decompresses the entries to detect
 * damage without keeping their contents.
 */
#include "content/AssetBundle.h"

#include <zip.h>

#include <utility>

namespace Quillmere::Helpers {

namespace {
std::string FileNameOf(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

// name_ is computed from the member path_, since the parameter has been moved from by then, so
// path_ must be declared before name_ in the class.
AssetBundle::AssetBundle(Key, zip* archive, std::string path, std::shared_ptr<std::vector<uint8_t>> memory)
    : archive_(archive), path_(std::move(path)), name_(FileNameOf(path_)), memory_(std::move(memory)) {}

// The archive is discarded in the destructor body, before the members go, because a memory archive
// still refers to the buffer in memory_.
AssetBundle::~AssetBundle() {
    if (archive_) zip_discard(archive_);
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
    int code = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        if (error) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, code);
            *error = zip_error_strerror(&ze);
            zip_error_fini(&ze);
        }
        return nullptr;
    }
    return std::make_unique<AssetBundle>(Key{}, archive, path, nullptr);
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromMemory(const std::vector<uint8_t>& bytes,
                                                         std::string* error) {
    // The archive reads from this private copy, not from the caller's vector. The 0 passed to
    // zip_source_buffer_create leaves the freeing to this class, so the bundle keeps the shared
    // pointer.
    auto memory = std::make_shared<std::vector<uint8_t>>(bytes);
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* source = zip_source_buffer_create(memory->data(), memory->size(), 0, &ze);
    if (!source) {
        if (error) *error = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return nullptr;
    }
    zip* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (!archive) {
        if (error) *error = zip_error_strerror(&ze);
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it and it must not be freed here.
        zip_source_free(source);
        zip_error_fini(&ze);
        return nullptr;
    }
    zip_error_fini(&ze);
    return std::make_unique<AssetBundle>(Key{}, archive, "", std::move(memory));
}

bool AssetBundle::Contains(const std::string& assetName) const {
    return zip_name_locate(archive_, assetName.c_str(), 0) >= 0;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0);
        if (!name) continue;
        std::string n(name);
        // Directory entries end in a slash: "icons/" is dropped, "icons/a.png" is kept.
        if (!n.empty() && n.back() == '/') continue;
        names.push_back(std::move(n));
    }
    return names;
}

std::optional<std::vector<uint8_t>> AssetBundle::ReadBytes(const std::string& assetName,
                                                           size_t maxBytes) const {
    zip_int64_t index = zip_name_locate(archive_, assetName.c_str(), 0);
    if (index < 0) return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    // The declared size is tested before the buffer is allocated; an entry of exactly maxBytes
    // still passes.
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE) || st.size > maxBytes)
        return std::nullopt;
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(st.size));
    zip_int64_t total = 0;
    // zip_fread may deliver less than asked for, so it is repeated until the buffer is full. An
    // early end or an error gives nullopt, not a partial entry.
    while (total < static_cast<zip_int64_t>(bytes.size())) {
        zip_int64_t n = zip_fread(file, bytes.data() + total, bytes.size() - static_cast<size_t>(total));
        if (n <= 0) break;
        total += n;
    }
    zip_fclose(file);
    if (total != static_cast<zip_int64_t>(bytes.size())) return std::nullopt;
    return bytes;
}

std::optional<std::string> AssetBundle::ReadText(const std::string& assetName, size_t maxBytes) const {
    auto bytes = ReadBytes(assetName, maxBytes);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool AssetBundle::Verify(std::string* error, size_t maxEntryBytes) const {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    zip_int64_t count = zip_get_num_entries(archive_, 0);
    std::vector<char> buffer(64 * 1024);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &st) != 0)
            return fail("entry " + std::to_string(i) + " cannot be read");
        std::string name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : std::to_string(i);
        if ((st.valid & ZIP_STAT_SIZE) && st.size > maxEntryBytes)
            return fail("entry '" + name + "' is too large");
        zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(i), 0);
        if (!file) return fail("entry '" + name + "' cannot be opened: " + zip_strerror(archive_));
        zip_uint64_t total = 0;
        zip_int64_t n = 0;
        // Reading on until 0 takes libzip to the end of the data, where it compares the checksum.
        // The limit is tested again on the real bytes, as the declared size may be absent or
        // wrong.
        while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) {
            total += static_cast<zip_uint64_t>(n);
            if (total > maxEntryBytes) break;
        }
        // The message belongs to the open file, so it is copied before zip_fclose.
        std::string why = n < 0 ? zip_file_strerror(file) : std::string();
        zip_fclose(file);
        if (n < 0) return fail("entry '" + name + "' is damaged: " + why);
        if (total > maxEntryBytes) return fail("entry '" + name + "' is too large");
        if ((st.valid & ZIP_STAT_SIZE) && total != st.size) return fail("entry '" + name + "' is short");
    }
    return true;
}

}  // namespace Quillmere::Helpers
