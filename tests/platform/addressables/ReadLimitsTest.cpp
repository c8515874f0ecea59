// Bundles, catalogs and images whose headers claim more than their data holds.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zip.h>

#include <functional>

#include "StoreFixture.h"
#include "platform/engine/addressables/AssetBundle.h"
#include "platform/engine/addressables/AssetLoading.h"
#include "platform/runtime/BoundedRead.h"
#include "platform/runtime/Exceptions.h"
#include "support/HostileZip.h"

namespace StoreTesting {
namespace {

using Engine::AddressableAssets::AssetBundle;
namespace Hostile = Orbina::Testing::HostileZip;

long PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

template <class E = Runtime::IOException>
std::string Failure(const std::function<void()>& read) {
    try {
        read();
    } catch (const E& e) {
        return e.Message();
    }
    ADD_FAILURE() << "no error of the expected kind";
    return "";
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A zip written by libzip holding one deflated entry.
std::string DeflatedZip(const fs::path& at, const std::string& name, const std::string& data) {
    int code = 0;
    zip_t* z = zip_open(at.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    zip_file_add(z, name.c_str(), zip_source_buffer(z, data.data(), data.size(), 0), 0);
    zip_close(z);
    return ReadFile(at);
}

class ReadLimitsTest : public Orbina::Testing::EngineTest {
protected:
    // The limit is the process's: the next test reads under the default one again.
    void TearDown() override {
        Runtime::ReadLimits::SetMaxEntryBytes(Runtime::ReadLimits::kDefaultMaxEntryBytes);
    }
    fs::path Bundle() { return Harness().PersistentPath() / "hostile.bundle"; }
};

TEST_F(ReadLimitsTest, BundleEntriesNeverSizeABufferByTheirTable) {
    // Far beyond the data but under the limit: the read fails using memory for the data only.
    const long before = PeakMiB();
    WriteFile(Bundle(), Hostile::Stored("a.txt", "x", 400u << 20));
    EXPECT_FALSE(Failure([&] { AssetBundle::LoadFromFile(Bundle().string())->ReadBytes("a.txt"); }).empty());
    EXPECT_LT(PeakMiB() - before, 64) << "MiB taken for a 1-byte asset";
    // The same from an archive too large to be read whole when opened (entries read from the file).
    WriteFile(Bundle(), Hostile::Stored("a.txt", std::string(3 << 20, 'x'), 400u << 20));
    EXPECT_FALSE(Failure([&] { AssetBundle::LoadFromFile(Bundle().string())->ReadBytes("a.txt"); }).empty());
    EXPECT_LT(PeakMiB() - before, 64) << "MiB taken for a 3 MiB asset";
    WriteFile(Bundle(), Hostile::Stored("a.txt", std::string(3 << 20, 'x'), 3u << 20));
    EXPECT_EQ(AssetBundle::LoadFromFile(Bundle().string())->ReadBytes("a.txt"), std::string(3 << 20, 'x'));

    // A claim of 4 GiB, from a file and from memory.
    const std::string tiny = Hostile::Stored("a.txt", "x", 0xFFFFFFF0u);
    WriteFile(Bundle(), tiny);
    EXPECT_TRUE(Has(Failure([&] { AssetBundle::LoadFromFile(Bundle().string())->ReadBytes("a.txt"); }),
                    "the limit for one entry"));
    EXPECT_TRUE(Has(Failure([&] { AssetBundle::LoadFromMemory(tiny, "tiny")->ReadBytes("a.txt"); }),
                    "the limit for one entry"));

    // Data inflating past the limit, honestly declared or not.
    Runtime::ReadLimits::SetMaxEntryBytes(1 << 20);
    std::string zip = DeflatedZip(Bundle(), "a.txt", std::string(2 << 20, 'z'));
    EXPECT_TRUE(Has(Failure([&] { AssetBundle::LoadFromFile(Bundle().string())->ReadBytes("a.txt"); }),
                    "the limit for one entry"));
    Hostile::SetDeclaredSize(zip, "a.txt", 100);
    EXPECT_TRUE(Has(Failure([&] { AssetBundle::LoadFromMemory(zip)->ReadBytes("a.txt"); }), "damaged"));

    // Plain files: a folder bundle's asset and a catalog.
    const fs::path folder = Harness().PersistentPath() / "folder.bundle";
    WriteFile(folder / "big.txt", std::string((1 << 20) + 1, 'b'));
    WriteFile(folder / "small.txt", std::string(1 << 20, 's'));
    auto bundle = AssetBundle::LoadFromFile(folder.string());
    EXPECT_TRUE(Has(Failure([&] { bundle->ReadBytes("big.txt"); }), "the limit for one entry"));
    EXPECT_EQ(bundle->ReadBytes("small.txt").size(), 1u << 20);
    EXPECT_TRUE(Has(Failure([&] { AssetBundle::ReadFile((folder / "big.txt").string()); }),
                    "the limit for one entry"));
}

// The PNG's IHDR rewritten to claim w x h pixels, its CRC made to match.
std::string ClaimSize(std::string png, std::uint32_t w, std::uint32_t h) {
    auto be32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
        }
    };
    be32(16, w);
    be32(20, h);
    be32(29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
    return png;
}

TEST_F(ReadLimitsTest, PngImagesAreNotAllocatedBeyondWhatTheirDataCanHold) {
    using Engine::AddressableAssets::Detail::DecodePng;
    const std::string png = Png(4, 3);
    const long before = PeakMiB();
    EXPECT_TRUE(Has(Failure<Runtime::FormatException>([&] { DecodePng(ClaimSize(png, 16384, 16384)); }),
                    "bytes can hold"));
    EXPECT_LT(PeakMiB() - before, 64) << "MiB taken for a " << png.size() << "-byte image";
    // A real image is decoded, unless its pixels are above the limit.
    EXPECT_EQ(DecodePng(png)->Width(), 4);
    Runtime::ReadLimits::SetMaxEntryBytes(4 * 3 * 4 - 1);
    EXPECT_TRUE(Has(Failure<Runtime::FormatException>([&] { DecodePng(png); }), "the limit for one entry"));
}

} // namespace
} // namespace StoreTesting
