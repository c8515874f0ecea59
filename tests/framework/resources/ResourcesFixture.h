#pragma once
// A fixture that builds a small catalog with the bundle tool from files the test writes, loads it
// into the store and resolves its "#<id>#" bundle locations through the internal-id transform.

#include <png.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/CoroutineRunner.h"
#include "platform/engine/addressables/Addressables.h"
#include "support/EngineHarness.h"

namespace ResourcesTesting {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A w x h RGBA PNG.
inline std::string Png(int w, int h) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 4), 200);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// A mono 16-bit PCM WAV of `frames` silent sample frames.
inline std::string Wav(int rate, int frames) {
    auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    };
    auto le16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    const std::uint32_t dataSize = static_cast<std::uint32_t>(frames) * 2;
    std::string s = "RIFF" + le32(36 + dataSize) + "WAVE";
    s += "fmt " + le32(16) + le16(1) + le16(1) + le32(static_cast<std::uint32_t>(rate)) +
         le32(static_cast<std::uint32_t>(rate) * 2) + le16(2) + le16(16);
    s += "data" + le32(dataSize) + std::string(dataSize, '\0');
    return s;
}

// Builds "catalog_ab.json" and its bundles from `source` into `output`; the tool's exit status.
inline int RunBundleTool(const fs::path& source, const fs::path& output, const std::string& id,
                         bool folders) {
    const std::string command = std::string("'") + ORBINA_BUNDLE_TOOL + "' '" + source.string() + "' '" +
                                output.string() + "' --catalog-id '" + id + "'" +
                                (folders ? " --folders" : "") + " >/dev/null 2>&1";
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Resolves a bundle location whose internal id begins with "#<id>#" to the folder of that id;
// anything else keeps its internal id.
inline Engine::AddressableAssets::InternalIdTransform
CatalogKeyTransform(std::map<std::string, std::string> folders) {
    return Engine::AddressableAssets::InternalIdTransform(
        [folders](const Engine::AddressableAssets::ResourceLocation& location) -> std::string {
            const auto& id = location.InternalId();
            if (!location.Data() || id.size() < 2 || id[0] != '#') {
                return id;
            }
            const auto end = id.find('#', 1);
            if (end == std::string::npos) {
                return id;
            }
            auto it = folders.find(id.substr(1, end - 1));
            return it == folders.end() ? id : it->second + id.substr(end + 1);
        });
}

// The engine of one test with a catalog "Main" built from the files given to Build.
class CatalogTest : public Orbina::Testing::EngineTest {
public:
    // Files by bundle name, then address.
    using Files = std::map<std::string, std::map<std::string, std::string>>;

protected:
    void TearDown() override { Engine::AddressableAssets::Addressables::Shutdown(); }

    fs::path Source() const { return const_cast<CatalogTest*>(this)->Harness().Root() / "source"; }
    // Where a downloaded module would lie: the store reads catalogs from the persistent folder.
    fs::path Output() const { return const_cast<CatalogTest*>(this)->Harness().PersistentPath() / "catalog"; }

    // Writes the files, builds the catalog (zip bundles, or folders) and loads it into the store.
    void Build(const Files& files, bool folders = false, const std::string& labelsJson = {}) {
        for (const auto& [bundle, assets] : files) {
            for (const auto& [address, bytes] : assets) {
                WriteFile(Source() / bundle / address, bytes);
            }
        }
        if (!labelsJson.empty()) {
            WriteFile(Source() / "labels.json", labelsJson);
        }
        ASSERT_EQ(RunBundleTool(Source(), Output(), "Main", folders), 0);
        using Engine::AddressableAssets::Addressables;
        Addressables::SetInternalIdTransformFunc(CatalogKeyTransform({{"Main", Output().string()}}));
        auto catalog = Addressables::LoadContentCatalogAsync((Output() / "catalog_ab.json").string());
        ASSERT_TRUE(Harness().StepUntil([&] { return catalog.IsDone(); }, 100));
        ASSERT_EQ(catalog.Status(), Engine::AddressableAssets::AsyncOperationStatus::Succeeded);
        Addressables::Release(catalog);
    }

    // Runs a frame routine without owner (its first step runs at once).
    void Run(Engine::Coroutine routine) {
        Engine::CoroutineRunner::Instance().Start(std::weak_ptr<void>(), std::move(routine));
    }

    // Whether some captured log line contains every part.
    bool Logged(std::initializer_list<std::string_view> parts) const {
        for (const auto& line : Log()) {
            bool all = true;
            for (auto part : parts) {
                all = all && line.message.find(part) != std::string::npos;
            }
            if (all) {
                return true;
            }
        }
        return false;
    }
    int CountLogged(std::string_view part) const {
        int count = 0;
        for (const auto& line : Log()) {
            count += line.message.find(part) != std::string::npos ? 1 : 0;
        }
        return count;
    }
};

// A prefab description with no components.
inline std::string PrefabJson(const std::string& name) {
    return "{ \"name\": \"" + name + "\", \"active\": true, \"components\": [], \"children\": [] }";
}

} // namespace ResourcesTesting
