// Filling the Lua script cache with 1,000 and 5,000 scripts: one batch through the loader manager
// (bundles built by the bundle tool, as zip files and as folders), stepped frame by frame until
// the batch is merged, beside reading the same script files straight from disk into a map.
// "frames" is the number of frames the fill took; the time is the wall time to done.
//
// Then, for 1,000 to 20,000 scripts in zip bundles, the fill beside the read from disk interleaved
// A B A B over several rounds, printing the medians, the ratio (fill time / disk time, so below 1.0
// means the fill is faster), the time per script of each (the fill should not grow with the count)
// and the time to release the filled cache. `--no-compare` skips it.
//
// Each catalog has addresses of its own ("Assets/GameEngine/Bench<count><Z or F>/S<i>.lua.bytes"):
// with shared addresses, the first catalog loaded would answer the first scripts of every later
// fill (which would then open several bundles instead of one) and a folder catalog's fill would
// read the zip bundle of the same count.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../support/Interleaved.h"
#include "framework/resources/AysncLoaderManger.h"
#include "platform/engine/Application.h"
#include "platform/engine/CoroutineRunner.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"
#include "platform/engine/addressables/Addressables.h"

namespace {

namespace fs = std::filesystem;
using Engine::AddressableAssets::Addressables;
using Orbina::Modules::Addressable::AsyncLoader::AysncLoaderManger;

// A script of about 1.5 KB.
std::string ScriptText(int i) {
    std::string text = "local M = {}\n";
    for (int line = 0; line < 24; ++line) {
        text +=
            "function M.f" + std::to_string(line) + "(a, b) return a + b * " + std::to_string(i) + " end\n";
    }
    return text + "return M\n";
}

// The address of script i of the catalog `id`.
std::string Address(const std::string& id, int i) {
    return "Assets/GameEngine/" + id + "/S" + std::to_string(i) + ".lua.bytes";
}

struct Catalog {
    fs::path source;
    std::vector<std::string> addresses;
};

class World {
public:
    static World& Get() {
        static World world;
        return world;
    }

    // The scripts of `count` files, in a catalog of zip bundles or of folders, loaded once.
    const Catalog& For(int count, bool folders) {
        const std::string id = "Bench" + std::to_string(count) + (folders ? "F" : "Z");
        auto it = catalogs_.find(id);
        if (it != catalogs_.end()) {
            return it->second;
        }
        Catalog catalog;
        catalog.source = root_ / ("source" + id);
        if (!fs::exists(catalog.source)) {
            for (int i = 0; i < count; ++i) {
                const std::string address = Address(id, i);
                const fs::path path = catalog.source / "lua" / address;
                fs::create_directories(path.parent_path());
                std::ofstream(path, std::ios::binary) << ScriptText(i);
            }
        }
        for (int i = 0; i < count; ++i) {
            catalog.addresses.push_back(Address(id, i));
        }
        const fs::path output = root_ / id;
        const std::string command = std::string("'") + ORBINA_BUNDLE_TOOL + "' '" + catalog.source.string() +
                                    "' '" + output.string() + "' --catalog-id " + id +
                                    (folders ? " --folders" : "") + " >/dev/null";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("the bundle tool failed");
        }
        folders_[id] = output.string();
        auto load = Addressables::LoadContentCatalogAsync((output / "catalog_ab.json").string());
        load.WaitForCompletion();
        Addressables::Release(load);
        return catalogs_.emplace(id, std::move(catalog)).first->second;
    }

    Engine::Player& Player() { return *player_; }

private:
    World() : root_(fs::temp_directory_path() / ("orbina-resources-bench-" + std::to_string(::getpid()))) {
        Engine::Debug::SetStdoutEnabled(false);
        // The store reads catalogs and bundles only below the content folders: the bench's
        // bundles are made in what it names the persistent data folder.
        Engine::Application::SetPersistentDataPath(root_.string());
        player_ = std::make_unique<Engine::Player>();
        Addressables::SetInternalIdTransformFunc(Engine::AddressableAssets::InternalIdTransform(
            [this](const Engine::AddressableAssets::ResourceLocation& l) {
                const auto& id = l.InternalId();
                const auto end = id.find('#', 1);
                if (!l.Data() || id.empty() || id[0] != '#' || end == std::string::npos) {
                    return id;
                }
                auto it = folders_.find(id.substr(1, end - 1));
                return it == folders_.end() ? id : it->second + id.substr(end + 1);
            }));
        Engine::CoroutineRunner::Instance().Start(std::weak_ptr<void>(),
                                                  AysncLoaderManger::Instance()->Initialize());
        player_->Step(1.0f / 60.0f);
    }
    ~World() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path root_;
    std::unique_ptr<Engine::Player> player_;
    std::map<std::string, std::string> folders_;
    std::map<std::string, Catalog> catalogs_;
};

// Every script of the catalog is in the cache with its text (a failed load leaves a null entry).
bool Filled(const AysncLoaderManger& manager, const Catalog& catalog) {
    if (manager.luaCaching().size() != catalog.addresses.size()) {
        return false;
    }
    return std::all_of(catalog.addresses.begin(), catalog.addresses.end(),
                       [&](const std::string& address) { return manager.GetLuaCache(address) != nullptr; });
}

void BM_ScriptCacheFill(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool folders = state.range(1) != 0;
    auto& world = World::Get();
    const auto& catalog = world.For(count, folders);
    auto manager = AysncLoaderManger::Instance();
    long frames = 0;
    for (auto _ : state) {
        manager->LoadLuaAsync(catalog.addresses);
        while (!manager->luaAsyncLoaders().empty()) {
            world.Player().Step(1.0f / 60.0f);
            ++frames;
        }
        state.PauseTiming();
        const bool filled = Filled(*manager, catalog);
        manager->ReleaseLuas();
        state.ResumeTiming();
        if (!filled) {
            state.SkipWithError("the cache was not filled");
            break;
        }
    }
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["scripts/s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(folders ? "folder bundle" : "zip bundle");
}

void ReadFromDisk(const Catalog& catalog) {
    std::map<std::string, std::string> cache;
    for (const auto& address : catalog.addresses) {
        std::ifstream in(catalog.source / "lua" / address, std::ios::binary);
        cache.emplace(address, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    benchmark::DoNotOptimize(cache);
}

void BM_ReadFromDisk(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto& catalog = World::Get().For(count, false);
    for (auto _ : state) {
        ReadFromDisk(catalog);
    }
    state.counters["scripts/s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ScriptCacheFill)
    ->Args({1000, 0})
    ->Args({5000, 0})
    ->Args({1000, 1})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFromDisk)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void CompareWithDisk(int count, int rounds) {
    auto& world = World::Get();
    const auto& catalog = world.For(count, false);
    auto manager = AysncLoaderManger::Instance();
    std::vector<double> fill;
    std::vector<double> release;
    std::vector<double> disk;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        manager->LoadLuaAsync(catalog.addresses);
        while (!manager->luaAsyncLoaders().empty()) {
            world.Player().Step(1.0f / 60.0f);
        }
        fill.push_back(Since(start));
        if (!Filled(*manager, catalog)) {
            std::fprintf(stderr, "the cache was not filled\n");
            std::exit(1);
        }
        start = std::chrono::steady_clock::now();
        manager->ReleaseLuas();
        release.push_back(Since(start));
        start = std::chrono::steady_clock::now();
        ReadFromDisk(catalog);
        disk.push_back(Since(start));
    }
    const double f = Orbina::Bench::Median(fill);
    const double d = Orbina::Bench::Median(disk);
    const double us = 1000.0 / count;
    std::printf("%6d scripts, median of %d rounds: fill %8.1f ms (%5.1f us each), disk %8.1f ms (%5.1f us "
                "each), ratio (fill / disk) %.2fx, release %7.2f ms\n",
                count, rounds, f, f * us, d, d * us, f / d, Orbina::Bench::Median(release));
}

} // namespace

int main(int argc, char** argv) {
    const bool compare = !Orbina::Bench::TakeFlag(argc, argv, "--no-compare");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (compare) {
        for (int count : {1000, 5000, 10000, 20000}) {
            CompareWithDisk(count, 5);
        }
    }
    return 0;
}
