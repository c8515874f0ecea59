// The application log written from several threads at once, its failures, and the command runner.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/ApplicationHelper.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "support/EngineHarness.h"

namespace {

using Orbina::Framework::App::ApplicationHelper;
namespace fs = std::filesystem;

// Blank lines are kept as empty strings, which the tests need in order to see the stack-trace
// lines. A final newline adds no extra element, and a file that cannot be opened gives an empty
// list.
std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class ApplicationHelperTest : public Orbina::Testing::EngineTest {
protected:
    // The folder is created here because appending does not create it, as the failure test shows.
    // The path is set before a test adds the component.
    void SetUp() override {
        file = Harness().Root() / "logs" / "app.log";
        fs::create_directories(file.parent_path());
        ApplicationHelper::SetPath(file.string());
        Engine::Debug::SetStdoutEnabled(false);
    }
    fs::path file;
};

// Four threads send 50 messages each while the helper is enabled. Lines mixed together, lost or
// written for a warning would break the line count or the pattern.
TEST_F(ApplicationHelperTest, MessagesOfSeveralThreadsAreWrittenWholeInTheFormatWithoutWarnings) {
    auto helper = Engine::GameObject::Create("AppLog")->AddComponent<ApplicationHelper>();
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // The thread number is captured by value, since the loop variable changes while the
            // threads run.
            for (int i = 0; i < kEach; ++i) {
                const std::string text = "thread " + std::to_string(t) + " message " + std::to_string(i);
                if (i % 2 == 0)
                    Engine::Debug::Log(text);
                else
                    Engine::Debug::LogError(text);
                Engine::Debug::LogWarning("never written");
            }
        });
    // All threads are joined before the helper is disabled, or messages still on their way would
    // be missing from the file.
    for (auto& t : threads)
        t.join();
    helper->SetEnabled(false);
    Engine::Debug::Log("after the helper stopped");

    const auto lines = Lines(file);
    // Each message takes a heading and a stack-trace line: 2 * 4 * 50 = 400. The even count also
    // makes lines[i + 1] valid in the loop below.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * kThreads * kEach));
    const std::regex head(R"(\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d (Log|Error)\] thread \d message \d+)");
    int logs = 0;
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        // The whole line has to match, so a heading with a piece of another message in it fails.
        EXPECT_TRUE(std::regex_match(lines[i], head)) << lines[i];
        EXPECT_EQ(lines[i + 1], "") << "the stack-trace line of " << lines[i];
        logs += lines[i].find(" Log] ") != std::string::npos ? 1 : 0;
    }
    // Even numbers are logged as Log and odd ones as Error, so half of the 200 messages, 100,
    // carry the Log mark.
    EXPECT_EQ(logs, kThreads * kEach / 2);
    EXPECT_EQ(ApplicationHelper::FailedAppends(), 0);
}

// The writer is called for logged messages, so reporting its own failure through the log would
// bring it back to the same failing file. It counts instead.
TEST_F(ApplicationHelperTest, AFailedAppendIsCountedInsideTheWriterAndNeverLogged) {
    ApplicationHelper::SetPath((Harness().Root() / "missing" / "folder" / "app.log").string());
    auto helper = Engine::GameObject::Create("AppLog")->AddComponent<ApplicationHelper>();
    // Cleared after the component is added, so that the log size of 1 covers just the message
    // below.
    Harness().ClearLog();
    EXPECT_NO_THROW(Engine::Debug::LogError("cannot be written"));
    EXPECT_EQ(ApplicationHelper::FailedAppends(), 1);
    ASSERT_EQ(Log().size(), 1u); // only the message itself
    EXPECT_FALSE(ApplicationHelper::Append("direct", "", Engine::LogType::Exception));
    // A warning is skipped before the file is touched and so succeeds even with this path. The
    // count ends at 2: the logged error and the direct exception.
    EXPECT_TRUE(ApplicationHelper::Append("warnings are skipped", "", Engine::LogType::Warning));
    EXPECT_EQ(ApplicationHelper::FailedAppends(), 2);
}

// Both calls pass a trace, but just the exception's is written. The plain message keeps an empty
// second line, so there are four lines in all.
TEST_F(ApplicationHelperTest, AnExceptionKeepsItsStackTraceLine) {
    ASSERT_TRUE(ApplicationHelper::Append("boom", "at Somewhere()", Engine::LogType::Exception));
    ASSERT_TRUE(ApplicationHelper::Append("plain", "at Ignored()", Engine::LogType::Log));
    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find(" Exception] boom"), std::string::npos);
    EXPECT_EQ(lines[1], "at Somewhere()");
    EXPECT_EQ(lines[3], "");
}

TEST_F(ApplicationHelperTest, CommandsRunWithoutAShellInTheirWorkspace) {
    // The command is split at whitespace, so the three spaces are lost and echo joins its two
    // arguments with one.
    EXPECT_EQ(ApplicationHelper::ExecuteCommand("echo hello   world"), "hello world\n");
    // Shell syntax is plain text to the program.
    EXPECT_EQ(ApplicationHelper::ExecuteCommand("echo a;touch x $HOME"), "a;touch x $HOME\n");
    EXPECT_FALSE(fs::exists("x"));
    // The path is made canonical because pwd may print it with symbolic links resolved.
    const fs::path workspace = fs::canonical(Harness().Root());
    EXPECT_EQ(ApplicationHelper::ExecuteCommand("pwd", workspace.string()), workspace.string() + "\n");
    EXPECT_THROW(ApplicationHelper::ExecuteCommand("no-such-program-here"),
                 Runtime::InvalidOperationException);
    // Blanks alone leave no program name to run.
    EXPECT_THROW(ApplicationHelper::ExecuteCommand("   "), Runtime::InvalidOperationException);
    // Scripts cannot reach it.
    EXPECT_TRUE(Runtime::TypeOf<ApplicationHelper>().FindMethods("ExecuteCommand").empty());
    EXPECT_FALSE(ApplicationHelper::AddSceneToBuildSettings("Assets/Scenes/A.scene"));
}

} // namespace
