// Reading the entries of zip bundles: stored and deflated entries of every size come back as
// written, from memory and from a file; an entry whose data does not match its table is refused;
// the names a bundle serves, whatever order the archive lists them in.

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <functional>

#include "StoreFixture.h"
#include "platform/engine/addressables/AssetBundle.h"
#include "platform/runtime/Exceptions.h"
#include "support/HostileZip.h"

namespace StoreTesting {
namespace {

using Engine::AddressableAssets::AssetBundle;
namespace Hostile = Orbina::Testing::HostileZip;

struct Entry {
    std::string name;
    std::string data;
    zip_int32_t method;
};

// Text that deflate compresses but not to nothing: lines with changing numbers.
std::string Lines(std::size_t bytes) {
    std::string text;
    for (unsigned i = 0; text.size() < bytes; ++i) {
        text += "local v" + std::to_string(i) + " = " + std::to_string(i * 2654435761u) + "\n";
    }
    text.resize(bytes);
    return text;
}

// An archive written by libzip with each entry stored or deflated as asked.
std::string Archive(const fs::path& at, const std::vector<Entry>& entries) {
    int code = 0;
    zip_t* z = zip_open(at.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    for (const auto& e : entries) {
        const zip_int64_t index =
            zip_file_add(z, e.name.c_str(), zip_source_buffer(z, e.data.data(), e.data.size(), 0), 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), e.method, 9);
    }
    zip_close(z);
    return ReadFile(at);
}

std::string Failure(const std::function<void()>& read) {
    try {
        read();
    } catch (const Runtime::IOException& e) {
        return e.Message();
    }
    return "(read)";
}

class BundleEntryTest : public Orbina::Testing::EngineTest {
protected:
    fs::path Path() { return Harness().PersistentPath() / "entries.bundle"; }
};

TEST_F(BundleEntryTest, StoredAndDeflatedEntriesOfEverySizeReadBackFromMemoryAndFile) {
    const std::vector<Entry> entries = {
        {"empty-stored.txt", "", ZIP_CM_STORE},
        {"empty-deflated.txt", "", ZIP_CM_DEFLATE},
        {"tiny-stored.lua.bytes", "return 1\n", ZIP_CM_STORE},
        {"tiny-deflated.lua.bytes", "local M = {}\nreturn M\n", ZIP_CM_DEFLATE},
        // More compressed input than one read takes, and more output than the first buffer holds.
        {"big-deflated.txt", Lines(300 * 1024), ZIP_CM_DEFLATE},
        {"big-stored.txt", Lines(70 * 1024), ZIP_CM_STORE},
        // Bytes deflate cannot shrink.
        {"noise-deflated.bin",
         [] {
             std::string noise;
             std::uint32_t x = 12345;
             for (int i = 0; i < 50000; ++i) {
                 x = x * 1103515245u + 12345u;
                 noise += static_cast<char>(x >> 24);
             }
             return noise;
         }(),
         ZIP_CM_DEFLATE},
    };
    const std::string zip = Archive(Path(), entries);
    // Small enough to be read whole when opened; a larger copy is read from the file as it goes.
    const auto fromFile = AssetBundle::LoadFromFile(Path().string());
    const auto fromMemory = AssetBundle::LoadFromMemory(zip, "entries");
    std::vector<Entry> large = entries;
    large.push_back({"padding.bin", Lines(9 << 20), ZIP_CM_STORE});
    const fs::path largePath = Harness().PersistentPath() / "large.bundle";
    Archive(largePath, large);
    const auto fromLargeFile = AssetBundle::LoadFromFile(largePath.string());
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(fromFile->ReadBytes(e.name), e.data);
        EXPECT_EQ(fromMemory->ReadBytes(e.name), e.data);
        EXPECT_EQ(fromLargeFile->ReadBytes(e.name), e.data);
        // A second read of the same entry, after others, is the same.
        EXPECT_EQ(fromMemory->ReadBytes(e.name), e.data);
    }
}

TEST_F(BundleEntryTest, EntriesWhoseDataDoesNotMatchTheirTableAreDamaged) {
    const std::string text = Lines(5000);
    const std::string base =
        Archive(Path(), {{"stored.txt", text, ZIP_CM_STORE}, {"deflated.txt", text, ZIP_CM_DEFLATE}});
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
        std::string entry;
    };
    auto flipByteOf = [&](const std::string& name, std::size_t fromDataStart) {
        return [name, fromDataStart](std::string& zip) {
            // The data starts after the local header (30 bytes), the name and no extra field.
            const std::size_t at = zip.find(name) + name.size() + fromDataStart;
            zip[at] = static_cast<char>(zip[at] ^ 0x5A);
        };
    };
    const std::vector<Case> cases = {
        {"stored, wrong CRC", [](std::string& z) { Hostile::SetDeclaredCrc(z, "stored.txt", 0x12345678); },
         "stored.txt"},
        {"deflated, wrong CRC",
         [](std::string& z) { Hostile::SetDeclaredCrc(z, "deflated.txt", 0x12345678); }, "deflated.txt"},
        {"stored, a changed byte", flipByteOf("stored.txt", 100), "stored.txt"},
        {"deflated, a changed byte", flipByteOf("deflated.txt", 40), "deflated.txt"},
        {"stored, declared longer", [](std::string& z) { Hostile::SetDeclaredSize(z, "stored.txt", 5001); },
         "stored.txt"},
        {"deflated, declared shorter",
         [](std::string& z) { Hostile::SetDeclaredSize(z, "deflated.txt", 4999); }, "deflated.txt"},
        {"deflated, stream cut short",
         [](std::string& z) { Hostile::SetCompressedSize(z, "deflated.txt", 20); }, "deflated.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string zip = base;
        c.spoil(zip);
        EXPECT_EQ(Failure([&] { AssetBundle::LoadFromMemory(zip, "spoilt")->ReadBytes(c.entry); }),
                  "Cannot read \"" + c.entry + "\": the archive entry is damaged");
    }
}

TEST_F(BundleEntryTest, OtherMethodsAndEncryptedEntriesGoThroughTheArchiveLibrary) {
    const std::string text = Lines(3000);
    int code = 0;
    zip_t* z = zip_open(Path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    const zip_int64_t secret =
        zip_file_add(z, "secret.txt", zip_source_buffer(z, text.data(), text.size(), 0), 0);
    const bool aes = zip_encryption_method_supported(ZIP_EM_AES_256, 1) != 0;
    if (aes) {
        zip_file_set_encryption(z, static_cast<zip_uint64_t>(secret), ZIP_EM_AES_256, "pass");
    }
    const bool bzip2 = zip_compression_method_supported(ZIP_CM_BZIP2, 1) != 0;
    if (bzip2) {
        const zip_int64_t index =
            zip_file_add(z, "bzip2.txt", zip_source_buffer(z, text.data(), text.size(), 0), 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_BZIP2, 9);
    }
    zip_close(z);
    const auto bundle = AssetBundle::LoadFromFile(Path().string());
    if (bzip2) {
        EXPECT_EQ(bundle->ReadBytes("bzip2.txt"), text);
    }
    if (aes) {
        // Bundles have no password: the entry is refused with the library's reason.
        EXPECT_EQ(Failure([&] { bundle->ReadBytes("secret.txt"); }),
                  "Cannot read \"secret.txt\": No password provided");
    }
    if (!aes && !bzip2) {
        GTEST_SKIP() << "this libzip writes neither AES encryption nor bzip2";
    }
}

TEST_F(BundleEntryTest, ServesPlainNamesSortedAndTheFirstOfANameListedTwice) {
    // Archive order: names out of order, a folder, names that would leave the bundle, and a name
    // listed twice (the second entry is written as "dup-2.txt" and renamed in place below).
    const std::vector<Entry> listed = {
        {"z.txt", "zz", ZIP_CM_STORE},        {"m/n.txt", "n", ZIP_CM_DEFLATE},
        {"../up.txt", "up", ZIP_CM_STORE},    {"/abs.txt", "abs", ZIP_CM_STORE},
        {"dup-1.txt", "first", ZIP_CM_STORE}, {"b\\back.txt", "back", ZIP_CM_STORE},
        {"b.txt", "b", ZIP_CM_DEFLATE},       {"dup-2.txt", "second", ZIP_CM_DEFLATE},
    };
    const std::vector<std::string> served = {"b.txt", "dup-1.txt", "m/n.txt", "z.txt"};
    const std::vector<std::string> refused = {"../up.txt", "/abs.txt", "b\\back.txt"};
    for (const bool inOrder : {false, true}) {
        SCOPED_TRACE(inOrder ? "listed in order" : "listed out of order");
        std::vector<Entry> entries = listed;
        if (inOrder) {
            std::sort(entries.begin(), entries.end(),
                      [](const Entry& a, const Entry& b) { return a.name < b.name; });
        }
        int code = 0;
        zip_t* z = zip_open(Path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        zip_dir_add(z, "m/", 0);
        for (const auto& e : entries) {
            const zip_int64_t index =
                zip_file_add(z, e.name.c_str(), zip_source_buffer(z, e.data.data(), e.data.size(), 0), 0);
            zip_set_file_compression(z, static_cast<zip_uint64_t>(index), e.method, 9);
        }
        zip_close(z);
        std::string zip = ReadFile(Path());
        for (std::size_t at = zip.find("dup-2.txt"); at != std::string::npos;
             at = zip.find("dup-2.txt", at)) {
            zip.replace(at, 9, "dup-1.txt");
        }
        const auto bundle = AssetBundle::LoadFromMemory(zip, "names");
        EXPECT_EQ(bundle->GetAllAssetNames(), served);
        for (const auto& name : served) {
            EXPECT_TRUE(bundle->Contains(name)) << name;
        }
        // The entry listed first in archive order, wherever sorting puts the other one.
        EXPECT_EQ(bundle->ReadBytes("dup-1.txt"), "first");
        EXPECT_EQ(bundle->ReadBytes("m/n.txt"), "n");
        EXPECT_FALSE(bundle->Contains("m/"));
        EXPECT_FALSE(bundle->Contains("dup-2.txt"));
        for (const auto& name : refused) {
            EXPECT_FALSE(bundle->Contains(name)) << name;
            EXPECT_THROW(bundle->ReadBytes(name), Runtime::ArgumentException) << name;
        }
    }
}

} // namespace
} // namespace StoreTesting
