#pragma once
// A fresh engine for one test: a Player, temporary persistent, cache and package folders (removed
// afterwards), frame stepping with a chosen delta, and the engine log captured line by line. The
// platform and the editor flag a test picks are put back afterwards.
//
//   TEST_F(MyTest, Something) { ... StepFrames(3); EXPECT_TRUE(HasLog("boom")); }  // with EngineTest
//   Orbina::Testing::EngineHarness engine;  engine.Step(0.02f);                    // plain RAII

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"
#include "platform/runtime/Delegate.h"

namespace Orbina::Testing {

struct LogLine {
    std::string message;
    std::string stackTrace;
    Engine::LogType type;
};

class EngineHarness {
public:
    static constexpr float kDefaultDelta = 1.0f / 60.0f;

    EngineHarness();
    ~EngineHarness();
    EngineHarness(const EngineHarness&) = delete;
    EngineHarness& operator=(const EngineHarness&) = delete;

    Engine::Player& Player() { return *player_; }
    // Destroys the Player (as the engine's end does) and makes a fresh one.
    void RestartPlayer();

    void Step(float delta = kDefaultDelta);
    void StepFrames(int frames, float delta = kDefaultDelta);
    // Steps frames until `done` answers true (checked before each frame) or maxFrames ran.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 1000, float delta = kDefaultDelta);
    // Steps frames paced on the wall clock (each frame's delta is the real time since the last) until
    // `done` answers true or `seconds` ran out: for work that waits on real time, such as sockets.
    bool RunUntil(const std::function<bool()>& done, double seconds = 20.0);

    // Every engine log line since the harness started (or since ClearLog), in order.
    std::vector<LogLine> Log() const;
    bool HasLog(std::string_view substring) const;
    bool HasLog(std::string_view substring, Engine::LogType type) const;
    // Lines of that type.
    int CountLog(Engine::LogType type) const;
    void ClearLog();

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path PersistentPath() const { return root_ / "persistent"; }
    std::filesystem::path CachePath() const { return root_ / "cache"; }
    std::filesystem::path PackagePath() const { return root_ / "package"; }

private:
    std::filesystem::path root_;
    Engine::RuntimePlatform platform_ = Engine::Application::Platform();
    bool isEditor_ = Engine::Application::IsEditor();
    mutable std::mutex logMutex_;
    std::vector<LogLine> log_;
    Runtime::Delegate<void(const std::string&, const std::string&, Engine::LogType)> logHandler_;
    std::unique_ptr<Engine::Player> player_;
};

// A gtest fixture base with a fresh harness per test.
class EngineTest : public ::testing::Test {
protected:
    EngineHarness& Harness() { return engine_; }
    void Step(float delta = EngineHarness::kDefaultDelta) { engine_.Step(delta); }
    void StepFrames(int frames, float delta = EngineHarness::kDefaultDelta) {
        engine_.StepFrames(frames, delta);
    }
    std::vector<LogLine> Log() const { return engine_.Log(); }
    bool HasLog(std::string_view substring) const { return engine_.HasLog(substring); }
    bool HasLog(std::string_view substring, Engine::LogType type) const {
        return engine_.HasLog(substring, type);
    }

private:
    EngineHarness engine_;
};

} // namespace Orbina::Testing
