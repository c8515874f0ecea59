// Throughput of a verified download from nginx on loopback: this engine with 1 and 4 connections
// (MD5 on), beside `curl | md5sum` and `aria2c -x4 -s4 --checksum=md5=...`, run in interleaved
// rounds (each contender once per round, in turn) and compared by their medians.
//
//   download_bench [MiB (default 1024)] [rounds (default 5)] [--only TEXT]
//
// --only runs just the contenders whose name holds TEXT (for profiling one path). Not a test: it
// never fails on a number.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/Interleaved.h"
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

// Runs the command in a shell and returns what it wrote to standard output. The exit status is
// dropped, so callers judge success by the text; if the pipe cannot be opened, the result is
// empty.
std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        // A line longer than 255 characters arrives in several pieces, which are appended in
        // order.
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            out += buffer;
        }
        ::pclose(pipe);
    }
    return out;
}

// Downloads one file and blocks until it is done, stepping the engine from this thread in the
// meantime. Returns false, after printing the message, if the download ended with an exception.
bool RunEngine(Orbina::Testing::EngineHarness& engine, const std::string& url, const std::string& dest,
               int threads, const std::string& md5) {
    auto options = std::make_shared<DL::ComplexDownloadOptions>("md5", md5, false, threads);
    auto detail = DL::DownloadFile(url, dest, options);
    auto last = Clock::now();
    while (!detail->IsDone()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto now = Clock::now();
        // The engine is given the time that really passed, so its clock follows the wall clock.
        // The sleep keeps this loop from spinning, at the cost of noticing the end about a
        // millisecond late.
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

// One way to download the file. `run` returns true on success, and `seconds` gains one entry per
// round; it stays empty when --only leaves the contender out.
struct Contender {
    std::string name;
    std::function<bool()> run;
    std::vector<double> seconds;
};

} // namespace

int main(int argc, char** argv) {
    std::string only;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else {
            positional.emplace_back(argv[i]);
        }
    }
    const std::int64_t mib = positional.size() > 0 ? std::atoll(positional[0].c_str()) : 1024;
    // Anything below 1, including text that atoi reads as 0, becomes one round.
    const int rounds = positional.size() > 1 ? std::max(1, std::atoi(positional[1].c_str())) : 5;
    const std::int64_t size = mib * 1024 * 1024;
    // Line buffering shows each result as it is printed, even when the output goes to a pipe or a
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    Orbina::Testing::EngineHarness engine;
    Engine::Debug::SetStdoutEnabled(false);
    Orbina::App::Util::Bootstrapper::AddBootstrapper("DL", std::make_shared<Bootstrapper>());
    Orbina::Testing::NginxServer::Options serverOptions;
    // As many workers as the largest number of connections used below.
    serverOptions.workers = 4;
    Orbina::Testing::NginxServer server(serverOptions);
    std::printf("writing a %lld MiB file...\n", static_cast<long long>(mib));
    const auto source = server.WriteFile("bench.bin", size, 42);
    // md5sum prints the 32 hex digits first and the file name after them. The digest is computed
    // once, outside the timed part, and serves all contenders.
    const std::string md5 = Capture("md5sum '" + source.string() + "'").substr(0, 32);
    const std::string url = server.Url("/files/bench.bin");
    const fs::path out = engine.Root() / "out";
    fs::create_directories(out);
    const std::string dest = (out / "bench.bin").string();

    // Turns a command into a runner that succeeds if the expected digest appears in its output.
    // The command is captured by copy because the argument is a temporary that is gone when the
    // runner is called.
    const auto shell = [&](const std::string& command) {
        return [&, command] {
            return Capture(command).find(md5) != std::string::npos;
        };
    };
    // The ratios at the end address these entries by index, so a new contender goes last. curl
    // pipes the data to md5sum, whose output carries the digest, and writes no file. aria2c checks
    // the digest itself and runs quietly, so the echo after && supplies the digest only when it
    // succeeded.
    std::vector<Contender> contenders = {
        {"engine, 1 connection", [&] { return RunEngine(engine, url, dest, 1, md5); }, {}},
        {"engine, 4 connections", [&] { return RunEngine(engine, url, dest, 4, md5); }, {}},
        {"curl | md5sum", shell("curl -s '" + url + "' | md5sum"), {}},
        {"aria2c -x4 -s4 --checksum=md5",
         shell("aria2c -q -x4 -s4 --file-allocation=none --allow-overwrite=true "
               "--auto-file-renaming=false --checksum=md5=" +
               md5 + " -d '" + out.string() + "' -o bench.bin '" + url + "' && echo " + md5),
         {}},
    };
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d/%d\n", round + 1, rounds);
        for (auto& c : contenders) {
            if (!only.empty() && c.name.find(only) == std::string::npos) {
                continue;
            }
            // Removed before the clock starts, so no contender finds an earlier file and the
            // deletion is not timed.
            fs::remove(dest);
            const auto start = Clock::now();
            // A failed download ends the benchmark, so the medians come from successful runs
            // alone.
            if (!c.run()) {
                std::fprintf(stderr, "  %s failed\n", c.name.c_str());
                return 1;
            }
            c.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            std::printf("  %-32s %8.3f s\n", c.name.c_str(), c.seconds.back());
        }
    }
    fs::remove(dest);

    std::printf("\nmedians of %d rounds, %lld MiB\n%-34s %10s %12s\n", rounds, static_cast<long long>(mib),
                "", "seconds", "MB/s");
    // A 0 stands for a contender that did not run and keeps the indexes in line with `contenders`.
    std::vector<double> median(contenders.size(), 0);
    for (std::size_t i = 0; i < contenders.size(); ++i) {
        if (contenders[i].seconds.empty()) {
            continue;
        }
        median[i] = Orbina::Bench::Median(contenders[i].seconds);
        // The file is sized in MiB but the rate is in units of 1e6 bytes: 1024 MiB in 2 s gives
        // 1073.7 / 2 = 536.9 MB/s.
        std::printf("%-34s %10.3f %12.1f\n", contenders[i].name.c_str(), median[i],
                    static_cast<double>(size) / 1e6 / median[i]);
    }
    // Divides the peer's time by ours: 3 s against 2 s prints 1.50. The line is left out when
    // either one has no median, which also avoids dividing by zero.
    const auto ratio = [&](std::size_t ours, std::size_t peer, const char* text) {
        if (median[ours] > 0 && median[peer] > 0) {
            std::printf("%-48s %.2f\n", text, median[peer] / median[ours]);
        }
    };
    std::printf("\n");
    ratio(0, 2, "engine 1 connection vs curl | md5sum:");
    ratio(1, 0, "engine 4 connections vs engine 1 connection:");
    ratio(1, 3, "engine 4 connections vs aria2c -x4 (checksum):");
    std::printf("(a ratio above 1 means the first was faster)\n");
    return 0;
}
