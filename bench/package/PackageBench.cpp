// The package index and entry reads, beside their peers on the same archives: a raw libzip walk of
// the entry table (what any index build must at least do) and `unzip -p` of the same entries.
//
//   build/<dir>/bench/package/package_bench [--benchmark_filter=...]
//
// Then the index build of the 50,000-entry archive beside `unzip -l` of it, interleaved A B A B
// over several rounds, printing the medians and the ratio (unzip time / ours, above 1.0 means ours
// is faster). `--no-compare` skips that part.
//
// Archives of 1,000, 10,000 and 50,000 small deflated assets (plus a few hidden ones and a 1 MB
// entry) are made with libzip in a temporary folder at start-up and removed at the end.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../support/Interleaved.h"
#include "framework/package/TessaloomLoader.h"
#include "platform/engine/Debug.h"

namespace fs = std::filesystem;
using Orbina::StreamingAssets::TessaloomLoader;

namespace {

// Times TessaloomLoader's static calls against libzip and the unzip command on generated archives.
// Archive makes each one under g_root when it is first asked for and keeps its path in g_archives,
// so the making stays outside the timed loops. The lookup and read benchmarks call UseIndexOf
// first, because the loader's later calls take no archive argument. main must set g_root before
// the benchmarks run, and removes the folder only after the comparison.
fs::path g_root;
std::map<int, fs::path> g_archives; // by entry count

std::string EntryName(int i) {
    return "assets/Mod" + std::to_string(i % 50) + "/Lua/dir" + std::to_string(i % 37) + "/File" +
           std::to_string(i) + ".lua";
}

std::string EntryContent(int i) {
    std::string s = "-- module " + std::to_string(i) + "\nlocal M = {}\n";
    while (s.size() < 400) {
        // The current size names the next function, so no name repeats within a script: for i = 0
        // the header is 25 bytes and the first function is M.f25.
        s += "function M.f" + std::to_string(s.size()) + "() return " + std::to_string(i) + " end\n";
    }
    return s;
}

std::string Big() {
    std::string s;
    uint32_t x = 7;
    while (s.size() < (1u << 20)) {
        // Unsigned arithmetic wraps at 32 bits, and the fixed start value gives the same text on
        // each run. The letter comes from the top byte because the low bits of such a generator
        // repeat after short cycles.
        x = x * 1664525u + 1013904223u;
        s += static_cast<char>('a' + ((x >> 24) % 16));
    }
    return s;
}

void MakeArchive(const fs::path& path, int count) {
    fs::create_directories(path.parent_path());
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (z == nullptr) {
        std::abort();
    }
    std::vector<std::string> contents; // libzip reads the buffers at close
    // The 2 is for the entries added after the loop. If the vector had to grow, its strings would
    // move, and a short one such as "hidden", usually stored inside the string object, would leave
    // libzip with a stale pointer.
    contents.reserve(count + 2);
    auto add = [&](const std::string& name, std::string content) {
        contents.push_back(std::move(content));
        zip_source_t* src = zip_source_buffer(z, contents.back().data(), contents.back().size(), 0);
        if (src == nullptr || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            std::abort();
        }
    };
    for (int i = 0; i < count; ++i) {
        add(EntryName(i), EntryContent(i));
    }
    add("assets/bin/Data/hidden.dat", "hidden");
    add("assets/Big/big.txt", Big());
    if (zip_close(z) != 0) {
        std::abort();
    }
}

const fs::path& Archive(int count) {
    auto it = g_archives.find(count);
    if (it == g_archives.end()) {
        fs::path path = g_root / std::to_string(count) / "base.apk";
        MakeArchive(path, count);
        // References into a std::map survive later insertions, so a caller can hold the returned
        // path while other archives are added.
        it = g_archives.emplace(count, path).first;
    }
    return it->second;
}

void UseIndexOf(int count) {
    static int current = -1;
    // Google Benchmark may enter a benchmark function several times while it settles the iteration
    // count; an unchanged count skips the rebuild.
    if (current != count) {
        TessaloomLoader::ApkImpl::Initialize(Archive(count).string());
        current = count;
    }
}

// --- the index build and its peer ---

void BM_BuildIndex(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string path = Archive(count).string();
    for (auto _ : state) {
        TessaloomLoader::ApkImpl::Initialize(path);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_RawLibzipListing(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string path = Archive(count).string();
    for (auto _ : state) {
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
        zip_int64_t n = zip_get_num_entries(z, 0);
        int64_t total = 0;
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
            total += static_cast<int64_t>(st.size);
        }
        benchmark::DoNotOptimize(total);
        zip_discard(z);
    }
    // The walk also covers the two extra entries, 1,002 for a count of 1,000, but BM_BuildIndex
    // counts the same way, so the two rates compare.
    state.SetItemsProcessed(state.iterations() * count);
}

// --- lookups and listings on the built index ---

void BM_FileExists(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    UseIndexOf(count);
    std::vector<std::string> paths;
    for (int i = 0; i < 1024; ++i) {
        // 7919 shares no factor with 1,000 or 50,000, so the steps jump about the archive and
        // repeat no entry until count steps have passed. For i = 1 and count = 1000 the entry is
        // 919; substr(7) cuts "assets/" and leaves Mod19/Lua/dir31/File919.lua.
        paths.push_back(EntryName((i * 7919) % count).substr(7));
    }
    size_t k = 0;
    for (auto _ : state) {
        // The mask wraps k over the 1,024 prepared paths. Each names an entry of the archive, so
        // only hits are measured.
        benchmark::DoNotOptimize(TessaloomLoader::FileExists(paths[k++ & 1023]));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GetFilesOfAModule(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    UseIndexOf(count);
    for (auto _ : state) {
        auto files =
            TessaloomLoader::GetFiles("Mod7", "*.lua", Orbina::StreamingAssets::SearchOption::AllDirectories);
        benchmark::DoNotOptimize(files.data());
    }
    // The pattern matches the files with i % 50 == 7: 20 of 1,000, or 1,000 of 50,000.
    state.SetItemsProcessed(state.iterations() * (count / 50));
}

// --- reads and their peers ---

void BM_ReadAllBytes(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    UseIndexOf(count);
    int64_t bytes = 0;
    int i = 0;
    for (auto _ : state) {
        // BM_RawLibzipRead and BM_UnzipP visit entries in this same order and also build the name
        // inside the loop, so that cost falls on all three.
        auto data = TessaloomLoader::ReadAllBytes(EntryName((i++ * 7919) % count).substr(7));
        bytes += static_cast<int64_t>(data.size());
    }
    state.SetBytesProcessed(bytes);
}

void BM_RawLibzipRead(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    int error = 0;
    // Opened once outside the loop, as the loader's index is, so that only the lookup and the read
    // are timed.
    zip_t* z = zip_open(Archive(count).c_str(), ZIP_RDONLY, &error);
    int64_t bytes = 0;
    int i = 0;
    std::vector<char> buffer;
    for (auto _ : state) {
        const std::string name = EntryName((i++ * 7919) % count);
        zip_int64_t index = zip_name_locate(z, name.c_str(), 0);
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st);
        buffer.resize(st.size);
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0);
        bytes += zip_fread(f, buffer.data(), buffer.size());
        zip_fclose(f);
    }
    zip_discard(z);
    state.SetBytesProcessed(bytes);
}

std::string UnzipP(const fs::path& archive, const std::string& entry) {
    // The quotes keep the shell from splitting the arguments, so neither may contain a single
    // quote. unzip treats the entry as a pattern, so it must be free of wildcards too.
    std::string command = "unzip -p '" + archive.string() + "' '" + entry + "'";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

void BM_UnzipP(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const fs::path& archive = Archive(count);
    int64_t bytes = 0;
    int i = 0;
    for (auto _ : state) {
        bytes += static_cast<int64_t>(UnzipP(archive, EntryName((i++ * 7919) % count)).size());
    }
    state.SetBytesProcessed(bytes);
}

void BM_ReadAllBytesBig(benchmark::State& state) {
    UseIndexOf(1000);
    int64_t bytes = 0;
    for (auto _ : state) {
        bytes += static_cast<int64_t>(TessaloomLoader::ReadAllBytes("Big/big.txt").size());
    }
    state.SetBytesProcessed(bytes);
}

void BM_UnzipPBig(benchmark::State& state) {
    const fs::path& archive = Archive(1000);
    int64_t bytes = 0;
    for (auto _ : state) {
        bytes += static_cast<int64_t>(UnzipP(archive, "assets/Big/big.txt").size());
    }
    state.SetBytesProcessed(bytes);
}

// Every index build keeps its archive open for the life of the process, as the reader does at
// start-up, so the builds are counted rather than timed to a goal.
BENCHMARK(BM_BuildIndex)->Arg(1000)->Iterations(200)->Unit(benchmark::kMillisecond);
// The fixed counts add up to 250 builds, each holding an archive open, which is why main raises
// the limit on open files.
BENCHMARK(BM_BuildIndex)->Arg(10000)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildIndex)->Arg(50000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLibzipListing)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileExists)->Arg(1000)->Arg(50000);
BENCHMARK(BM_GetFilesOfAModule)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAllBytes)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawLibzipRead)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);
// The work happens in child processes, whose CPU time isn't charged to this one, so the rates must
// rest on wall time.
BENCHMARK(BM_UnzipP)->Arg(1000)->Arg(50000)->Iterations(40)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAllBytesBig)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnzipPBig)->Iterations(40)->UseRealTime()->Unit(benchmark::kMicrosecond);

// --- interleaved against `unzip -l` ---

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CompareWithUnzipList(int count, int rounds) {
    const std::string path = Archive(count).string();
    const std::string command = "unzip -l '" + path + "'";
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int round = 0; round < rounds; ++round) {
        // Taking turns within each round spreads a slow spell of the machine over both sides.
        ours.push_back(Seconds([&] { TessaloomLoader::ApkImpl::Initialize(path); }));
        theirs.push_back(Seconds([&] {
            FILE* pipe = popen(command.c_str(), "r");
            char buffer[65536];
            // The listing is read to its end and dropped; otherwise unzip could block on a full
            // pipe.
            while (std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
            }
            pclose(pipe);
        }));
    }
    const double a = Orbina::Bench::Median(ours);
    const double b = Orbina::Bench::Median(theirs);
    std::printf(
        "index of %d entries, median of %d rounds: ours %.1f ms, unzip -l %.1f ms, ratio (unzip / ours) "
        "%.2fx\n",
        count, rounds, a * 1000, b * 1000, b / a);
}

} // namespace

int main(int argc, char** argv) {
    rlimit limit;
    // A process may raise its soft limit up to the hard one without privileges. If either call
    // fails, the run goes on with the old limit.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::string pattern = (fs::temp_directory_path() / "orbina-package-bench-XXXXXX").string();
    // mkdtemp overwrites the six X in place, so it needs a writable buffer, and pattern then holds
    // the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    g_root = pattern;
    Engine::Debug::SetStdoutEnabled(false);
    const bool compare = !Orbina::Bench::TakeFlag(argc, argv, "--no-compare");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (compare) {
        CompareWithUnzipList(50000, 9);
    }
    std::error_code ec;
    // With the error_code form, a failed removal neither throws nor changes the exit status.
    fs::remove_all(g_root, ec);
    return 0;
}
