/*
 * Makes the inputs the store tests load and leads back from a built catalog to its files. Tests
 * write sources with WriteFile, Png and Wav, pack them with RunTool, then load the catalog_ab.json
 * it leaves in the output folder. BundleId and BundleFile parse that same catalog, so they need a
 * successful RunTool into the folder first. KeyTransform gives the hook that turns the keyed ids
 * of such a catalog into real paths at load time.
 */
#pragma once
// Catalogs built with the bundle tool in a temporary folder, for the store's tests.

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/addressables/Addressables.h"
#include "platform/engine/addressables/ContentCatalogData.h"
#include "support/EngineHarness.h"

namespace StoreTesting {

namespace fs = std::filesystem;

// Missing parent folders are made first and an old file is replaced whole. Binary mode and the
// string's own length keep embedded zero bytes.
inline void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, so a missing catalog shows up later, as a
// parse error.
inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A w x h RGBA PNG whose pixel (x, y) is (x, y, 7, 255).
inline std::string Png(int w, int h) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // For a 4 x 3 image, pixel (3, 2) starts at byte (2 * 4 + 3) * 4 = 44.
            auto* p = &pixels[static_cast<std::size_t>((y * w + x) * 4)];
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = 7;
            p[3] = 255;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, libpng only works out the size; the second call writes into a string of that
    // size.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// A 16-bit PCM WAV of `frames` sample frames.
inline std::string Wav(int channels, int rate, int frames) {
    auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    };
    auto le16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    // Bytes per sample frame: 2 channels give 4, so 4000 frames make 16000 data bytes.
    auto block = static_cast<std::uint16_t>(channels * 2);
    std::uint32_t dataSize = static_cast<std::uint32_t>(frames) * block;
    // The 36 counts what follows the size field before the samples: "WAVE" (4), the fmt chunk (24)
    // and the data header (8).
    std::string s = "RIFF" + le32(36 + dataSize) + "WAVE";
    s += "fmt " + le32(16) + le16(1) + le16(static_cast<std::uint16_t>(channels)) +
         le32(static_cast<std::uint32_t>(rate)) + le32(static_cast<std::uint32_t>(rate) * block) +
         le16(block) + le16(16);
    s += "data" + le32(dataSize) + std::string(dataSize, '\0');
    return s;
}

// Runs the bundle tool; returns its exit status.
inline int RunTool(const fs::path& source, const fs::path& output, const std::string& id,
                   bool folders = false) {
    std::string cmd = std::string("'") + ORBINA_BUNDLE_TOOL + "' '" + source.string() + "' '" +
                      output.string() + "' --catalog-id '" + id + "'" + (folders ? " --folders" : "") +
                      " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    // A tool ended by a signal gives -1, so only 0 means success.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The bundle keyed `key` ("main.bundle") in the catalog the tool wrote to `output`: its internal
// id ("#Main#/main_<digest>.bundle") and its file.
inline std::string BundleId(const fs::path& output, const std::string& key) {
    auto catalog =
        Engine::AddressableAssets::ContentCatalogData::FromJson(ReadFile(output / "catalog_ab.json"));
    for (const auto& e : catalog->Entries) {
        if (e.ResourceType == "AssetBundle" && e.Keys.front() == key) {
            return catalog->InternalIds.at(static_cast<std::size_t>(e.InternalId));
        }
    }
    return {};
}

inline fs::path BundleFile(const fs::path& output, const std::string& key) {
    const std::string id = BundleId(output, key);
    // In "#Main#/main_x.bundle" the mark is at 5, and the file name starts at 7. An id without it
    // gives an empty path.
    const auto at = id.find("#/");
    return at == std::string::npos ? fs::path() : output / id.substr(at + 2);
}

// Resolves "#<id>#" at the start of bundle internal ids to the folder registered for the id.
inline Engine::AddressableAssets::InternalIdTransform
KeyTransform(std::map<std::string, std::string> folders) {
    // The map is captured by value, since the hook outlives this call.
    return Engine::AddressableAssets::InternalIdTransform(
        [folders](const Engine::AddressableAssets::ResourceLocation& l) -> std::string {
            const auto& id = l.InternalId();
            // Locations without data keep their id, as do ids with no closing '#' or an
            // unregistered key.
            if (!l.Data() || id.size() < 2 || id[0] != '#') {
                return id;
            }
            auto end = id.find('#', 1);
            if (end == std::string::npos) {
                return id;
            }
            auto it = folders.find(id.substr(1, end - 1));
            return it == folders.end() ? id : it->second + id.substr(end + 1);
        });
}

} // namespace StoreTesting
