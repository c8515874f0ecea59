/*
 * Gives a test its own engine by pointing the global Application paths at a new temporary folder,
 * capturing the log and creating a Player, and undoes this in the destructor. The step methods all
 * drive that Player, by a fixed delta or by the wall clock. The log handler and the log queries
 * share one mutex, and Log() hands out a copy, so lines can be added while a test looks at them.
 */
#include "support/EngineHarness.h"

#include <stdlib.h>

#include <chrono>
#include <thread>

#include "platform/engine/Application.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Testing {

namespace {

std::filesystem::path MakeTempRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbina-test-XXXXXX").string();
    // mkdtemp creates the folder and replaces the X characters in place, so pattern holds the real
    // path afterwards and each harness gets its own.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw Runtime::IOException("cannot create a temporary folder for the test");
    }
    return pattern;
}

} // namespace

EngineHarness::EngineHarness() : root_(MakeTempRoot()) {
    std::filesystem::create_directories(PersistentPath());
    std::filesystem::create_directories(CachePath());
    std::filesystem::create_directories(PackagePath());
    Engine::Application::SetPersistentDataPath(PersistentPath().string());
    Engine::Application::SetTemporaryCachePath(CachePath().string());
    Engine::Application::SetPackageDataPath(PackagePath().string());
    // Kept as a member because the destructor needs the same delegate to remove it. It captures
    // this, so it must not stay registered after the harness is gone.
    logHandler_ = decltype(logHandler_)(
        [this](const std::string& message, const std::string& stackTrace, Engine::LogType type) {
            std::lock_guard lock(logMutex_);
            log_.push_back({message, stackTrace, type});
        });
    Engine::Application::LogMessageReceived().Add(logHandler_);
    // Created last, so that the paths are set and the log is captured from the Player's start.
    player_ = std::make_unique<Engine::Player>();
}

EngineHarness::~EngineHarness() {
    // The Player goes first, while its folders still exist and its last log lines can still be
    // recorded.
    player_.reset();
    Engine::Application::LogMessageReceived().Remove(logHandler_);
    // Both values were read by the member initializers, before the test could change them.
    Engine::Application::SetPlatform(platform_);
    Engine::Application::SetIsEditor(isEditor_);
    std::error_code ec;
    // The error_code form does not throw on a failed removal; an exception leaving a destructor
    // would end the process.
    std::filesystem::remove_all(root_, ec);
}

void EngineHarness::RestartPlayer() {
    // Without this reset the assignment would build the new Player while the old one still
    // existed.
    player_.reset();
    player_ = std::make_unique<Engine::Player>();
}

void EngineHarness::Step(float delta) {
    player_->Step(delta);
}

void EngineHarness::StepFrames(int frames, float delta) {
    for (int i = 0; i < frames; ++i) {
        player_->Step(delta);
    }
}

bool EngineHarness::StepUntil(const std::function<bool()>& done, int maxFrames, float delta) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) {
            return true;
        }
        player_->Step(delta);
    }
    // Asked once more after the last step: with maxFrames 3, done is checked up to four times
    // around three steps.
    return done();
}

bool EngineHarness::RunUntil(const std::function<bool()>& done, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    auto last = Clock::now();
    // done comes before the deadline, so a condition that already holds succeeds even with 0
    // seconds.
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto now = Clock::now();
        // The delta covers the pause and the previous step, so engine time keeps up with real
        // time.
        player_->Step(std::chrono::duration<float>(now - last).count());
        last = now;
    }
    return true;
}

std::vector<LogLine> EngineHarness::Log() const {
    std::lock_guard lock(logMutex_);
    return log_;
}

bool EngineHarness::HasLog(std::string_view substring) const {
    std::lock_guard lock(logMutex_);
    for (const auto& line : log_) {
        if (line.message.find(substring) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool EngineHarness::HasLog(std::string_view substring, Engine::LogType type) const {
    std::lock_guard lock(logMutex_);
    for (const auto& line : log_) {
        if (line.type == type && line.message.find(substring) != std::string::npos) {
            return true;
        }
    }
    return false;
}

int EngineHarness::CountLog(Engine::LogType type) const {
    std::lock_guard lock(logMutex_);
    int n = 0;
    for (const auto& line : log_) {
        n += line.type == type ? 1 : 0;
    }
    return n;
}

void EngineHarness::ClearLog() {
    std::lock_guard lock(logMutex_);
    log_.clear();
}

} // namespace Orbina::Testing
