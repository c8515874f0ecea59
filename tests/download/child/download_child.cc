// Runs one download to its end in a process of its own: download_child URL DEST [THREADS].
// The tests kill it in mid-transfer to show that a new run resumes from what it left.
// download_child --heads HEAD writes two different heads to HEAD in turn until it is killed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "download/Bootstrapper.h"
#include "download/DL.h"
#include "download/Default/MFSHeadHelper.h"
#include "foundation/scheduler/Bootstrapper.h"
#include "support/EngineHarness.h"

int main(int argc, char** argv) {
    using namespace Orbina::DownLoad;
    if (argc < 3) {
        std::fprintf(stderr, "usage: download_child URL DEST [THREADS]\n");
        return 2;
    }
    if (std::string(argv[1]) == "--heads") {
        const Default::MFSHeadData heads[] = {{2, 1000, "\"a\""}, {3, 123456789, "\"bbbbbbbbbbbbbbbb\""}};
        for (std::size_t i = 0;; ++i) {
            Default::MFSHeadHelper::Write(argv[2], heads[i % 2]);
        }
    }
    Orbina::Testing::EngineHarness engine;
    Orbina::App::Util::Bootstrapper::AddBootstrapper("DL", std::make_shared<Bootstrapper>());
    const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
    auto options = std::make_shared<DL::ComplexDownloadOptions>(std::nullopt, std::nullopt, true, threads);
    auto detail = DL::DownloadFile(argv[1], argv[2], options);
    if (!detail) {
        return 3;
    }
    auto last = std::chrono::steady_clock::now();
    while (!detail->IsDone()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = std::chrono::steady_clock::now();
        engine.Step(std::chrono::duration<float>(now - last).count());
        last = now;
    }
    return detail->Exception() ? 1 : 0;
}
