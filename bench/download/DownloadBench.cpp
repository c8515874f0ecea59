// Throughput of a verified download from nginx on loopback: this engine with 1 and 4 connections
// (MD5 on), beside `curl -o` + `md5sum`, `curl | md5sum` and `aria2c -x4 -s4 --checksum=md5=...`.
//
//   download_bench [MiB (default 1024)] [repeats (default 2)]
//
// Prints the best wall time of each, its throughput and its ratio to the peers. Not a test: it
// never fails on a number.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "download/Bootstrapper.h"
#include "download/DL.h"
#include "foundation/scheduler/Bootstrapper.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"
#include "support/EngineHarness.h"
#include "support/NginxServer.h"

namespace {

namespace fs = std::filesystem;
using namespace Orbina::DownLoad;
using Clock = std::chrono::steady_clock;

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            out += buffer;
        }
        ::pclose(pipe);
    }
    return out;
}

double Best(const char* name, int repeats, const std::function<bool()>& run) {
    std::printf("%s...\n", name);
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        if (!run()) {
            std::fprintf(stderr, "  run failed\n");
            return -1;
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

bool RunEngine(Orbina::Testing::EngineHarness& engine, const std::string& url, const std::string& dest,
               int threads, const std::string& md5) {
    fs::remove(dest);
    auto options = std::make_shared<DL::ComplexDownloadOptions>("md5", md5, false, threads);
    auto detail = DL::DownloadFile(url, dest, options);
    auto last = Clock::now();
    while (!detail->IsDone()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto now = Clock::now();
        engine.Step(std::chrono::duration<float>(now - last).count());
        last = now;
    }
    // The job's own end (the downloader may be done a frame before it).
    engine.StepFrames(2);
    if (auto error = detail->Exception()) {
        std::fprintf(stderr, "  %s\n", Runtime::ExceptionMessage(error).c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::int64_t mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 2;
    const std::int64_t size = mib * 1024 * 1024;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    Orbina::Testing::EngineHarness engine;
    Engine::Debug::SetStdoutEnabled(false);
    Orbina::App::Util::Bootstrapper::AddBootstrapper("DL", std::make_shared<Bootstrapper>());
    Orbina::Testing::NginxServer::Options serverOptions;
    serverOptions.workers = 4;
    Orbina::Testing::NginxServer server(serverOptions);
    std::printf("writing a %lld MiB file...\n", static_cast<long long>(mib));
    const auto source = server.WriteFile("bench.bin", size, 42);
    const std::string md5 = Capture("md5sum '" + source.string() + "'").substr(0, 32);
    const std::string url = server.Url("/files/bench.bin");
    const fs::path out = engine.Root() / "out";
    fs::create_directories(out);
    const std::string dest = (out / "bench.bin").string();

    struct Row {
        const char* name;
        double seconds;
    };
    std::vector<Row> rows;
    const auto shell = [&](const std::string& command, bool checkSum) {
        return [&, command, checkSum] {
            fs::remove(dest);
            const std::string result = Capture(command);
            return !checkSum || result.find(md5) != std::string::npos;
        };
    };
    rows.push_back({"engine, 1 connection, md5", Best("engine, 1 connection, md5", repeats,
                                                      [&] { return RunEngine(engine, url, dest, 1, md5); })});
    rows.push_back({"engine, 4 connections, md5", Best("engine, 4 connections, md5", repeats, [&] {
                        return RunEngine(engine, url, dest, 4, md5);
                    })});
    rows.push_back({"curl -o + md5sum",
                    Best("curl -o + md5sum", repeats,
                         shell("curl -s -o '" + dest + "' '" + url + "' && md5sum '" + dest + "'", true))});
    rows.push_back(
        {"curl | md5sum", Best("curl | md5sum", repeats, shell("curl -s '" + url + "' | md5sum", true))});
    rows.push_back(
        {"aria2c -x4 -s4 --checksum=md5",
         Best("aria2c -x4 -s4 --checksum=md5", repeats,
              shell("aria2c -q -x4 -s4 --file-allocation=none --allow-overwrite=true "
                    "--auto-file-renaming=false --checksum=md5=" +
                        md5 + " -d '" + out.string() + "' -o bench.bin '" + url + "' && echo " + md5,
                    true))});
    fs::remove(dest);

    std::printf("\n%-34s %10s %12s\n", "", "seconds", "MB/s");
    for (const auto& row : rows) {
        std::printf("%-34s %10.3f %12.1f\n", row.name, row.seconds,
                    static_cast<double>(size) / 1e6 / row.seconds);
    }
    const auto ratio = [&](int a, int b) {
        return rows[b].seconds / rows[a].seconds;
    };
    std::printf("\nengine 1 connection vs curl | md5sum:       %.2f\n", ratio(0, 3));
    std::printf("engine 1 connection vs curl -o + md5sum:    %.2f\n", ratio(0, 2));
    std::printf("engine 4 connections vs aria2c (checksum):  %.2f\n", ratio(1, 4));
    std::printf("(a ratio above 1 means the engine was faster)\n");
    return 0;
}
