/*
 * Checks how Debug fans one message out to three places: standard output, a sink callback and the
 * Application log event. The fixture installs a sink that stores each line it is given, and the
 * tests compare those lines with captured output and with what event listeners saw. Debug's sink
 * and output switch and the Application event are static, so whatever a test changes must be
 * undone before the next one runs. The later tests log from several threads at once and from
 * inside a listener.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"

using namespace Engine;

namespace {

struct Captured {
    LogType type;
    std::string text;
};

// Keeps a copy of each line that reaches the sink. The lines are read through Lines(), which takes
// the same mutex as the sink, because logging can happen on threads other than the test's own.
class DebugTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda holds a pointer to this fixture, so it must not stay installed once the
        // fixture is gone; TearDown clears it.
        Debug::SetSink([this](LogType type, const std::string& text) {
            std::lock_guard lock(mutex_);
            lines_.push_back({type, text});
        });
    }
    void TearDown() override {
        Debug::SetSink(nullptr);
        // A test may have switched standard output off. The switch is static, so it is turned on
        // again here for the tests that follow.
        Debug::SetStdoutEnabled(true);
    }
    // Returns a copy made under the lock, so a test can go through the result while logging
    // continues.
    std::vector<Captured> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    std::mutex mutex_;
    std::vector<Captured> lines_;
};

} // namespace

TEST_F(DebugTest, StandardOutputLinesNameTheType) {
    testing::internal::CaptureStdout();
    Debug::Log("hello");
    Debug::LogWarning("careful");
    Debug::LogError("broken");
    Debug::LogException(Runtime::InvalidOperationException("bad state"));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[Log] hello\n[Warning] careful\n[Error] broken\n"
                   "[Exception] Orbina.Runtime.InvalidOperationException: bad state\n");

    Debug::SetStdoutEnabled(false);
    // GetCapturedStdout ended the first capture, so a second one is needed to show that "quiet"
    // prints nothing.
    testing::internal::CaptureStdout();
    Debug::Log("quiet");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The sink still sees everything.
    auto lines = Lines();
    // Four lines from the first half plus "quiet" make five. The exception is the fourth call,
    // hence index 3.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3].type, LogType::Exception);
    EXPECT_EQ(lines[4].text, "quiet");
}

TEST_F(DebugTest, ExceptionsLogTheirTextFormWithInnerExceptions) {
    Debug::SetStdoutEnabled(false);
    try {
        try {
            throw Runtime::IOException("disk");
        } catch (...) {
            // Inside this handler current_exception() is the IOException, so it becomes the inner
            // exception of the new one. The expected text lists the outer exception first, then
            // its cause.
            throw Runtime::InvalidOperationException("outer", std::current_exception());
        }
    } catch (...) {
        Debug::LogException(std::current_exception());
    }
    // An empty exception_ptr adds no line. Three LogException calls therefore leave two captured
    // lines, and "plain" sits at index 1.
    Debug::LogException(std::exception_ptr{});
    Debug::LogException(std::runtime_error("plain"));
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].type, LogType::Exception);
    EXPECT_EQ(lines[0].text,
              "Orbina.Runtime.InvalidOperationException: outer; caused by Orbina.Runtime.IOException: disk");
    EXPECT_EQ(lines[1].text, "plain");
}

TEST_F(DebugTest, EveryMessageRaisesTheLogEventOnTheLoggingThread) {
    Debug::SetStdoutEnabled(false);
    struct Seen {
        std::string message;
        std::string stackTrace;
        LogType type;
        std::thread::id thread;
    };
    std::mutex m;
    std::vector<Seen> seen;
    // The handler has a name because the same object is passed to Remove later.
    Application::LogEvent::Handler handler = [&](const std::string& msg, const std::string& st,
                                                 LogType type) {
        // The handler runs on whichever thread logs, so up to eight threads may push into the
        // vector at once.
        std::lock_guard lock(m);
        seen.push_back({msg, st, type, std::this_thread::get_id()});
    };
    Application::LogMessageReceived().Add(handler);

    constexpr int kThreads = 8;
    constexpr int kPerThread = 250;
    std::vector<std::thread> threads;
    // Sized before the threads start: each thread writes only its own slot, so the vector never
    // grows under them and needs no lock.
    std::vector<std::thread::id> ids(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &ids] {
            ids[t] = std::this_thread::get_id();
            for (int i = 0; i < kPerThread; ++i) {
                std::string text = std::to_string(t) + ":" + std::to_string(i);
                if (i % 2 == 0) {
                    Debug::Log(text);
                } else {
                    Debug::LogWarning(text);
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    Application::LogMessageReceived().Remove(handler);
    // The handler is gone by now, so this line reaches the sink but not seen.
    Debug::Log("after removal");

    // 8 threads times 250 messages is 2000 events, while the sink holds 2001 because of the line
    // logged after removal. Reading seen without the lock is fine here, as the threads have been
    // joined.
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kPerThread));
    EXPECT_EQ(Lines().size(), static_cast<std::size_t>(kThreads * kPerThread + 1));
    std::set<std::string> messages;
    for (const auto& s : seen) {
        messages.insert(s.message);
        // The text carries its own origin: "3:17" gives t = 3 and i = 17, so it must have arrived
        // on ids[3] and, 17 being odd, as a warning.
        int t = std::stoi(s.message.substr(0, s.message.find(':')));
        int i = std::stoi(s.message.substr(s.message.find(':') + 1));
        EXPECT_EQ(s.thread, ids[t]);
        EXPECT_EQ(s.type, i % 2 == 0 ? LogType::Log : LogType::Warning);
        EXPECT_EQ(s.stackTrace, "");
    }
    // The set drops duplicates, so 2000 distinct texts show that no message was raised twice in
    // place of another.
    EXPECT_EQ(messages.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

TEST_F(DebugTest, ListenersThatLogOrThrowDoNotLoopOrEscape) {
    Debug::SetStdoutEnabled(false);
    int calls = 0;
    Application::LogEvent::Handler logsAgain = [&](const std::string& msg, const std::string&, LogType) {
        ++calls;
        // Logging from inside a listener still reaches the sink but does not raise the event a
        // second time. That is why calls ends at 1 and the sink holds two lines.
        Debug::LogWarning("listener saw: " + msg);
    };
    Application::LogEvent::Handler throws = [](const std::string&, const std::string&, LogType) {
        throw Runtime::InvalidOperationException("listener failure");
    };
    Application::LogMessageReceived().Add(logsAgain);
    Application::LogMessageReceived().Add(throws);
    // The listener's exception is reported on standard error instead of reaching the caller of
    // Log, so that stream is captured around the call.
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(Debug::Log("first"));
    std::string err = testing::internal::GetCapturedStderr();
    Application::LogMessageReceived().Remove(logsAgain);
    Application::LogMessageReceived().Remove(throws);

    EXPECT_EQ(calls, 1);
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, "listener saw: first");
    EXPECT_NE(err.find("listener failure"), std::string::npos);

    // The next message raises the event again (the guard is per raise, not sticky).
    int later = 0;
    Application::LogEvent::Handler counter = [&](const std::string&, const std::string&, LogType) {
        ++later;
    };
    Application::LogMessageReceived().Add(counter);
    Debug::Log("second");
    Application::LogMessageReceived().Remove(counter);
    EXPECT_EQ(later, 1);
}
