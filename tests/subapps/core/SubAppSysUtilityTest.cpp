// The sub-app system's host services against the desktop host: the module records and their merge
// rules, host preferences, storage, age, the parents' check, the toast and opening a module.

#include "subapps/core/SubAppSysUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "hostbridge/events/NativePluginEventHandler.h"
#include "platform/host/DesktopHost.h"
#include "platform/java/Bridge.h"
#include "platform/runtime/DateTime.h"
#include "subapps/core/BuildInModule.h"
#include "subapps/core/SubAppInfo.h"
#include "support/EngineHarness.h"

namespace {

using Orbina::Modules::SubAppSys::StorageData;
using Orbina::Modules::SubAppSys::SubAppInfo;
using Orbina::Modules::SubAppSys::SubAppSysUtility;
using StorageInfo = StorageData::StorageInfo;

// The whole record list lives under this one preference as a JSON array, so the tests compare and
// replace it as a single text.
constexpr const char* kKey = SubAppSysUtility::kStorageKey;

// Every test gets its own host, with no preferences carried over from another test. The bridge
// backend, the clock source and the built-in module list are process-wide, so TearDown has to put
// them back.
class SubAppSysUtilityTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        // The later expectations rest on these values: age 7, 314572800 bytes of free space (300 *
        // 1024 * 1024), and "1" as the answer to the parents' check.
        Start(R"({"childAge": 7, "freeSpaceBytes": 314572800, "verifyAnswer": "1"})");
        (void)NativePluginEventHandler::Instance(); // receives the host's callbacks
    }
    // The clock source and the module list are reset here even though one test alone sets them; a
    // stale clock or a leftover "Main" would change what later tests store.
    void TearDown() override {
        Java::Bridge::SetBackend(nullptr);
        Runtime::DateTime::SetUtcNowSource(nullptr);
        Orbina::App::BuildInModulesCtrl::buildInModules.clear();
    }
    // Recording is switched on before the host is installed, so nothing sent through the bridge is
    // missed by Commands() and Urls().
    void Start(const std::string& settings) {
        host = Host::DesktopHost::Create(Host::HostSettings::Parse(settings));
        host->SetRecording(true);
        host->Install();
    }
    std::string Stored() const { return host->SharedPreference(kKey).value_or("<none>"); }
    // This goes through the code under test and so sends a command of its own. A test that counts
    // commands has to clear the record after calling it.
    void Store(const std::string& text) { SubAppSysUtility::SetSharedPreferences(kKey, text); }
    // The paths of the commands sent since the last call.
    std::vector<std::string> Paths() {
        std::vector<std::string> paths;
        for (const auto& c : host->Commands())
            paths.push_back(c.path);
        // Without this clearing, each call would report the earlier commands again and the exact
        // comparisons would fail.
        host->ClearRecord();
        return paths;
    }
    static std::shared_ptr<StorageInfo>
    Partial(std::initializer_list<std::pair<std::string, std::string>> fields) {
        auto info = std::make_shared<StorageInfo>();
        for (const auto& [name, value] : fields) {
            std::string* field = name == "name"           ? &info->name
                                 : name == "timestamp"    ? &info->timestamp
                                 : name == "iconPath"     ? &info->iconPath
                                 : name == "subpkgPath"   ? &info->subpkgPath
                                 : name == "subsoundPath" ? &info->subsoundPath
                                 : name == "parent"       ? &info->parent
                                                          : &info->isOpen;
            *field = value;
        }
        return info;
    }

    std::shared_ptr<Host::DesktopHost> host;
};

// Pieces are compared whole, not as substrings: "b" is appended to "a|bc" because no piece equals
// "b", while "a|b" already has it and stays as it is. An empty text counts as a piece too, so ""
// and "b" give "|b", and "a||c" already holds the empty piece between its two separators.
TEST(StorageDataTest, JoinedPathsKeepOneCopyOfEachPiece) {
    struct Case {
        std::string str1, str2, joined;
    } cases[] = {
        {"a", "b", "a|b"}, {"a|b", "b", "a|b"},  {"a|b", "a", "a|b"}, {"a|bc", "b", "a|bc|b"},
        {"", "b", "|b"},   {"a||c", "", "a||c"}, {"ab", "a", "ab|a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StorageData::JionPath(c.str1, c.str2, '|'), c.joined) << c.str1 << " + " << c.str2;
    EXPECT_EQ(StorageData::JionPathOfCode("a", "b", '/'), "a/b");
}

// Merge treats the fields differently: name and isOpen are replaced, the path fields are joined
// with '|', id is kept, and the time stamp is taken only from a partial record that names no
// parent.
TEST(StorageDataTest, MergeReplacesJoinsAndKeepsTheIdAndAChildsTime) {
    StorageInfo record;
    record.id = "A";
    record.name = "old";
    record.timestamp = "5";
    record.subpkgPath = "/p";
    StorageInfo partial;
    partial.id = "other";
    partial.name = "new";
    partial.subpkgPath = "/q";
    partial.subsoundPath = "/s";
    partial.isOpen = "1";
    partial.timestamp = "9";
    record.Merge(partial);
    EXPECT_EQ(record.id, "A");
    EXPECT_EQ(record.name, "new");
    EXPECT_EQ(record.subpkgPath, "/p|/q");
    // An empty path has to be filled, not joined: JionPath would turn "" and "/s" into "|/s", but
    // the merged field must be plain "/s".
    EXPECT_EQ(record.subsoundPath, "/s");
    EXPECT_EQ(record.isOpen, "1");
    EXPECT_EQ(record.timestamp, "9");
    StorageInfo empty;
    record.Merge(empty);
    EXPECT_EQ(record.name, "new") << "empty fields change nothing";
    // The second merge brings a newer time, "11", together with a parent. The parent is taken over
    // while the time stays at "9" from the first merge.
    StorageInfo withParent;
    withParent.timestamp = "11";
    withParent.parent = "P";
    record.Merge(withParent);
    EXPECT_EQ(record.timestamp, "9") << "a record given a parent keeps its time stamp";
    EXPECT_EQ(record.parent, "P");
}

// The steps build on one another: each call reads the stored list, merges into it and writes it
// back, so the later expectations depend on the records made earlier.
TEST_F(SubAppSysUtilityTest, RecordsAreMergedIntoTheStoredListAndWrittenWhole) {
    // Nothing is stored yet, so this call also creates the list. The new record is written with
    // its eight fields in a fixed order, the empty ones included.
    EXPECT_TRUE(SubAppSysUtility::SetSubModuleInfo("Dino", R"({"isOpen":"1"})"));
    EXPECT_EQ(Stored(),
              R"([{"id":"Dino","name":"","timestamp":"","iconPath":"","subpkgPath":"","subsoundPath":"",)"
              R"("parent":"","isOpen":"1"}])");

    // A child with a parent: the parent is made before the child and gathers its folders once.
    EXPECT_TRUE(
        SubAppSysUtility::SetSubModuleInfo("C1", R"({"parent":"P","subpkgPath":"/c1","isOpen":"0"})"));
    // Sending the same child again must change nothing: "/c1" is already a piece of both the
    // child's path and the parent's, so neither grows.
    EXPECT_TRUE(SubAppSysUtility::SetSubModuleInfo("C1", R"({"parent":"P","subpkgPath":"/c1"})"));
    EXPECT_TRUE(
        SubAppSysUtility::SetSubModuleInfo("C2", R"({"parent":"P","subpkgPath":"/c2","timestamp":"7"})"));
    auto data = SubAppSysUtility::ReadStorageData();
    std::vector<std::string> ids;
    for (const auto& info : data->storageInfos)
        ids.push_back(info->id);
    // P has no call of its own. It stands before C1 because storing the first child creates it,
    // and C2 then finds it already there.
    EXPECT_EQ(ids, (std::vector<std::string>{"Dino", "P", "C1", "C2"}));
    const auto parent = data->GetStorageInfo("P");
    // Three child calls leave two pieces: "/c1" from the first, nothing new from the repeat, "/c2"
    // from the last.
    EXPECT_EQ(parent->subpkgPath, "/c1|/c2");
    EXPECT_EQ(parent->isOpen, "0") << "the child's open flag";
    EXPECT_EQ(data->GetStorageInfo("C1")->subpkgPath, "/c1");
    EXPECT_EQ(data->GetStorageInfo("C2")->timestamp, "") << "a child's time is not taken with a parent";

    // Several at once, in the map's order, written once.
    host->ClearRecord();
    // E is set before Dino, but only E is new. Dino is merged where it already stands, so E ends
    // up last in the list.
    SubAppSysUtility::StringMap infos;
    infos.Set("E", R"({"isOpen":"1"})");
    infos.Set("Dino", R"({"name":"Dinosaurs","isOpen":0})");
    EXPECT_TRUE(SubAppSysUtility::SetSubModuleInfos(infos));
    // One read and one write serve both records. A loop over SetSubModuleInfo would show a pair of
    // commands for each.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"base/getSharedPreferences", "base/setSharedPreferences"}));
    data = SubAppSysUtility::ReadStorageData();
    EXPECT_EQ(data->storageInfos.back()->id, "E");
    EXPECT_EQ(data->GetStorageInfo("Dino")->name, "Dinosaurs");
    EXPECT_EQ(data->GetStorageInfo("Dino")->isOpen, "0") << "a number reads as its text";
}

// Bad input falls into two groups: unusable arguments and broken JSON give false, while a missing
// map or JSON of the wrong shape throws. In both groups the stored list stays as it was.
TEST_F(SubAppSysUtilityTest, TextsThatAreNoRecordsStoreNothing) {
    Store("[]");
    // Store has just sent a write of its own, which would otherwise show up in the check that
    // nothing was read or written.
    host->ClearRecord();
    EXPECT_FALSE(SubAppSysUtility::SetSubModuleInfo("", R"({"isOpen":"1"})"));
    EXPECT_FALSE(SubAppSysUtility::SetSubModuleInfo("A", std::nullopt));
    EXPECT_FALSE(SubAppSysUtility::SetSubModuleInfos(SubAppSysUtility::StringMap{}));
    // An empty map is a valid request with nothing to do and gives false; a null map is a caller's
    // error and throws.
    EXPECT_THROW(SubAppSysUtility::SetSubModuleInfos(std::nullopt), Runtime::ArgumentNullException)
        << "no map at all";
    EXPECT_EQ(Paths(), std::vector<std::string>{}) << "nothing read or written";

    // Text that is not JSON: the line "序列化json失败", then the exception on a line of its own.
    SubAppSysUtility::StringMap infos;
    // The good text comes first on purpose. Since "A" must not be stored either, the texts have to
    // be parsed before the list is written.
    infos.Set("A", R"({"isOpen":"1"})");
    infos.Set("B", "not json");
    const struct {
        const char* name;
        std::function<bool()> call;
        const char* text;
    } bad[] = {
        {"one record", [] { return SubAppSysUtility::SetSubModuleInfo("A", "{isOpen"); }, "{isOpen"},
        {"one bad text stops all", [&] { return SubAppSysUtility::SetSubModuleInfos(infos); }, "not json"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case, so the second one cannot pass on the lines left by the
        // first.
        Harness().ClearLog();
        EXPECT_FALSE(c.call());
        const auto log = Log();
        // The match is on the end of the message because the logger puts its own text in front.
        const auto line = std::find_if(log.begin(), log.end(), [](const auto& l) {
            return l.message.ends_with("SubAppSysUtility - 序列化json失败");
        });
        ASSERT_NE(line, log.end());
        // The exception is expected in the next entry, so that entry must exist before it is read
        // below.
        ASSERT_NE(line + 1, log.end());
        EXPECT_EQ(line->type, Engine::LogType::Error);
        EXPECT_EQ((line + 1)->type, Engine::LogType::Error);
        EXPECT_NE((line + 1)->message.find(c.text), std::string::npos) << (line + 1)->message;
        EXPECT_EQ(Stored(), "[]");
    }
    // "[1]" parses as JSON but is an array and not an object, so it gets past the parse failure
    // handled above and comes out as a cast error instead of false.
    EXPECT_THROW(SubAppSysUtility::SetSubModuleInfo("A", "[1]"), Runtime::InvalidCastException);
    EXPECT_EQ(Stored(), "[]");
}

// The cases are an object, an array of numbers, a good record beside a null, text that is not
// JSON, and a JSON string that merely contains "[]". One bad element discards the whole list, and
// the next write starts a new one.
TEST_F(SubAppSysUtilityTest, AStoredListThatIsNoListOfRecordsReadsAsEmptyAndIsReplaced) {
    for (const std::string stored :
         {"{\"id\":\"A\"}", "[1,2]", "[{\"id\":\"A\"},null]", "not json", "\"[]\""}) {
        Store(stored);
        Harness().ClearLog();
        EXPECT_TRUE(SubAppSysUtility::ReadStorageData()->storageInfos.empty()) << stored;
        EXPECT_TRUE(HasLog("not a list of records", Engine::LogType::Error)) << stored;
        EXPECT_TRUE(SubAppSysUtility::SetSubModuleInfo("B", R"({"isOpen":"1"})")) << stored;
        // Exactly one record shows that the unreadable list was replaced: in the third case a
        // surviving "A" would make it two.
        ASSERT_EQ(SubAppSysUtility::ReadStorageData()->storageInfos.size(), 1u) << stored;
    }
}

// A module listed in buildInModules is skipped, another gets a record with its entry time and open
// flag. When no id is passed, both calls fall back to CurrentModuleKey.
TEST_F(SubAppSysUtilityTest, EnteringAndLeavingStampOnlyDownloadedModules) {
    auto main = std::make_shared<Orbina::App::BuildInModule>();
    main->SubappID = "Main";
    main->FolderName = "V2dApp/Main";
    Orbina::App::BuildInModulesCtrl::buildInModules = {main};
    // A fixed clock lets the stamp be compared exactly; it is stored as Unix seconds in text form.
    Runtime::DateTime::SetUtcNowSource([] { return Runtime::DateTime::FromUnixTimeSeconds(1700000000); });
    Store("[]");
    SubAppSysUtility::ModuleEnter(std::string("Main"));
    SubAppInfo::CurrentModuleKey = "Main";
    // The null id resolves to "Main" through the key set just before, so the built-in rule applies
    // to the fallback id as well.
    SubAppSysUtility::ModuleExit(std::nullopt);
    EXPECT_EQ(Stored(), "[]") << "built-in modules keep no record";

    SubAppInfo::CurrentModuleKey = "Dino";
    SubAppSysUtility::ModuleEnter(std::nullopt);
    auto dino = SubAppSysUtility::ReadStorageData()->GetStorageInfo("Dino");
    // The record must exist before its fields are read; a failure here ends the test instead of
    // dereferencing null.
    ASSERT_NE(dino, nullptr);
    EXPECT_EQ(dino->timestamp, "1700000000");
    EXPECT_EQ(dino->isOpen, "1");
    SubAppSysUtility::ModuleExit(std::string("Dino"));
    // The list is read again because the earlier pointer belongs to a reading made before the
    // module was left.
    dino = SubAppSysUtility::ReadStorageData()->GetStorageInfo("Dino");
    EXPECT_EQ(dino->isOpen, "0");
    EXPECT_EQ(dino->timestamp, "1700000000");
}

// Age and free space fall back to -1 when the host gives no usable answer, and a preference falls
// back to the caller's default.
TEST_F(SubAppSysUtilityTest, HostAnswersAndTheirFallbacks) {
    EXPECT_EQ(SubAppSysUtility::GetAge4Umeng(), 7);
    // An exact float comparison works here: 314572800 is 75 * 2^22, which a float holds without
    // rounding.
    EXPECT_EQ(SubAppSysUtility::GetSDAvailableSizeByte(), 314572800.0f);
    // Status 1 with null data is a successful call without a value, and it still gives -1.
    host->SetReply("util/getAge4Umeng", R"({"status": 1, "message": "", "data": null})");
    EXPECT_EQ(SubAppSysUtility::GetAge4Umeng(), -1);
    // The data holds a usable 3, but status 0 marks the call as failed, so the 3 must be ignored.
    host->SetReply("util/getAge4Umeng", R"({"status": 0, "message": "no", "data": 3})");
    EXPECT_EQ(SubAppSysUtility::GetAge4Umeng(), -1);
    host->SetReply("util/getSDAvailableSizeByte", R"({"status": 0, "message": "no", "data": 3})");
    EXPECT_EQ(SubAppSysUtility::GetSDAvailableSizeByte(), -1.0f);

    SubAppSysUtility::SetSharedPreferences("k", "v");
    EXPECT_EQ(SubAppSysUtility::GetSharedPreferences("k", "d"), "v");
    SubAppSysUtility::SetSharedPreferences("k", "");
    EXPECT_EQ(SubAppSysUtility::GetSharedPreferences("k", "d"), "d") << "an empty text gives the default";
    EXPECT_EQ(SubAppSysUtility::GetSharedPreferences("missing", "d"), "d");
}

TEST_F(SubAppSysUtilityTest, TheParentsCheckTheToastAndOpeningAModule) {
    std::vector<std::string> answers;
    SubAppSysUtility::ShowVerify(3, "0", [&](const std::string& a) { answers.push_back(a); });
    // The answer comes back through the callback, not as a return value, so frames are run to let
    // it be delivered.
    StepFrames(3);
    EXPECT_EQ(answers, std::vector<std::string>{"1"});
    SubAppSysUtility::ShowToast("hi");
    SubAppSysUtility::StringMap infos;
    infos.Set("ident", "Dino");
    infos.Set("first", "1");
    SubAppSysUtility::OpenCocosData(infos);
    std::vector<std::string> urls;
    // The host also records URLs this test does not care about, so the three of interest are
    // picked out before order and text are compared.
    for (const auto& url : host->Urls())
        if (url.find("showVerify") != std::string::npos || url.find("showToast") != std::string::npos ||
            url.find("openGame") != std::string::npos)
            urls.push_back(url);
    // The module data is JSON inside JSON: the map is first turned into text and then stored as
    // the string "params", hence the escaped quotes. The kind 3 and the force flag are sent as
    // strings as well.
    EXPECT_EQ(urls, (std::vector<std::string>{
                        R"(orbina://business/showVerify?{"kind":"3","place":"0"})",
                        R"(orbina://util/showToast?{"toastStr":"hi","isForce":"true"})",
                        R"(orbina://game/openGame?{"params":"{\"ident\":\"Dino\",\"first\":\"1\"}"})"}));
    EXPECT_TRUE(HasLog("OpenModule success "));
    // The same call is repeated with a refusing host, so only the reply's status decides between
    // the success and the fail line.
    host->SetReply("game/openGame", R"({"status": 0, "message": "no", "data": null})");
    SubAppSysUtility::OpenCocosData(infos);
    EXPECT_TRUE(HasLog("OpenModule fail "));
}

// No built-in module is registered here, so copying has nothing to do and reports success through
// both the task and the callback.
TEST_F(SubAppSysUtilityTest, ModulesOutsideThePackageNeedNoCopy) {
    EXPECT_FALSE(SubAppSysUtility::IsNeedCopyBuildInModule("Dino"));
    std::vector<bool> results;
    auto task = SubAppSysUtility::CopyBuildInModule("Dino", [&](bool ok) { results.push_back(ok); });
    // No frames are run, so the task has to be finished on return; this is checked before its
    // result is taken.
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.Result());
    EXPECT_EQ(results, std::vector<bool>{true});
}

} // namespace
