#include "platform/engine/addressables/AssetBundle.h"

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/addressables/ContentLocations.h"
#include "platform/runtime/BoundedRead.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/LocalTimeZone.h"
#include "platform/runtime/PathComponent.h"

namespace Engine::AddressableAssets {

namespace fs = std::filesystem;

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const {
        if (z) {
            zip_discard(z);
        }
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

ZipPtr OpenZipFile(const std::string& path) {
    Runtime::KeepLocalTimeZone();
    int code = 0;
    ZipPtr z(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!z) {
        throw Runtime::IOException("Cannot open the bundle archive \"" + path + "\": " + ZipErrorText(code));
    }
    return z;
}

// Archives up to this size are read into memory when opened. A larger one is read entry by entry
// from the file, with a seek and a few reads each: a script bundle of tens of thousands of scripts
// (about 280 bytes each, 5.6 MB for 20,000) must be below it, or its fill pays those calls per script.
constexpr std::uintmax_t kWholeReadBundleBytes = std::uintmax_t{8} << 20;

// Inflates the raw deflate streams of entries with one inflater per thread, reset between
// entries: a script bundle holds hundreds of entries of a few bytes each, for which setting up
// libzip's decompression and checksum layers (and a fresh inflate window) cost more than the read.
class RawInflater {
public:
    RawInflater() { ready_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
    ~RawInflater() {
        if (ready_) {
            inflateEnd(&z_);
        }
    }
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;

    static RawInflater& ForThisThread() {
        thread_local RawInflater inflater;
        return inflater;
    }

    bool Ready() const { return ready_; }
    z_stream& Stream() { return z_; }

private:
    z_stream z_{};
    bool ready_ = false;
};

// An entry read through its raw (still compressed) bytes, with the size and CRC-32 checked here;
// nothing when the entry is not a plain stored or deflated one, for libzip's own reader to handle.
// Throws the same texts as that reader.
std::optional<std::string> ReadPlainZipEntry(zip_t* z, zip_int64_t index, const zip_stat_t& st,
                                             const std::string& what) {
    constexpr zip_uint64_t kNeeded =
        ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    const bool deflated = st.comp_method == ZIP_CM_DEFLATE;
    if ((st.valid & kNeeded) != kNeeded || st.encryption_method != ZIP_EM_NONE ||
        !(deflated || st.comp_method == ZIP_CM_STORE)) {
        return std::nullopt;
    }
    RawInflater& inflater = RawInflater::ForThisThread();
    if (deflated && (!inflater.Ready() || inflateReset(&inflater.Stream()) != Z_OK)) {
        return std::nullopt;
    }
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
    if (!f) {
        throw Runtime::IOException("Cannot read \"" + what + "\": " + zip_strerror(z));
    }
    bool failed = false;
    bool ended = !deflated;
    auto readRaw = [&](void* buffer, std::size_t count) -> std::size_t {
        zip_int64_t n = zip_fread(f, buffer, count);
        failed = failed || n < 0;
        return n < 0 ? 0 : static_cast<std::size_t>(n);
    };
    unsigned char input[16 * 1024];
    z_stream& zs = inflater.Stream();
    zs.avail_in = 0;
    auto readInflated = [&](void* buffer, std::size_t count) -> std::size_t {
        zs.next_out = static_cast<Bytef*>(buffer);
        zs.avail_out = static_cast<uInt>(std::min<std::size_t>(count, UINT_MAX));
        const uInt wanted = zs.avail_out;
        while (zs.avail_out > 0 && !ended && !failed) {
            if (zs.avail_in == 0) {
                const std::size_t n = readRaw(input, sizeof input);
                if (n == 0) {
                    failed = true; // the stream stops before its end
                    break;
                }
                zs.next_in = input;
                zs.avail_in = static_cast<uInt>(n);
            }
            const int result = inflate(&zs, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                ended = true;
            } else if (result != Z_OK) {
                failed = true;
            }
        }
        return wanted - zs.avail_out;
    };
    std::string data;
    const auto size = static_cast<std::int64_t>(st.size);
    const bool whole = deflated ? Runtime::ReadToEndBounded(readInflated, size, data, size)
                                : Runtime::ReadToEndBounded(readRaw, size, data, size);
    zip_fclose(f);
    if (failed || !whole || !ended || data.size() != st.size ||
        crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()) != st.crc) {
        throw Runtime::IOException("Cannot read \"" + what + "\": the archive entry is damaged");
    }
    return data;
}

// The entry's bytes. Its table size only checks the result: the buffer grows with the bytes
// really inflated, and neither a claim nor data above the entry limit is taken.
std::string ReadZipEntry(zip_t* z, zip_int64_t index, const std::string& what) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        throw Runtime::IOException("Cannot read \"" + what + "\": " + zip_strerror(z));
    }
    const std::int64_t limit = Runtime::ReadLimits::MaxEntryBytes();
    if (st.size > static_cast<zip_uint64_t>(limit)) {
        throw Runtime::IOException("Cannot read \"" + what +
                                   "\": " + Runtime::ReadLimits::TooLargeMessage("archive entry", limit));
    }
    if (auto data = ReadPlainZipEntry(z, index, st, what)) {
        return std::move(*data);
    }
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0);
    if (!f) {
        throw Runtime::IOException("Cannot read \"" + what + "\": " + zip_strerror(z));
    }
    std::string data;
    bool failed = false;
    const bool whole = Runtime::ReadToEndBounded(
        [&](void* buffer, std::size_t count) -> std::size_t {
            zip_int64_t n = zip_fread(f, buffer, count);
            failed = n < 0;
            return failed ? 0 : static_cast<std::size_t>(n);
        },
        static_cast<std::int64_t>(st.size), data, static_cast<std::int64_t>(st.size));
    zip_fclose(f);
    if (failed || !whole || data.size() != st.size) {
        throw Runtime::IOException("Cannot read \"" + what + "\": the archive entry is damaged");
    }
    return data;
}

// A whole plain file, up to the entry limit.
std::string ReadWholeFile(const fs::path& path, const std::string& what, std::int64_t declared = -1) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Runtime::IOException("Cannot read \"" + what + "\"");
    }
    const std::int64_t limit = Runtime::ReadLimits::MaxEntryBytes();
    std::string data;
    const bool whole = Runtime::ReadToEndBounded(
        [&](void* buffer, std::size_t count) -> std::size_t {
            in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
            return static_cast<std::size_t>(in.gcount());
        },
        limit, data, declared);
    if (in.bad()) {
        throw Runtime::IOException("Cannot read \"" + what + "\"");
    }
    if (!whole) {
        throw Runtime::IOException("Cannot read \"" + what +
                                   "\": " + Runtime::ReadLimits::TooLargeMessage("file", limit));
    }
    return data;
}

} // namespace

struct AssetBundle::Impl {
    std::string name;
    // Folder bundles.
    fs::path folder;
    // Zip bundles (the memory buffer, when there is one, outlives the archive).
    std::string buffer;
    ZipPtr zip;
    // Zip bundles: the entry names (views of the archive's own names, which live as long as it
    // is open) sorted, each with its index; a name listed twice keeps its first entry.
    std::vector<std::pair<std::string_view, zip_int64_t>> entries;
    const std::pair<std::string_view, zip_int64_t>* Find(std::string_view name) const {
        auto it = std::lower_bound(entries.begin(), entries.end(), name,
                                   [](const auto& e, std::string_view n) { return e.first < n; });
        return it != entries.end() && it->first == name ? &*it : nullptr;
    }
    std::set<std::string> folderFiles;
};

AssetBundle::AssetBundle(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    SetName(impl_->name);
}

AssetBundle::~AssetBundle() = default;

namespace {

void IndexZip(AssetBundle::Impl& impl);

// Opens the archive held in `impl.buffer`; `what` starts the error message.
void OpenBufferedZip(AssetBundle::Impl& impl, const std::string& what) {
    Runtime::KeepLocalTimeZone();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(impl.buffer.data(), impl.buffer.size(), 0, &error);
    if (!src) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Runtime::IOException(what + text);
    }
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!z) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        zip_source_free(src);
        throw Runtime::IOException(what + text);
    }
    zip_error_fini(&error);
    impl.zip.reset(z);
    IndexZip(impl);
}

} // namespace

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes, std::string name) {
    auto impl = std::make_unique<Impl>();
    impl->name = std::move(name);
    impl->buffer = std::move(bytes);
    OpenBufferedZip(*impl, "Cannot open the bundle \"" + impl->name + "\": ");
    return std::shared_ptr<AssetBundle>(new AssetBundle(std::move(impl)));
}

namespace {

void IndexZip(AssetBundle::Impl& impl) {
    zip_int64_t count = zip_get_num_entries(impl.zip.get(), 0);
    impl.entries.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    bool sorted = true;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* n = zip_get_name(impl.zip.get(), static_cast<zip_uint64_t>(i), 0);
        if (!n) {
            continue;
        }
        const std::string_view entry(n);
        if (!entry.empty() && entry.back() == '/') {
            continue; // a directory entry
        }
        if (Runtime::IsPlainRelativePath(entry)) {
            sorted = sorted && (impl.entries.empty() || impl.entries.back().first < entry);
            impl.entries.emplace_back(entry, i);
        }
    }
    // Bundles are mostly written in name order, and then there is nothing left to do.
    if (!sorted) {
        std::stable_sort(impl.entries.begin(), impl.entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        impl.entries.erase(std::unique(impl.entries.begin(), impl.entries.end(),
                                       [](const auto& a, const auto& b) { return a.first == b.first; }),
                           impl.entries.end());
    }
}

// The package archives: the base package named by the path, then the split packages beside it.
std::vector<fs::path> PackageArchives(const fs::path& base) {
    std::vector<fs::path> archives{base};
    std::error_code ec;
    std::vector<fs::path> splits;
    for (const auto& e : fs::directory_iterator(base.parent_path(), ec)) {
        if (e.path().extension() == ".apk" && e.path() != base && e.is_regular_file(ec)) {
            splits.push_back(e.path());
        }
    }
    std::sort(splits.begin(), splits.end());
    archives.insert(archives.end(), splits.begin(), splits.end());
    return archives;
}

// Reads "jar:file://<archive>!/<entry>" from the base package or a split package beside it.
std::string ReadPackageEntry(const std::string& path) {
    auto location = Detail::SplitPackageLocation(path);
    if (!location) {
        throw Runtime::FileNotFoundException("No file at \"" + path + "\"");
    }
    const std::string& archive = location->archive;
    const std::string& entry = location->entry;
    if (!Runtime::IsPlainRelativePath(entry)) {
        throw Runtime::ArgumentException("The path \"" + path + "\" leaves the package");
    }
    for (const auto& a : PackageArchives(archive)) {
        std::error_code ec;
        if (!fs::is_regular_file(a, ec)) {
            continue;
        }
        auto z = OpenZipFile(a.string());
        zip_int64_t index = zip_name_locate(z.get(), entry.c_str(), 0);
        if (index >= 0) {
            return ReadZipEntry(z.get(), index, path);
        }
    }
    throw Runtime::FileNotFoundException("No file at \"" + path + "\" in the installed package");
}

} // namespace

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& rawPath) {
    if (rawPath.rfind("jar:", 0) == 0) {
        return LoadFromMemory(ReadPackageEntry(rawPath), fs::path(rawPath).filename().string());
    }
    std::string path = Detail::StripFileUrl(rawPath);
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        throw Runtime::FileNotFoundException("No bundle at \"" + rawPath + "\"");
    }
    auto impl = std::make_unique<Impl>();
    impl->name = fs::path(path).filename().string();
    if (fs::is_directory(status)) {
        impl->folder = fs::path(path);
        for (auto it = fs::recursive_directory_iterator(impl->folder, ec); !ec && it != fs::end(it);
             it.increment(ec)) {
            // Symbolic links are neither followed nor served: a bundle holds its own files only.
            if (it->is_symlink(ec)) {
                if (it->is_directory(ec)) {
                    it.disable_recursion_pending();
                }
                continue;
            }
            if (it->is_regular_file(ec)) {
                auto rel = fs::relative(it->path(), impl->folder, ec).generic_string();
                if (!ec && Runtime::IsPlainRelativePath(rel)) {
                    impl->folderFiles.insert(rel);
                }
            }
        }
        if (ec) {
            throw Runtime::IOException("Cannot list the bundle folder \"" + rawPath + "\": " + ec.message());
        }
        return std::shared_ptr<AssetBundle>(new AssetBundle(std::move(impl)));
    }
    // A small archive is read in one go: its entries are then read from memory, not with a seek
    // and a few reads of the file each (a script bundle holds hundreds of entries of a few bytes).
    const auto size = fs::file_size(path, ec);
    if (!ec && size <= kWholeReadBundleBytes) {
        impl->buffer = ReadWholeFile(path, rawPath, static_cast<std::int64_t>(size));
        OpenBufferedZip(*impl, "Cannot open the bundle archive \"" + path + "\": ");
    } else {
        impl->zip = OpenZipFile(path);
        IndexZip(*impl);
    }
    return std::shared_ptr<AssetBundle>(new AssetBundle(std::move(impl)));
}

std::string AssetBundle::ReadFile(const std::string& rawPath) {
    if (rawPath.rfind("jar:", 0) == 0) {
        return ReadPackageEntry(rawPath);
    }
    std::string path = Detail::StripFileUrl(rawPath);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        throw Runtime::FileNotFoundException("No file at \"" + rawPath + "\"");
    }
    return ReadWholeFile(path, rawPath);
}

bool AssetBundle::Contains(const std::string& assetPath) const {
    return impl_->zip ? impl_->Find(assetPath) != nullptr : impl_->folderFiles.count(assetPath) > 0;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    if (impl_->zip) {
        names.reserve(impl_->entries.size());
        for (const auto& [name, _] : impl_->entries) {
            names.emplace_back(name);
        }
    } else {
        names.assign(impl_->folderFiles.begin(), impl_->folderFiles.end());
    }
    return names;
}

std::string AssetBundle::ReadBytes(const std::string& assetPath) const {
    // Both indexes hold plain paths only, so a name found in the index needs no check of its own.
    if (impl_->zip) {
        if (const auto* entry = impl_->Find(assetPath)) {
            return ReadZipEntry(impl_->zip.get(), entry->second, assetPath);
        }
    }
    if (!Runtime::IsPlainRelativePath(assetPath)) {
        throw Runtime::ArgumentException("The asset path \"" + assetPath + "\" leaves the bundle");
    }
    if (impl_->zip || !impl_->folderFiles.count(assetPath)) {
        throw Runtime::FileNotFoundException("The bundle \"" + impl_->name + "\" has no asset \"" +
                                             assetPath + "\"");
    }
    // Checked again at read time: the file must still be a plain file, reached without links.
    fs::path p = impl_->folder;
    std::stringstream parts(assetPath);
    std::string part;
    while (std::getline(parts, part, '/')) {
        p /= part;
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) {
            throw Runtime::FileNotFoundException("The bundle \"" + impl_->name + "\" has no asset \"" +
                                                 assetPath + "\"");
        }
    }
    return ReadWholeFile(p, p.string());
}

} // namespace Engine::AddressableAssets
