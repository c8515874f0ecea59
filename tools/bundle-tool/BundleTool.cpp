/*
 * Turns each first-level folder of a source tree into a bundle named by its content, and writes a
 * catalog that lists the bundles and their assets. BuildCatalog drives it: it reads the labels,
 * notes which bundles the catalog already in the output folder names, then packs each folder
 * through ZipBytes or CopyFolder under a name that carries a Digest. Indexes tie the catalog
 * together: an entry points at its internal id, and an asset entry at its bundle's entry. The
 * order matters: old names are read first, bundles written next, the catalog replaced after them,
 * and stale files deleted last.
 */
#include "BundleTool.h"

#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/engine/addressables/ContentCatalogData.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Json.h"

namespace Orbina::Tools {

namespace fs = std::filesystem;
using namespace Engine::AddressableAssets;

namespace {

// Guards names that go into both file names and "#<id>#/" internal ids, where a separator would
// change the path and a '#' would blur the end of the prefix. "ui" passes; "a/b", ".." and an
// empty name throw.
void CheckComponent(const std::string& name, const char* what) {
    // The length 4 is given because the set contains a NUL; built from the bare literal, the
    // string would stop there and lose the '#'.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\\0#", 4)) != std::string::npos) {
        throw Runtime::ArgumentException(std::string(what) + " \"" + name +
                                         "\" must be one plain name (no '/', '\\', '#', NUL, '.' or '..')");
    }
}

// Picks the type from the suffix alone, never from the content. The result also decides the
// provider in BuildCatalog, where "Scene" is treated apart from the rest.
std::string TypeOf(const std::string& file) {
    auto ends = [&](std::string_view s) {
        // Compares from the back and lowercases only the file's characters, so "Logo.PNG" matches
        // ".png" while a suffix passed in must itself be lower case. The size check comes first
        // because std::equal would otherwise run past the front of a shorter name.
        return file.size() >= s.size() && std::equal(s.rbegin(), s.rend(), file.rbegin(), [](char a, char b) {
                   return a == static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
               });
    };
    if (ends(".png")) {
        return "Texture2D";
    }
    // Audio clips; the engine reads WAV data, whatever the address's extension.
    if (ends(".wav") || ends(".mp3")) {
        return "AudioClip";
    }
    if (ends(".mp4") || ends(".webm") || ends(".mov")) {
        return "VideoClip";
    }
    if (ends(".anim")) {
        return "AnimationClip";
    }
    if (ends(".prefab")) {
        return "GameObject";
    }
    if (ends(".scene")) {
        return "Scene";
    }
    return "TextAsset";
}

// Binary mode keeps the bytes as they are on every platform; the digests and the copied files
// depend on that.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        throw Runtime::IOException("Cannot read \"" + p.string() + "\"");
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first 16 hex digits of a SHA-256 over the parts, each followed by a NUL.
class Digest {
public:
    Digest() : ctx_(EVP_MD_CTX_new()) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) {
            throw Runtime::InvalidOperationException("Cannot start a SHA-256 digest");
        }
    }
    ~Digest() { EVP_MD_CTX_free(ctx_); }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    Digest& Add(std::string_view part) {
        EVP_DigestUpdate(ctx_, part.data(), part.size());
        // The empty literal still holds one NUL byte, which is what gets hashed. It keeps part
        // borders distinct: "ab" then "c" gives another digest than "a" then "bc".
        EVP_DigestUpdate(ctx_, "", 1);
        return *this;
    }
    // Finishes the digest, so call it once and add nothing afterwards. The first 8 bytes become
    // two digits each, high half first: a byte of 0xA7 gives "a7".
    std::string Hex16() {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_DigestFinal_ex(ctx_, md, &n);
        static const char* digits = "0123456789abcdef";
        std::string hex;
        for (unsigned int i = 0; i < 8 && i < n; ++i) {
            hex += digits[md[i] >> 4];
            hex += digits[md[i] & 15];
        }
        return hex;
    }

private:
    EVP_MD_CTX* ctx_;
};

// The bytes of a zip archive holding the files (read from root), built in memory.
std::string ZipBytes(const fs::path& root, const std::vector<std::string>& files, const std::string& what) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // On success the archive takes over the buffer source; on failure it still belongs to this
    // function, hence the free in the error branch.
    zip_t* z = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    if (!z) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        if (buffer) {
            zip_source_free(buffer);
        }
        throw Runtime::IOException("Cannot build \"" + what + "\": " + text);
    }
    zip_error_fini(&error);
    zip_source_keep(buffer); // the archive's bytes stay readable after the close
    // Discarding drops the archive's hold on the buffer and the free drops the one added by
    // zip_source_keep. The message arrives as a std::string, copied before the archive that owns
    // the error text goes away.
    auto fail = [&](const std::string& text) {
        zip_discard(z);
        zip_source_free(buffer);
        throw Runtime::IOException("Cannot build \"" + what + "\": " + text);
    };
    for (const auto& f : files) {
        zip_source_t* src = zip_source_file(z, (root / f).c_str(), 0, -1);
        // A successful add hands src to the archive, so it is freed here only when the add fails.
        if (!src || zip_file_add(z, f.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            if (src) {
                zip_source_free(src);
            }
            fail("cannot add \"" + f + "\": " + zip_strerror(z));
        }
    }
    // libzip reads the source files during the close, so one that cannot be read shows up here
    // rather than at the add. After a failed close the archive is still open, which is why fail
    // may discard it.
    if (zip_close(z) != 0) {
        fail(zip_strerror(z));
    }
    std::string bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > 0 &&
        zip_source_open(buffer) == 0) {
        bytes.resize(static_cast<std::size_t>(st.size));
        zip_int64_t n = zip_source_read(buffer, bytes.data(), bytes.size());
        zip_source_close(buffer);
        bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    }
    zip_source_free(buffer);
    if (bytes.empty()) {
        // libzip writes nothing for an archive without entries: the end record alone is the empty archive.
        bytes = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    }
    return bytes;
}

// A folder bundle: the files copied into a staging folder beside the target, then renamed into
// place. A target already there holds the same content (its name is that content's digest).
void CopyFolder(const fs::path& target, const fs::path& root, const std::vector<std::string>& files) {
    if (fs::is_directory(fs::symlink_status(target))) {
        return;
    }
    // Staging in the same parent keeps the rename within one file system. For
    // "ui_0123456789abcdef.bundle" the folder is ".ui_0123456789abcdef.bundle.partial", a form the
    // cleanup in BuildCatalog recognises.
    fs::path staging = target.parent_path() / ("." + target.filename().string() + ".partial");
    // Leftovers of an interrupted run would otherwise be renamed into place along with the new
    // files.
    fs::remove_all(staging);
    for (const auto& f : files) {
        fs::create_directories((staging / f).parent_path());
        Runtime::WriteFileAtomically((staging / f).string(), ReadText(root / f));
    }
    // With no files the loop creates nothing, and the rename needs a folder to move.
    fs::create_directories(staging);
    fs::rename(staging, target);
}

// The bundle file names a catalog in the output folder names under "#<id>#/"; empty when there is
// no readable catalog.
std::set<std::string> BundleFilesOf(const fs::path& catalogPath, const std::string& catalogId) {
    std::set<std::string> names;
    std::error_code ec;
    if (!fs::is_regular_file(catalogPath, ec)) {
        return names;
    }
    try {
        const std::string prefix = "#" + catalogId + "#/";
        const auto catalog = ContentCatalogData::FromJson(ReadText(catalogPath));
        for (const auto& id : catalog->InternalIds) {
            // Searching only at position 0 makes this a starts-with test. With id "main",
            // "#main#/ui_0123456789abcdef.bundle" yields "ui_0123456789abcdef.bundle", while plain
            // asset addresses are passed over.
            if (id.rfind(prefix, 0) == 0) {
                names.insert(id.substr(prefix.size()));
            }
        }
    } catch (const Runtime::Exception&) {
        names.clear(); // unreadable: nothing of it is kept for its readers
    }
    return names;
}

} // namespace

BundleToolResult BuildCatalog(const BundleToolOptions& options) {
    CheckComponent(options.catalogId, "The catalog id");
    fs::path source(options.source);
    fs::path output(options.output);
    if (!fs::is_directory(source)) {
        throw Runtime::DirectoryNotFoundException("No source folder \"" + options.source + "\"");
    }
    // Labels by address or address prefix.
    std::vector<std::pair<std::string, std::vector<std::string>>> labels;
    // The file is optional, and since it is not a folder it never becomes a bundle itself. It is
    // parsed before anything is written, so a malformed one stops the run with the output
    // untouched.
    if (fs::exists(source / "labels.json")) {
        auto json = Runtime::Json::Parse(ReadText(source / "labels.json"));
        for (const auto& [key, list] : json.AsObject("labels.json")) {
            std::vector<std::string> names;
            for (const auto& l : list.AsArray("a label list")) {
                names.push_back(l.AsString("a label"));
            }
            labels.emplace_back(key, std::move(names));
        }
    }

    ContentCatalogData catalog;
    catalog.LocatorId = options.catalogId;
    for (const auto& kind : ProviderKinds()) {
        catalog.ResourceProviderData.push_back(ObjectInitializationData{kind, kind, ""});
    }
    std::vector<fs::path> bundleDirs;
    for (const auto& e : fs::directory_iterator(source)) {
        // is_directory follows links, so a link to a folder has to be ruled out separately.
        if (e.is_directory() && !e.is_symlink()) {
            bundleDirs.push_back(e.path());
        }
    }
    // Directory iteration has no defined order; sorting fixes the order of the catalog entries
    // from run to run.
    std::sort(bundleDirs.begin(), bundleDirs.end());
    fs::create_directories(output);

    // Bundles are written under names of their content's digest and the catalog last, so a reader
    // finds either the old catalog with the old bundles or the new catalog with the new ones.
    const fs::path catalogPath = output / ContentCatalogData::kFileName;
    // Must be read before the new catalog is written over it, or the cleanup at the end could not
    // tell which bundles to keep.
    const std::set<std::string> previous = BundleFilesOf(catalogPath, options.catalogId);
    std::set<std::string> written;
    BundleToolResult result;
    for (const auto& dir : bundleDirs) {
        std::string bundleName = dir.filename().string();
        CheckComponent(bundleName, "The bundle name");
        std::vector<std::string> files;
        for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
             ++it) {
            if (it->is_symlink()) {
                if (it->is_directory()) {
                    it.disable_recursion_pending();
                }
                continue;
            }
            if (it->is_regular_file()) {
                // The address uses forward slashes on every platform, as the label keys do. It
                // also serves as the entry name in the zip and the asset's internal id.
                files.push_back(fs::relative(it->path(), dir).generic_string());
            }
        }
        // The order feeds the digest and the archive layout, so unsorted files could give the same
        // content another name.
        std::sort(files.begin(), files.end());
        std::string key = bundleName + ".bundle";
        AssetBundleRequestOptions data;
        data.BundleName = bundleName;
        std::string fileName;
        if (options.folders) {
            Digest digest;
            for (const auto& f : files) {
                // Names are hashed along with contents, so renaming a file changes the bundle's
                // name too. The zip branch gets the same effect by hashing the whole archive.
                digest.Add(f).Add(ReadText(dir / f));
            }
            fileName = bundleName + "_" + digest.Hex16() + ".bundle";
            CopyFolder(output / fileName, dir, files);
        } else {
            std::string bytes = ZipBytes(dir, files, key);
            fileName = bundleName + "_" + Digest().Add(bytes).Hex16() + ".bundle";
            Runtime::WriteFileAtomically((output / fileName).string(), bytes);
            data.BundleSize = static_cast<std::int64_t>(bytes.size());
        }
        written.insert(fileName);
        // Taken before the push, so it is the index this bundle's own entry will get. If the first
        // bundle has two assets, the entries are 0 for the bundle and 1 and 2 for the assets, and
        // the next bundle gets 3.
        int bundleEntry = static_cast<int>(catalog.Entries.size());
        catalog.InternalIds.push_back("#" + options.catalogId + "#/" + fileName);
        catalog.Entries.push_back({{key},
                                   static_cast<int>(catalog.InternalIds.size()) - 1,
                                   "AssetBundleProvider",
                                   "AssetBundle",
                                   {},
                                   data});
        for (const auto& f : files) {
            std::string type = TypeOf(f);
            // The address is the first key and labels follow it.
            std::vector<std::string> keys{f};
            for (const auto& [labelKey, names] : labels) {
                // A key matches the exact address or, when it ends in '/', everything below it.
                // "Assets/UI/" matches "Assets/UI/logo.png"; "Assets/UI" does not.
                bool match = labelKey == f ||
                             (!labelKey.empty() && labelKey.back() == '/' && f.rfind(labelKey, 0) == 0);
                if (match) {
                    for (const auto& n : names) {
                        // Several label keys can match one file, so a label reached twice is added
                        // once.
                        if (std::find(keys.begin(), keys.end(), n) == keys.end()) {
                            keys.push_back(n);
                        }
                    }
                }
            }
            catalog.InternalIds.push_back(f);
            catalog.Entries.push_back({keys,
                                       static_cast<int>(catalog.InternalIds.size()) - 1,
                                       type == "Scene" ? "SceneProvider" : "BundledAssetProvider",
                                       type,
                                       {bundleEntry},
                                       std::nullopt});
            ++result.assets;
        }
        result.bundles.push_back(fileName);
    }
    catalog.CreateLocator(); // refuses a catalog that would not load
    // If the check before this throws, the old catalog stays in force, and bundles already written
    // remain until a later run's cleanup.
    Runtime::WriteFileAtomically(catalogPath.string(), catalog.ToJson());

    // Bundles of the previous catalog stay for readers that loaded it just before the switch;
    // older ones, and those of interrupted runs, go.
    for (const auto& e : fs::directory_iterator(output)) {
        const std::string name = e.path().filename().string();
        const bool bundle = name.size() > 7 && name.compare(name.size() - 7, 7, ".bundle") == 0;
        // The suffix is 15 characters long, and the leading dot is the one CopyFolder puts before
        // the bundle name. A completed copy has been renamed, so it no longer matches.
        const bool staging = name.front() == '.' && name.size() > 15 &&
                             name.compare(name.size() - 15, 15, ".bundle.partial") == 0;
        if ((bundle && !written.count(name) && !previous.count(name)) || staging) {
            // remove_all handles both zip files and folder bundles.
            fs::remove_all(e.path());
        }
    }
    return result;
}

} // namespace Orbina::Tools
