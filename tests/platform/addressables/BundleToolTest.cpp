// The bundle tool replacing a catalog and its bundles under readers and kills.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "BundleTool.h"
#include "StoreFixture.h"
#include "platform/engine/addressables/AssetBundle.h"
#include "platform/engine/addressables/ContentCatalogData.h"
#include "support/KilledWriter.h"

namespace StoreTesting {
namespace {

using Engine::AddressableAssets::AssetBundle;
using Engine::AddressableAssets::ContentCatalogData;

class BundleToolTest : public Orbina::Testing::EngineTest {
protected:
    fs::path Src() { return Harness().Root() / "src"; }
    fs::path Out() { return Harness().PersistentPath() / "out"; }

    void SetUp() override {
        // "a" is small and written first; "b" takes a while to pack, so a run spends most of its
        // time between the two.
        std::mt19937 random(7);
        std::string big(3 << 19, '\0');
        for (auto& c : big) {
            c = static_cast<char>(random());
        }
        WriteFile(Src() / "b/Assets/B/big.bin", big);
    }

    // Set n: both bundles stamped n, and one asset of "a" named after n (assets renamed between runs).
    void WriteSet(int n) {
        fs::remove_all(Src() / "a");
        WriteFile(Src() / "a/Assets/A/stamp.txt", std::to_string(n));
        WriteFile(Src() / ("a/Assets/A/only_" + std::to_string(n) + ".txt"), "x");
        WriteFile(Src() / "b/Assets/B/stamp.txt", std::to_string(n));
    }

    void Run() { Orbina::Tools::BuildCatalog({Src().string(), Out().string(), "Main", folders_}); }

    // The catalog on disk names only bundles that are there, that hold every asset it files under
    // them, and that all come from one set.
    void ExpectOneWholeSet() {
        auto catalog = ContentCatalogData::FromJson(ReadFile(Out() / "catalog_ab.json"));
        std::set<std::string> stamps;
        std::vector<std::shared_ptr<AssetBundle>> bundles(catalog->Entries.size());
        for (std::size_t i = 0; i < catalog->Entries.size(); ++i) {
            const auto& e = catalog->Entries[i];
            if (e.ResourceType != "AssetBundle") {
                continue;
            }
            const std::string& id = catalog->InternalIds.at(static_cast<std::size_t>(e.InternalId));
            const fs::path file = Out() / id.substr(id.find("#/") + 2);
            ASSERT_TRUE(fs::exists(file)) << "the catalog names the missing " << file;
            bundles[i] = AssetBundle::LoadFromFile(file.string());
            for (const auto& name : bundles[i]->GetAllAssetNames()) {
                if (name.ends_with("stamp.txt")) {
                    stamps.insert(bundles[i]->ReadBytes(name));
                }
            }
        }
        EXPECT_EQ(stamps.size(), 1u) << "bundles of different runs under one catalog";
        for (const auto& e : catalog->Entries) {
            if (e.ResourceType != "AssetBundle") {
                const auto& bundle = bundles.at(static_cast<std::size_t>(e.Dependencies.at(0)));
                EXPECT_TRUE(bundle && bundle->Contains(e.Keys.front()))
                    << e.Keys.front() << " is not in its bundle";
            }
        }
    }

    bool folders_ = false;
};

class BundleToolKills : public BundleToolTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BundleToolKills, ARunKilledAtAnyMomentLeavesACatalogWithItsOwnBundles) {
    folders_ = GetParam();
    int next = 0; // the child starts its sets here; the parent moves it on after each kill
    Orbina::Testing::KillDuringWrites(
        20,
        [&](int i) {
            WriteSet(next + i);
            Run();
        },
        [&](int) {
            next += 1000;
            ExpectOneWholeSet();
        });
}

INSTANTIATE_TEST_SUITE_P(ZipAndFolder, BundleToolKills, ::testing::Values(false, true));

TEST_F(BundleToolTest, BundlesOfTheCatalogBeforeTheLastStayAndOlderOnesGo) {
    auto bundleFiles = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Out())) {
            names.insert(e.path().filename().string());
        }
        return names;
    };
    WriteSet(1);
    Run();
    const auto first = bundleFiles();
    WriteSet(2);
    Run();
    const auto second = bundleFiles();
    EXPECT_TRUE(std::includes(second.begin(), second.end(), first.begin(), first.end()))
        << "a reader of the first catalog still finds its bundles";
    WriteSet(3);
    Run();
    const auto third = bundleFiles();
    EXPECT_EQ(third.size(), 5u) << "the catalog and two bundles of each of the last two runs";
    for (const auto& name : first) {
        if (name != "catalog_ab.json") {
            EXPECT_FALSE(third.count(name)) << name << " outlived two newer catalogs";
        }
    }
    ExpectOneWholeSet();
    // The same source again gives the same catalog and bundle names.
    const std::string catalog = ReadFile(Out() / "catalog_ab.json");
    Run();
    EXPECT_EQ(ReadFile(Out() / "catalog_ab.json"), catalog);
    ExpectOneWholeSet();
}

} // namespace
} // namespace StoreTesting
