/*
 * Checks how named start-up steps are registered, run and retried. A ScriptedBootstrapper is
 * stored under a name, Bootstrapper::Execute turns a missing name or an exception into false plus
 * a log entry, and InitUtil::CheckInit repeats this until a run succeeds. The caller owns the flag
 * that remembers success, and the scripted object counts its runs so that tests can tell a retry
 * from a skipped run.
 */
#include "foundation/scheduler/Bootstrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/EngineHarness.h"

using Orbina::App::Util::Bootstrapper;
using Orbina::App::Util::IBootstrapper;
using Orbina::App::Util::InitUtil;
using Orbina::Testing::EngineTest;

namespace {

// Throws on the runs its script marks true.
class ScriptedBootstrapper : public IBootstrapper {
public:
    explicit ScriptedBootstrapper(std::vector<bool> throws) : throws_(std::move(throws)) {}
    // The count goes up before the throw, so failed runs are counted too. Runs beyond the end of
    // the script succeed, and the number in the message starts at 1.
    void Execute() override {
        const std::size_t run = runs++;
        if (run < throws_.size() && throws_[run]) {
            throw std::runtime_error("start-up failed " + std::to_string(run + 1));
        }
    }
    int runs = 0;

private:
    std::vector<bool> throws_;
};

class BootstrapperTest : public EngineTest {};

TEST_F(BootstrapperTest, AMissingNameIsLoggedAndFails) {
    EXPECT_FALSE(Bootstrapper::Execute("Nowhere"));
    EXPECT_TRUE(HasLog("无法找到名为Nowhere的bootstrapper!", Engine::LogType::Error));
    // Names are case-sensitive.
    Bootstrapper::AddBootstrapper("Case", std::make_shared<ScriptedBootstrapper>(std::vector<bool>{}));
    EXPECT_FALSE(Bootstrapper::Execute("case"));
    EXPECT_TRUE(Bootstrapper::Execute("Case"));
}

// Both share one name, so the run counts of 0 and 1 show which object was kept.
TEST_F(BootstrapperTest, ALaterRegistrationReplacesTheEarlier) {
    auto first = std::make_shared<ScriptedBootstrapper>(std::vector<bool>{});
    auto second = std::make_shared<ScriptedBootstrapper>(std::vector<bool>{});
    Bootstrapper::AddBootstrapper("DL", first);
    Bootstrapper::AddBootstrapper("DL", second);
    EXPECT_TRUE(Bootstrapper::Execute("DL"));
    EXPECT_EQ(first->runs, 0);
    EXPECT_EQ(second->runs, 1);
}

// The exception does not leave Execute: the caller sees false and the log holds the text of the
// first run.
TEST_F(BootstrapperTest, AThrowingBootstrapperIsLoggedAndFails) {
    Bootstrapper::AddBootstrapper("Request", std::make_shared<ScriptedBootstrapper>(std::vector<bool>{true}));
    EXPECT_FALSE(Bootstrapper::Execute("Request"));
    EXPECT_TRUE(HasLog("start-up failed 1", Engine::LogType::Exception));
}

// A facade calling CheckInit at the start of each of its calls.
struct RetryCase {
    const char* what;
    std::vector<bool> throws;  // per run of the bootstrapper
    int calls;                 // facade calls
    std::vector<bool> results; // CheckInit per call
    int runs;                  // bootstrapper runs
};

// In the second row calls 1 and 2 fail, call 3 succeeds and sets the flag, and calls 4 and 5
// return true without a run, which makes 3 runs for 5 calls.
const RetryCase kRetryCases[] = {
    {"succeeds at once, never runs again", {}, 4, {true, true, true, true}, 1},
    {"fails twice, then succeeds", {true, true, false}, 5, {false, false, true, true, true}, 3},
    {"keeps failing: tried on every call", {true, true, true, true}, 4, {false, false, false, false}, 4},
};

TEST_F(BootstrapperTest, CheckInitRetriesUntilARunSucceeds) {
    int n = 0;
    for (const auto& c : kRetryCases) {
        SCOPED_TRACE(c.what);
        // A separate name for each row (Module0, Module1, Module2) keeps the rows' registrations
        // apart.
        const std::string name = "Module" + std::to_string(n++);
        auto bootstrapper = std::make_shared<ScriptedBootstrapper>(c.throws);
        Bootstrapper::AddBootstrapper(name, bootstrapper);
        // Passed to each call of the row, this flag carries the success from one call to the next.
        // It must start as false or the bootstrapper would not be run.
        bool initialized = false;
        std::vector<bool> results;
        for (int i = 0; i < c.calls; ++i) {
            results.push_back(InitUtil::CheckInit(initialized, name));
        }
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(bootstrapper->runs, c.runs);
    }
}

TEST_F(BootstrapperTest, AMissingBootstrapperRegisteredLaterIsRunThen) {
    bool initialized = false;
    EXPECT_FALSE(InitUtil::CheckInit(initialized, "Late"));
    EXPECT_FALSE(InitUtil::CheckInit(initialized, "Late"));
    auto late = std::make_shared<ScriptedBootstrapper>(std::vector<bool>{});
    Bootstrapper::AddBootstrapper("Late", late);
    EXPECT_TRUE(InitUtil::CheckInit(initialized, "Late"));
    EXPECT_TRUE(initialized);
    EXPECT_EQ(late->runs, 1);
    // One error for each of the two calls made before the registration. The third call finds the
    // bootstrapper and adds none.
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Error), 2);
}

TEST_F(BootstrapperTest, CheckNullLogsAManagerFieldThatIsStillEmpty) {
    std::shared_ptr<int> manager;
    InitUtil::CheckNull(manager, "DL", "manager");
    EXPECT_TRUE(HasLog("DL模块虽已经初始化完毕，但是manager的值依然是Null，请检查!", Engine::LogType::Error));
    // Without this the first message would still be in the log and the check for an empty one
    // below would fail.
    Harness().ClearLog();
    manager = std::make_shared<int>(1);
    InitUtil::CheckNull(manager, "DL", "manager");
    EXPECT_TRUE(Log().empty());
}

} // namespace
