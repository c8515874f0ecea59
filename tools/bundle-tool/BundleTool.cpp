#include "BundleTool.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/engine/addressables/ContentCatalogData.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Json.h"

namespace Orbina::Tools {

namespace fs = std::filesystem;
using namespace Engine::AddressableAssets;

namespace {

void CheckComponent(const std::string& name, const char* what) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\\0#", 4)) != std::string::npos) {
        throw Runtime::ArgumentException(std::string(what) + " \"" + name +
                                         "\" must be one plain name (no '/', '\\', '#', NUL, '.' or '..')");
    }
}

std::string TypeOf(const std::string& file) {
    auto ends = [&](std::string_view s) {
        return file.size() >= s.size() && std::equal(s.rbegin(), s.rend(), file.rbegin(), [](char a, char b) {
                   return a == static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
               });
    };
    if (ends(".png")) {
        return "Texture2D";
    }
    if (ends(".wav")) {
        return "AudioClip";
    }
    if (ends(".mp4") || ends(".webm") || ends(".mov")) {
        return "VideoClip";
    }
    if (ends(".prefab")) {
        return "GameObject";
    }
    if (ends(".scene")) {
        return "Scene";
    }
    return "TextAsset";
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        throw Runtime::IOException("Cannot read \"" + p.string() + "\"");
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAtomically(const fs::path& target, const std::string& text) {
    fs::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            throw Runtime::IOException("Cannot write \"" + temp.string() + "\"");
        }
    }
    fs::rename(temp, target);
}

void WriteZip(const fs::path& target, const fs::path& root, const std::vector<std::string>& files) {
    fs::path temp = target;
    temp += ".tmp";
    fs::remove(temp);
    int code = 0;
    zip_t* z = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        throw Runtime::IOException("Cannot create \"" + temp.string() + "\"");
    }
    for (const auto& f : files) {
        zip_source_t* src = zip_source_file(z, (root / f).c_str(), 0, -1);
        if (!src || zip_file_add(z, f.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            if (src) {
                zip_source_free(src);
            }
            std::string error = zip_strerror(z);
            zip_discard(z);
            throw Runtime::IOException("Cannot add \"" + f + "\" to \"" + target.string() + "\": " + error);
        }
    }
    if (zip_close(z) != 0) {
        std::string error = zip_strerror(z);
        zip_discard(z);
        throw Runtime::IOException("Cannot write \"" + target.string() + "\": " + error);
    }
    fs::rename(temp, target);
}

void CopyFolder(const fs::path& target, const fs::path& root, const std::vector<std::string>& files) {
    fs::path temp = target;
    temp += ".tmp";
    fs::remove_all(temp);
    for (const auto& f : files) {
        fs::create_directories((temp / f).parent_path());
        fs::copy_file(root / f, temp / f);
    }
    fs::remove_all(target);
    fs::rename(temp, target);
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
        if (e.is_directory() && !e.is_symlink()) {
            bundleDirs.push_back(e.path());
        }
    }
    std::sort(bundleDirs.begin(), bundleDirs.end());
    fs::create_directories(output);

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
                files.push_back(fs::relative(it->path(), dir).generic_string());
            }
        }
        std::sort(files.begin(), files.end());
        std::string fileName = bundleName + ".bundle";
        fs::path target = output / fileName;
        if (options.folders) {
            CopyFolder(target, dir, files);
        } else {
            WriteZip(target, dir, files);
        }
        AssetBundleRequestOptions data;
        data.BundleName = bundleName;
        data.BundleSize = options.folders ? 0 : static_cast<std::int64_t>(fs::file_size(target));
        int bundleEntry = static_cast<int>(catalog.Entries.size());
        catalog.InternalIds.push_back("#" + options.catalogId + "#/" + fileName);
        catalog.Entries.push_back({{fileName},
                                   static_cast<int>(catalog.InternalIds.size()) - 1,
                                   "AssetBundleProvider",
                                   "AssetBundle",
                                   {},
                                   data});
        for (const auto& f : files) {
            std::string type = TypeOf(f);
            std::vector<std::string> keys{f};
            for (const auto& [key, names] : labels) {
                bool match = key == f || (!key.empty() && key.back() == '/' && f.rfind(key, 0) == 0);
                if (match) {
                    for (const auto& n : names) {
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
    WriteAtomically(output / ContentCatalogData::kFileName, catalog.ToJson());
    return result;
}

} // namespace Orbina::Tools
