/*
 * Launches, switches and unloads sub-apps through a shared registry, with test doubles in place of
 * the real loader, preloader and manager. A launch takes the sub-app from the shell's loader,
 * starts it, which preloads it and picks its entry, and puts it in the loaded list that lookup,
 * switching and unloading then work on. The shell and that list are static, so the fixture fills
 * the shell before each test and clears the list after it. Other tests cover entry choice,
 * forwarding to the manager and the reading of version data without the fixture.
 */
#include "subapps/core/SubAppSystem.h"

#include <gtest/gtest.h>

#include "foundation/json/OBJson.h"
#include "platform/runtime/Exceptions.h"
#include "support/EngineHarness.h"
#include "support/RecordingPreloader.h"

using namespace Orbina::SubAppSys;

namespace {

// The entries keep the order of the keys, which matters because the first one is the default
// choice. No keys give an empty list, which differs from arguments whose list was never set.
std::shared_ptr<SubAppLaunchArgs> ArgsWithEntries(std::vector<std::string> keys) {
    auto args = std::make_shared<SubAppLaunchArgs>();
    auto entries = std::make_shared<SubAppLaunchArgs::EntryList>();
    for (auto& k : keys) {
        auto e = std::make_shared<SubAppEntryData>();
        e->resKey = k;
        entries->push_back(e);
    }
    args->SetEntries(entries);
    return args;
}

// A loader that makes a sub-app for every id but "missing"; the mode comes from the id's suffix.
class TestLoader : public ISubAppLoader {
public:
    // Selects which of the two load methods the launch is told to use; a test sets it before
    // launching.
    bool async = false;
    int loads = 0;
    bool IsAsyncLoader() const override { return async; }
    std::shared_ptr<SubApp> Load(const std::string& id, SubAppLaunchMode mode) override {
        ++loads;
        if (id == "missing")
            return nullptr;
        // The launch mode is handed on just as the caller gave it. Two entries are supplied so
        // that picking the first is a real choice.
        return std::make_shared<SubApp>(id, mode, ArgsWithEntries({"Scene/First", "Scene/Second"}),
                                        std::make_shared<SubAppVersionInfo>());
    }
    // The task is already finished when returned, so Launch can ask for its result without
    // anything having to run in between.
    Runtime::Task<std::shared_ptr<SubApp>> LoadAsync(const std::string& id, SubAppLaunchMode mode) override {
        return Runtime::Task<>::FromResult(Load(id, mode));
    }
};

// Stands in for the manager behind the forwarding calls. Its yes/no checks on a module answer
// true, the opposite of what the system answers without a manager, so a forwarded call can be told
// from a default.
class TestManager : public ISubAppManager {
public:
    // Shows whether a call reached the manager at all. Download, LoadVsersion and
    // GetModuleSizeByte do not count here.
    int calls = 0;
    // Empty stands for a manager that knows no version, which the system has to replace with its
    // own default.
    std::optional<std::string> version;
    std::int32_t size = 0;
    std::string ProjectCode() const override { return "p"; }
    std::string ResourceRoot() const override { return "/root"; }
    bool IsTestMode() const override { return false; }
    void SetIsTestMode(bool) override {}
    std::string GetSubAppResourceRoot(const std::string& id) override { return "/root/" + id; }
    void Delete(const std::string&) override { ++calls; }
    void DeleteTemp(const std::string&) override { ++calls; }
    // The increment and the answer share one expression: the count is at least 1 afterwards, so
    // the result is true.
    bool IsInstalled(const std::string&) override { return ++calls > 0; }
    Runtime::Task<bool> NeedsUpdate(const std::string&) override {
        ++calls;
        return Runtime::Task<>::FromResult(true);
    }
    bool CheckMD5(const std::string&, bool) override { return ++calls > 0; }
    bool IsBuildInModule(const std::string&) override { return ++calls > 0; }
    std::shared_ptr<ISubAppDownloadDetail> Download(const std::string&) override { return nullptr; }
    std::optional<std::string> LoadVsersion(const std::string&) override { return version; }
    std::int32_t GetModuleSizeByte(const std::string&) override { return size; }
};

class SubAppSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test has new doubles, so the preloader's recorded calls start empty and a changed
        // loader setting does not carry over.
        SubAppSystem::Configure([&](SubAppSystem::IOCShell& shell) {
            shell.subAppLoader = loader;
            shell.subAppResPreloader = preloader;
        });
    }
    // The registry's list is the process's: the sub-apps a case launched go with it.
    void TearDown() override { SubAppSystem::Clear(); }
    // Taking the result makes the launch synchronous for the tests and rethrows a failure here.
    std::shared_ptr<SubApp> Launch(const std::string& id, SubAppLaunchMode mode = SubAppLaunchMode::Single) {
        return SubAppSystem::LaunchAsync(id, mode).Result();
    }
    // The ids come in list order, which is launch order, so the tests can check the order as well
    // as the content.
    std::vector<std::string> LoadedIds() {
        std::vector<std::string> ids;
        for (const auto& a : SubAppSystem::LoadedSubApps())
            ids.push_back(a->Id());
        return ids;
    }

    std::shared_ptr<TestLoader> loader = std::make_shared<TestLoader>();
    std::shared_ptr<Orbina::Testing::RecordingPreloader> preloader =
        std::make_shared<Orbina::Testing::RecordingPreloader>();
};

} // namespace

// A launched sub-app is already started: it has its entry and counts as running while its state is
// still Starting.
TEST_F(SubAppSystemTest, LaunchPreloadsOnceAndChoosesTheFirstEntry) {
    auto app = Launch("Main");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->State(), StateValue::Starting);
    EXPECT_TRUE(app->IsRunning());
    ASSERT_TRUE(app->entry);
    EXPECT_EQ(app->entry->resKey, "Scene/First");
    // Starting it a second time must not preload again, so the record below still holds a single
    // call.
    app->StartupAsync().Wait();
    EXPECT_EQ(preloader->calls, (std::vector<std::string>{"preload Main"}));
    EXPECT_EQ(SubAppSystem::GetSubApp("Main"), app);
    // Ids are compared with case, unlike entry keys, where "B" finds "b".
    EXPECT_EQ(SubAppSystem::GetSubApp("main"), nullptr);
}

TEST_F(SubAppSystemTest, TheAsyncLoaderIsUsedWhenItSaysSo) {
    loader->async = true;
    EXPECT_TRUE(Launch("Main"));
    EXPECT_EQ(LoadedIds(), (std::vector<std::string>{"Main"}));
}

// Preloading comes after loading, so a null from the loader ends the launch before the preloader
// or the list is touched.
TEST_F(SubAppSystemTest, ALoaderThatGivesNullLeavesTheListAlone) {
    EXPECT_EQ(Launch("missing"), nullptr);
    EXPECT_TRUE(SubAppSystem::LoadedSubApps().empty());
    EXPECT_TRUE(preloader->calls.empty());
}

TEST_F(SubAppSystemTest, WithoutALoaderLaunchingFails) {
    SubAppSystem::iocShell().subAppLoader = nullptr;
    // This call stands outside the try block because it must not throw itself; the error travels
    // in the task and surfaces when the result is taken.
    auto task = SubAppSystem::LaunchAsync("Main", SubAppLaunchMode::Single);
    try {
        task.Result();
        // Without this line the test would pass silently if no error came.
        FAIL() << "no error";
    } catch (const Runtime::NullReferenceException& e) {
        EXPECT_EQ(e.Message(), "请提前设置好SubAppLoader");
    }
}

// Launching does not look for an existing id, so duplicates stand side by side. Lookup and
// unloading both take the earliest one, so two unloads are needed to remove both.
TEST_F(SubAppSystemTest, TheSameIdTwiceKeepsBothAndUnloadingByIdTakesTheFirst) {
    auto first = Launch("Main");
    auto second = Launch("Main");
    EXPECT_EQ(SubAppSystem::GetSubApp("Main"), first);
    EXPECT_TRUE(SubAppSystem::UnloadAsync(std::string("Main")).Result());
    ASSERT_EQ(SubAppSystem::LoadedSubApps().size(), 1u);
    EXPECT_EQ(SubAppSystem::LoadedSubApps()[0], second);
    EXPECT_TRUE(SubAppSystem::Unload(std::string("Main")));
    // With both copies gone, unloading reports false instead of failing, as it does for an id that
    // was never launched.
    EXPECT_FALSE(SubAppSystem::Unload(std::string("Main")));
    EXPECT_FALSE(SubAppSystem::UnloadAsync(std::string("Other")).Result());
    // Five unload calls were made but only two found a sub-app, and only those two reach the
    // preloader.
    EXPECT_EQ(preloader->calls,
              (std::vector<std::string>{"preload Main", "preload Main", "unload Main", "unload Main"}));
}

// When the target is Single, other Single sub-apps go and Multiple ones stay: A is unloaded, B is
// kept for its mode and C because it is the target.
TEST_F(SubAppSystemTest, TrySwitchUnloadsOnlyOtherSingleSubApps) {
    auto single = Launch("A");
    auto multiple = Launch("B", SubAppLaunchMode::Multiple);
    auto target = Launch("C");
    SubAppSystem::TrySwitch(target).Wait();
    EXPECT_EQ(SubAppSystem::CurrentSubApp(), target);
    EXPECT_EQ(LoadedIds(), (std::vector<std::string>{"B", "C"}));
    (void)single;
    (void)multiple;

    EXPECT_THROW(SubAppSystem::TrySwitch(nullptr).Wait(), Runtime::ArgumentNullException);
    try {
        // This needs the switch above: A was unloaded there, so it is a valid object that is no
        // longer in the list, which is a different error from null.
        SubAppSystem::TrySwitch(single).Wait();
        FAIL() << "no error";
    } catch (const Runtime::InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "当前subapp并不存在与LoadedSubApps列表当初，请排查");
    }
}

TEST_F(SubAppSystemTest, ClearAndClearAsyncEmptyTheList) {
    for (const char* id : {"A", "B", "C"})
        Launch(id);
    SubAppSystem::Clear();
    EXPECT_TRUE(SubAppSystem::LoadedSubApps().empty());
    for (const char* id : {"A", "B", "C"})
        Launch(id);
    // The list is checked right after the call without waiting, so it has to be empty by the time
    // ClearAsync returns.
    SubAppSystem::ClearAsync();
    EXPECT_TRUE(SubAppSystem::LoadedSubApps().empty());
    // Two rounds of three sub-apps make six unloads. The search matches at position 0 only, which
    // leaves the preload entries out of the count.
    EXPECT_EQ(std::count_if(preloader->calls.begin(), preloader->calls.end(),
                            [](const std::string& c) { return c.rfind("unload", 0) == 0; }),
              6);
}

// A null or blank key picks the first entry. A real key is matched without regard to case, and one
// that matches nothing gives no entry instead of falling back to the first. With no entries there
// is nothing to choose whatever the key.
TEST(SubAppTest, EntryChoiceAndConstructorChecks) {
    struct Case {
        std::optional<std::string> key;
        std::vector<std::string> entries;
        std::optional<std::string> chosen;
    } cases[] = {
        {std::nullopt, {"a", "b"}, "a"}, {"  ", {"a", "b"}, "a"}, {"B", {"a", "b"}, "b"},
        {"c", {"a", "b"}, std::nullopt}, {"", {}, std::nullopt},  {"a", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto args = ArgsWithEntries(c.entries);
        args->SetEntryResKey(c.key);
        auto app = std::make_shared<SubApp>("X", SubAppLaunchMode::Single, args, nullptr);
        app->StartupAsync().Wait(); // no preloader installed: nothing more to wait for
        EXPECT_EQ(app->entry ? app->entry->resKey : std::nullopt, c.chosen) << c.key.value_or("null");
    }
    // Here the entry list was never set, unlike the empty lists above, and starting must cope with
    // that too.
    auto noEntries = std::make_shared<SubAppLaunchArgs>();
    auto app = std::make_shared<SubApp>("X", SubAppLaunchMode::Single, noEntries, nullptr);
    app->StartupAsync().Wait();
    EXPECT_EQ(app->entry, nullptr);

    // An empty id or null arguments are refused by the constructor, while the null version info
    // passed throughout this test is accepted.
    EXPECT_THROW(SubApp("", SubAppLaunchMode::Single, noEntries, nullptr), Runtime::ArgumentNullException);
    EXPECT_THROW(SubApp("X", SubAppLaunchMode::Single, nullptr, nullptr), Runtime::ArgumentNullException);
}

// Registering keeps a handler under its stage, and starting the sub-app does not call it. Both
// handlers count into one variable, so a run of either would show.
TEST(SubAppTest, StartingHandlersAreStoredAndNeverRun) {
    auto app = std::make_shared<SubApp>("X", SubAppLaunchMode::Single, std::make_shared<SubAppLaunchArgs>(),
                                        nullptr);
    int runs = 0;
    app->AddStartingHandler(SubApp::StartingStage::AfterAppDomainLoaded,
                            SubApp::SyncHandler([&](const std::shared_ptr<SubApp>&) { ++runs; }));
    app->AddStartingHandler(SubApp::StartingStage::AfterAppDomainLoaded,
                            SubApp::AsyncHandler([&](const std::shared_ptr<SubApp>&) {
                                ++runs;
                                return Runtime::Task<>::CompletedTask();
                            }));
    app->StartupAsync().Wait();
    EXPECT_EQ(runs, 0);
    // The synchronous and the asynchronous handler share the list of their stage: one key, two
    // handlers.
    ASSERT_EQ(app->StageHandlers().size(), 1u);
    EXPECT_EQ(app->StageHandlers().at(SubApp::StartingStage::AfterAppDomainLoaded).size(), 2u);
}

// The first half relies on the shell having no manager, which holds because no other test here
// installs one. The answers are then false, null, "0.0.0" or 0, and the two deletions must simply
// return.
TEST(SubAppSystemForwarders, AnswersWithAndWithoutAManager) {
    EXPECT_FALSE(SubAppSystem::CheckMD5("A", false));
    EXPECT_FALSE(SubAppSystem::IsInstalled("A"));
    EXPECT_FALSE(SubAppSystem::IsBuildInModule("A"));
    EXPECT_FALSE(SubAppSystem::NeedsUpdate("A").Result());
    EXPECT_EQ(SubAppSystem::Download("A"), nullptr);
    EXPECT_EQ(SubAppSystem::LoadVsersion("A"), "0.0.0");
    EXPECT_EQ(SubAppSystem::GetModuleSizeMB("A"), 0);
    SubAppSystem::Delete("A");
    SubAppSystem::DeleteTemp("A");

    auto manager = std::make_shared<TestManager>();
    SubAppSystem::iocShell().subAppManager = manager;
    EXPECT_EQ(SubAppSystem::GetSubAppManager(), manager);
    // With the flag set the check answers true without asking the manager, which the unchanged
    // count of 0 proves.
    SubAppSystem::ignoreCheckMD5 = true;
    EXPECT_TRUE(SubAppSystem::CheckMD5("A", true));
    EXPECT_EQ(manager->calls, 0);
    // The flag is static, so it is set back here; the next check then reaches the manager and the
    // count becomes 1.
    SubAppSystem::ignoreCheckMD5 = false;
    EXPECT_TRUE(SubAppSystem::CheckMD5("A", true));
    EXPECT_EQ(manager->calls, 1);
    EXPECT_TRUE(SubAppSystem::NeedsUpdate("A").Result());
    EXPECT_EQ(SubAppSystem::LoadVsersion("A"), "0.0.0"); // the manager answers null
    manager->version = "1.2.3";
    EXPECT_EQ(SubAppSystem::LoadVsersion("A"), "1.2.3");
    // Bytes become whole megabytes by dropping the fraction toward zero: 1048575 is one byte short
    // of a megabyte and gives 0, 1572864 is 1.5 and gives 1, and -1572864 gives -1 where rounding
    // down would give -2.
    for (auto [bytes, mb] : {std::pair{1048575, 0}, {1572864, 1}, {-1572864, -1}}) {
        manager->size = bytes;
        EXPECT_EQ(SubAppSystem::GetModuleSizeMB("A"), mb) << bytes;
    }
}

TEST(SubAppVersionInfoTest, FromJsonKeysAndDefaults) {
    // "VersionCode" wins over "version" just by being present: a null there gives "0.0.0" even
    // beside "version":"3.0". The lowest version falls back to "version" and not to "VersionCode",
    // so that same row gives "3.0". "Revision" wins over "revision", numbers and booleans are read
    // as text, empty texts count as missing, and JSON that is no object gives the defaults.
    struct Case {
        const char* json;
        const char* version;
        const char* lowest;
        const char* revision;
    } cases[] = {
        {R"({"version":"1.2.3"})", "1.2.3", "1.2.3", "-1"},
        {R"({"revision":"a","Revision":"b"})", "0.0.0", "0.0.0", "b"},
        {R"({"revision":"a"})", "0.0.0", "0.0.0", "a"},
        {R"({"Revision":7})", "0.0.0", "0.0.0", "7"},
        {R"({"version":"1.0","VersionCode":"2.0","LowestMainVersion":"1.5"})", "2.0", "1.5", "-1"},
        {R"({"VersionCode":"","Revision":""})", "0.0.0", "0.0.0", "-1"},
        {R"({"VersionCode":null,"version":"3.0"})", "0.0.0", "3.0", "-1"},
        {R"({"VersionCode":true})", "True", "0.0.0", "-1"},
        {"[1,2]", "0.0.0", "0.0.0", "-1"},
        {"null", "0.0.0", "0.0.0", "-1"},
    };
    for (const auto& c : cases) {
        const auto info = SubAppVersionInfo::FromJson(Orbina::OBJson::Deserialize(c.json));
        EXPECT_EQ(info.VersionCode(), c.version) << c.json;
        EXPECT_EQ(info.LowestMainVersion(), c.lowest) << c.json;
        EXPECT_EQ(info.Revision(), c.revision) << c.json;
    }
    // The constructor applies the same default as the JSON reading: null and empty both become
    // "0.0.0", while a given revision is kept.
    const SubAppVersionInfo fallback(std::nullopt, "", "r");
    EXPECT_EQ(fallback.VersionCode(), "0.0.0");
    EXPECT_EQ(fallback.LowestMainVersion(), "0.0.0");
    EXPECT_EQ(fallback.Revision(), "r");
}

// Launch returns nothing to wait on, so a failure that LaunchAsync would carry in its task shows
// up in the log instead and does not reach the caller.
TEST_F(SubAppSystemTest, LaunchLogsAFailureAtErrorLevel) {
    // The fixture has no engine of its own, and the harness has to exist before the launch to
    // catch the log line.
    Orbina::Testing::EngineHarness engine;
    SubAppSystem::iocShell().subAppLoader = nullptr;
    SubAppSystem::Launch("Main", SubAppLaunchMode::Single);
    EXPECT_TRUE(engine.HasLog("请提前设置好SubAppLoader", Engine::LogType::Error));
    EXPECT_TRUE(SubAppSystem::LoadedSubApps().empty());
}

// The target's own mode matters too: A is Single and would be unloaded for a Single target, but
// stays for a Multiple one. The current sub-app changes either way.
TEST_F(SubAppSystemTest, SwitchingToAMultipleSubAppUnloadsNothing) {
    Launch("A");
    auto target = Launch("B", SubAppLaunchMode::Multiple);
    SubAppSystem::TrySwitch(target).Wait();
    EXPECT_EQ(SubAppSystem::CurrentSubApp(), target);
    EXPECT_EQ(LoadedIds(), (std::vector<std::string>{"A", "B"}));
}
