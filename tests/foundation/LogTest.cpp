/*
 * Checks the text, filtering, destination and sharing of loggers handed out by LogManager. The
 * LogTest fixture fixes the time and zone and collects what reaches the engine's log, so whole
 * lines can be compared. A test writes through an ILog and then calls Take to fetch and clear the
 * collected entries. The default factory, its level and its destination are shared by the whole
 * process, so the fixture resets them after each test. The LogFactoryTest cases cover the cache of
 * loggers, use from several threads and the registration of another factory.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/logging/LogManager.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Tests::LogA {
// This type and the one in LogB have the same short name but different full names, which separates
// what a log line prints from what the logger cache is keyed by.
struct Subject {};
ORBINA_TYPE(Subject, "Orbina.Tests.LogA.Subject", "log_tests") {}
} // namespace Orbina::Tests::LogA

namespace Orbina::Tests::LogB {
struct Subject {};
ORBINA_TYPE(Subject, "Orbina.Tests.LogB.Subject", "log_tests") {}
} // namespace Orbina::Tests::LogB

namespace {

using Orbina::Log::DefaultLogFactory;
using Orbina::Log::ILog;
using Orbina::Log::Level;
using Orbina::Log::LogManager;

struct Entry {
    Engine::LogType type;
    std::string text;
};

// Pins the clock and the local zone (UTC+8, no daylight saving) and records the engine's log.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In this notation the sign is reversed: CST-8 lies 8 hours ahead of UTC, so the fixed
        // 01:02:03.045 is printed as 09:02:03.045. The tzset call makes the C library take up the
        // new value.
        setenv("TZ", "CST-8", 1);
        tzset();
        Runtime::DateTime::SetUtcNowSource(
            [] { return Runtime::DateTime(2024, 3, 5, 1, 2, 3, 45, Runtime::DateTimeKind::Utc); });
        Engine::Debug::SetStdoutEnabled(false);
        // The sink captures this fixture, so it has to be removed in TearDown before the fixture
        // is destroyed.
        Engine::Debug::SetSink([this](Engine::LogType type, const std::string& text) {
            std::lock_guard guard(lock);
            entries.push_back({type, text});
        });
    }
    void TearDown() override {
        Engine::Debug::SetSink({});
        Runtime::DateTime::SetUtcNowSource({});
        // The default factory is the process's: the next test finds it as a process starts.
        LogManager::Default()->SetLevel(Level::ALL);
        LogManager::Default()->SetInVireo(true);
    }
    // Moves the entries out and leaves the list empty, so each check sees just the lines written
    // since the last call.
    std::vector<Entry> Take() {
        std::lock_guard guard(lock);
        return std::exchange(entries, {});
    }

    std::mutex lock;
    std::vector<Entry> entries;
};

enum class Op { Debug, Info, Warn, Error, Fatal };

// Lets the table-driven tests choose the logging method by a value.
void Write(ILog& log, Op op, const ILog::Message& message) {
    switch (op) {
    case Op::Debug:
        log.Debug(message);
        break;
    case Op::Info:
        log.Info(message);
        break;
    case Op::Warn:
        log.Warn(message);
        break;
    case Op::Error:
        log.Error(message);
        break;
    case Op::Fatal:
        log.Fatal(message);
        break;
    }
}

TEST_F(LogTest, EachLevelWritesTheLineFormatToTheEngineSeverity) {
    struct Case {
        Op op;
        const char* word;
        Engine::LogType type;
    };
    // Debug and Info share one engine severity, and so do Error and Fatal, so the word in the line
    // is what tells them apart.
    const Case cases[] = {
        {Op::Debug, "DEBUG", Engine::LogType::Log},   {Op::Info, "INFO", Engine::LogType::Log},
        {Op::Warn, "WARN", Engine::LogType::Warning}, {Op::Error, "ERROR", Engine::LogType::Error},
        {Op::Fatal, "FATAL", Engine::LogType::Error},
    };
    auto log = LogManager::GetLogger<Orbina::Tests::LogA::Subject>();
    for (const Case& c : cases) {
        Write(*log, c.op, "hello");
        const auto got = Take();
        ASSERT_EQ(got.size(), 1u) << c.word;
        EXPECT_EQ(got[0].type, c.type) << c.word;
        // The line shows the short type name Subject and not the registered full name.
        EXPECT_EQ(got[0].text, std::string("2024-03-05 09:02:03.045 [") + c.word + "] Subject - hello");
    }
}

TEST_F(LogTest, MessagesAreWrittenThroughTheirTextForm) {
    struct Case {
        ILog::Message message;
        std::string tail;
    };
    const std::string text = "a text";
    const Runtime::Boxed boxed(2.5);
    const Runtime::InvalidOperationException error("boom");
    // A null message becomes empty text, so its line ends right after the dash and space.
    const Case cases[] = {
        {nullptr, " - "},  {text, " - a text"}, {42, " - 42"},
        {true, " - True"}, {boxed, " - 2.5"},   {error, " - Orbina.Runtime.InvalidOperationException: boom"},
    };
    auto log = LogManager::GetLogger("name");
    for (const Case& c : cases) {
        log->Info(c.message);
        const auto got = Take();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].text, "2024-03-05 09:02:03.045 [INFO] name" + c.tail);
    }
}

// 19:59 UTC plus 8 hours is 03:59 on the next day, which here is also the next year. The 7
// milliseconds must appear as 007, since .7 would read as 700.
TEST_F(LogTest, MillisecondsAndHoursArePaddedAndUse24HourClock) {
    Runtime::DateTime::SetUtcNowSource(
        [] { return Runtime::DateTime(2023, 12, 31, 19, 59, 9, 7, Runtime::DateTimeKind::Utc); });
    LogManager::GetLogger("clock")->Info("x");
    EXPECT_EQ(Take().at(0).text, "2024-01-01 03:59:09.007 [INFO] clock - x");
}

TEST_F(LogTest, ExceptionFormAppendsTheExceptionText) {
    auto log = LogManager::GetLogger("ex");
    const Runtime::ArgumentNullException inner("path");
    // The inner exception is attached as a pointer, and the text form of the outer one includes it
    // after "caused by".
    const Runtime::IOException error("disk full", std::make_exception_ptr(inner));
    log->Error("copy failed", error);
    const auto got = Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, Engine::LogType::Error);
    EXPECT_EQ(got[0].text, "2024-03-05 09:02:03.045 [ERROR] ex - copy failed Exception:" + error.ToString());
    EXPECT_EQ(
        error.ToString(),
        "Orbina.Runtime.IOException: disk full; caused by Orbina.Runtime.ArgumentNullException: No value for "
        "'path': it is null.");

    // The null message leaves nothing between the dash and the word Exception, hence the two
    // spaces. A standard exception adds its what text without a type name.
    log->Warn(nullptr, std::runtime_error("plain"));
    EXPECT_EQ(Take().at(0).text, "2024-03-05 09:02:03.045 [WARN] ex -  Exception:plain");
}

TEST_F(LogTest, FormatFormsComposeTheirArguments) {
    auto log = LogManager::GetLogger("fmt");
    // {1,3} pads 7 on the left to three characters, {2:F2} writes 2.5 as 2.50, and doubled braces
    // come out as single ones.
    log->InfoFormat("{0} of {1,3}|{2:F2}|{{x}}", "one", 7, 2.5);
    EXPECT_EQ(Take().at(0).text, "2024-03-05 09:02:03.045 [INFO] fmt - one of   7|2.50|{x}");
    // The same composition with the arguments already gathered in a span.
    const Runtime::FormatArg args[] = {Runtime::FormatArg(1)};
    log->FatalFormat("n={0}", std::span<const Runtime::FormatArg>(args));
    EXPECT_EQ(Take().at(0).text, "2024-03-05 09:02:03.045 [FATAL] fmt - n=1");
}

// A faulty format must show up even in a run whose level hides the line, so formatting may not be
// skipped when the level is off.
TEST_F(LogTest, BadFormatRaisesEvenWhenTheLevelIsOff) {
    auto log = LogManager::GetLogger("fmt");
    LogManager::Default()->SetLevel(Level::OFF);
    // {1} asks for a second argument and only one is given. The next format has a brace that is
    // never closed.
    EXPECT_THROW(log->DebugFormat("{1}", 1), Runtime::FormatException);
    EXPECT_THROW(log->ErrorFormat("{0", 1), Runtime::FormatException);
    EXPECT_NO_THROW(log->Error("quiet", Runtime::Exception("e")));
    EXPECT_TRUE(Take().empty());
}

// With levels numbered from 0 for ALL to 6 for OFF and methods from 0 for Debug, a line passes
// when the method's index plus 1 is at least the level. For WARN, which is 3, Info gives 2 and is
// dropped, and Warn gives 3 and is written.
TEST_F(LogTest, LevelFilterPassesLinesAtOrAboveTheFactoryLevel) {
    auto log = LogManager::GetLogger("filter");
    const Op ops[] = {Op::Debug, Op::Info, Op::Warn, Op::Error, Op::Fatal};
    // Rows: factory level ALL..OFF; columns: Debug..Fatal written?
    const bool expected[7][5] = {
        {1, 1, 1, 1, 1}, // ALL
        {1, 1, 1, 1, 1}, // DEBUG
        {0, 1, 1, 1, 1}, // INFO
        {0, 0, 1, 1, 1}, // WARN
        {0, 0, 0, 1, 1}, // ERROR
        {0, 0, 0, 0, 1}, // FATAL
        {0, 0, 0, 0, 0}, // OFF
    };
    // The cast relies on the enum's values running from 0 to 6 in the same order as the table's
    // rows.
    for (int level = 0; level <= 6; ++level) {
        LogManager::Default()->SetLevel(static_cast<Level>(level));
        // The flags are read before anything is written and must agree with what then reaches the
        // log, because callers use them to skip costly messages.
        const bool enabled[5] = {log->IsDebugEnabled(), log->IsInfoEnabled(), log->IsWarnEnabled(),
                                 log->IsErrorEnabled(), log->IsFatalEnabled()};
        for (int i = 0; i < 5; ++i) {
            Write(*log, ops[i], "m");
            EXPECT_EQ(Take().size(), expected[level][i] ? 1u : 0u) << "level " << level << " op " << i;
            EXPECT_EQ(enabled[i], expected[level][i]) << "level " << level << " op " << i;
        }
    }
}

// Both loggers are obtained before the level changes, so they must look the level up at each call
// and not keep the one they were created with.
TEST_F(LogTest, ChangingTheLevelAffectsExistingLoggers) {
    auto a = LogManager::GetLogger("a");
    auto b = LogManager::GetLogger<Orbina::Tests::LogB::Subject>();
    a->Debug("1");
    b->Debug("2");
    EXPECT_EQ(Take().size(), 2u);
    LogManager::Default()->SetLevel(Level::WARN);
    a->Info("3");
    b->Info("4");
    b->Warn("5");
    const auto got = Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "2024-03-05 09:02:03.045 [WARN] Subject - 5");
}

TEST_F(LogTest, StandardOutputWhenNotInTheEngine) {
    auto log = LogManager::GetLogger("console");
    // Lines now go to standard output with a line break added, and the engine's sink must stay
    // empty. Switching back affects the same logger at once.
    LogManager::Default()->SetInVireo(false);
    ::testing::internal::CaptureStdout();
    log->Warn("careful");
    log->Fatal("down");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "2024-03-05 09:02:03.045 [WARN] console - careful\n"
                   "2024-03-05 09:02:03.045 [FATAL] console - down\n");
    EXPECT_TRUE(Take().empty());

    LogManager::Default()->SetInVireo(true);
    log->Warn("back");
    EXPECT_EQ(Take().size(), 1u);
}

TEST_F(LogTest, DefaultFactoryStartsInTheEngineAtLevelAll) {
    EXPECT_TRUE(LogManager::Default()->InVireo());
    EXPECT_EQ(LogManager::Default()->Level(), Level::ALL);
    // A new factory starts with the same settings as the default one.
    DefaultLogFactory fresh;
    EXPECT_TRUE(fresh.InVireo());
    EXPECT_EQ(fresh.Level(), Level::ALL);
}

TEST(LogFactoryTest, TheSameClassGetsTheSameLogger) {
    using Orbina::Tests::LogA::Subject;
    auto byType = LogManager::GetLogger<Subject>();
    EXPECT_EQ(LogManager::GetLogger<Subject>(), byType);
    EXPECT_EQ(LogManager::GetLogger(Runtime::TypeOf<Subject>()), byType);
    // The cache is keyed by full name: the full name as a string is the same logger.
    EXPECT_EQ(LogManager::GetLogger("Orbina.Tests.LogA.Subject"), byType);

    // The short name is a different cache key, so it gives another logger, although all three
    // loggers print the same name.
    auto byShortName = LogManager::GetLogger("Subject");
    auto other = LogManager::GetLogger<Orbina::Tests::LogB::Subject>();
    EXPECT_NE(byShortName, byType);
    EXPECT_NE(other, byType);
    // The name is not reachable through ILog, so the cast relies on these loggers being LogImpl
    // objects.
    for (const auto& log : {byType, byShortName, other})
        EXPECT_EQ(static_cast<Orbina::Log::LogImpl&>(*log).Name(), "Subject");
}

// Eight threads ask for the same ten names while the level changes under them. The last round has
// n = 199, and 199 % 10 is 9, so each slot must end with the one logger called threads.9.
TEST(LogFactoryTest, LoggersAreSharedAcrossThreads) {
    std::vector<std::shared_ptr<ILog>> got(8);
    std::vector<std::thread> threads;
    // The vector already has its full size and each thread writes to its own slot, so the slots
    // need no lock.
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&got, i] {
            for (int n = 0; n < 200; ++n) {
                got[i] = LogManager::GetLogger("threads." + std::to_string(n % 10));
                // The level switches between FATAL and OFF, and both hide Debug, so the threads
                // write no lines.
                LogManager::Default()->SetLevel(n % 2 ? Level::OFF : Level::FATAL);
                got[i]->Debug("not written");
            }
        });
    for (auto& t : threads)
        t.join();
    const std::set<std::shared_ptr<ILog>> distinct(got.begin(), got.end());
    EXPECT_EQ(distinct.size(), 1u);
    EXPECT_EQ(*distinct.begin(), LogManager::GetLogger("threads.9"));
}

// Registering the same factory again is accepted, and a different one is refused without replacing
// the first.
TEST(LogFactoryTest, SecondRegistrationOfAnotherFactoryFails) {
    const std::shared_ptr<Orbina::Log::ILogFactory> first = LogManager::Default();
    EXPECT_NO_THROW(LogManager::Registry(first));
    EXPECT_NO_THROW(LogManager::Registry(first));
    try {
        LogManager::Registry(std::make_shared<DefaultLogFactory>());
        FAIL() << "a second factory was accepted";
    } catch (const Runtime::Exception& e) {
        EXPECT_EQ(e.Message(), "Don't register log factory many times");
    }
    EXPECT_EQ(LogManager::GetLogger("same"), LogManager::Default()->GetLogger("same"));
}

// The registry takes one factory per process and another test registers the default one: the
// registration runs in a process of its own, started afresh (not forked from this one).
TEST(LogFactoryTest, RegisteredFactoryServesLaterRequests) {
    // The style is a setting of the whole test program, so the old value is kept and put back at
    // the end.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if the new factory gives a different logger for the same name,
    // that logger comes from the registered factory, and a second factory is refused. The messages
    // on stderr tell which condition failed. std::_Exit ends the child without running static
    // destructors.
    EXPECT_EXIT(
        {
            auto own = std::make_shared<DefaultLogFactory>();
            auto before = LogManager::GetLogger("n");
            LogManager::Registry(own);
            auto after = LogManager::GetLogger("n");
            bool refused = false;
            try {
                LogManager::Registry(LogManager::Default());
            } catch (const Runtime::Exception&) {
                refused = true;
            }
            if (before == after)
                std::fputs("the registered factory does not serve\n", stderr);
            if (after != own->GetLogger("n"))
                std::fputs("another factory's logger\n", stderr);
            if (!refused)
                std::fputs("a second factory was accepted\n", stderr);
            std::_Exit(before != after && after == own->GetLogger("n") && refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// The factory is a local object that is gone when the logger is used. Its level must still apply,
// so at ERROR the logger reports Warn as off and Error as on.
TEST(LogFactoryTest, LoggerOutlivingItsFactoryStillWrites) {
    std::shared_ptr<ILog> log;
    {
        DefaultLogFactory factory;
        factory.SetLevel(Level::ERROR);
        log = factory.GetLogger("orphan");
    }
    EXPECT_FALSE(log->IsWarnEnabled());
    EXPECT_TRUE(log->IsErrorEnabled());
}

} // namespace
