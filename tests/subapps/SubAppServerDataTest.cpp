/*
 * Drives the server's sub-app list from request to lookup. A fake request hook answers with
 * prepared JSON, the reply is mapped to a model, and the model is kept in memory and as text in a
 * host preference. Cases about the request go through Answer and RequestAsync; cases about
 * lookups, downloads, updates and banners put a list in place with StoreServerList, which clears
 * memory so that the next lookup has to load the preference. The model, the hooks and Info are
 * process-wide, so SetUp and the table loops reset what an earlier step left behind.
 */
#include <gtest/gtest.h>

#include "hostbridge/native/NativeProtocol.h"
#include "subapps/BundleServerInfo.h"
#include "subapps/BundleSubAppData.h"
#include "subapps/SubAppTestSupport.h"

using namespace Orbina::App;
using namespace Orbina::App::Testing;
using Orbina::OBJson;

namespace {

// The sizes differ so that a total shows which files were counted: base, code and en give 10 + 20
// + 30 = 60, while adding fr would give 100.
const std::vector<ServerFile> kFiles{{"base", "b1", 10, {"http://127.0.0.1/b.zip"}},
                                     {"code", "c1", 20, {"http://127.0.0.1/c.zip"}},
                                     {"en", "e1", 30, {"http://127.0.0.1/en.zip"}},
                                     {"fr", "f1", 40, {"http://127.0.0.1/fr.zip"}},
                                     {"seg:s1", "s1", 50, {"http://127.0.0.1/s1.zip"}}};

// Test cases read what the code under test asked for from the three vectors, and what it stored
// from the host.
class ServerDataTest : public Orbina::Testing::EngineTest, public SubAppFixture {
protected:
    // The leading zero in 2.01.0 is deliberate: the request has to send it as 2.1.0, and version
    // comparisons have to treat it as 2.1.0.
    void SetUp() override { SetUpSubApps(Harness(), "2.01.0"); }
    // The installed hook holds a pointer to this fixture, so it must be removed before the fixture
    // is destroyed.
    void TearDown() override { TearDownSubApps(); }

    // Installs a request seam that records its arguments and answers with `data` (or fails).
    void Answer(std::optional<std::string> data) {
        SubAppServerHooks hooks;
        // The reply text is captured by value because the hook runs after Answer has returned.
        hooks.OBServerGetAsync = [this, data](const std::string& url, const QueryPairs& query,
                                              float timeout) {
            urls.push_back(url);
            queries.push_back(query);
            timeouts.push_back(timeout);
            auto response = std::make_shared<ServerResponse>();
            // A failure travels inside the response as an exception pointer; the task itself still
            // completes normally.
            if (data)
                response->Result = OBJson::Deserialize(*data);
            else
                response->Exception = std::make_exception_ptr(Runtime::Exception("server down"));
            // The task is already complete, which is why the tests can take Result() at once
            // without stepping the engine.
            return Runtime::Task<std::shared_ptr<ServerResponse>>::FromResult(response);
        };
        // This has to be checked before the move below, which gives the hooks away.
        EXPECT_TRUE(hooks.Missing().empty());
        SubAppServerHooks::Install(std::move(hooks));
    }
    // Reads the text from the host rather than through BundleSubAppData, so a wrong write cannot
    // be hidden by the model in memory.
    std::optional<std::string> Stored() const {
        return host->SharedPreference(BundleSubAppData::kPreferenceKey);
    }

    // The three vectors grow together, one element for each request, and are not cleared by a new
    // Answer. Index 1 is therefore the second request of a test.
    std::vector<std::string> urls;
    std::vector<QueryPairs> queries;
    std::vector<float> timeouts;
};

TEST_F(ServerDataTest, TheListRequestCarriesTheExactQueryToTheHostsBaseUrl) {
    host->SetReply("base/getBaseUrl", Envelope(1, "http://127.0.0.1:8/api/"));
    // An empty list is still a valid reply, so the request counts as successful.
    Answer(Reply({}));
    // An empty package code stands for the configured project name, which the fixture's package
    // sets to hub.
    EXPECT_TRUE(BundleSubAppData::RequestAsync("").Result());
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], "http://127.0.0.1:8/api/MosaixPackage/GetMosaixSubPackageData")
        << "one slash after the base";
    // The pairs are compared in order, so moving a key fails the test even when all values are
    // right. Lang comes from Info::Lang, which the fixture sets to en.
    const QueryPairs expected{{"PackageCode", "hub"},        {"DimensionID", "3"},
                              {"GECocos2DVerCode", "2.1.0"}, {"GeVireo2DVerCode", "2.1.0"},
                              {"ResourceTypeCode", "X2"},    {"Lang", "en"}};
    EXPECT_EQ(queries[0], expected) << "key order, version printed back without leading zeros";
    EXPECT_EQ(timeouts[0], 10.0f);
    // The base URL command went to the host with its type.
    bool asked = false;
    // The host records its calls in one list, so the command is searched for instead of being
    // expected at a certain position.
    for (const auto& url : host->Urls())
        asked = asked || url == R"(orbina://base/getBaseUrl?{"type":"2"})";
    EXPECT_TRUE(asked);

    // The language is read anew for each request: after this change the second query carries fr,
    // in the same sixth place.
    Info::Lang = "fr";
    EXPECT_TRUE(BundleSubAppData::RequestAsync("other").Result());
    EXPECT_EQ(queries[1][0], (std::pair<std::string, std::string>{"PackageCode", "other"}));
    EXPECT_EQ(queries[1][5], (std::pair<std::string, std::string>{"Lang", "fr"}));
}

TEST_F(ServerDataTest, WithoutAHostBaseUrlTheDefaultServerIsUsed) {
    // Status 0 makes the host's answer a failure, in contrast to the status 1 used for a valid
    // base URL.
    host->SetReply("base/getBaseUrl", Envelope(0, ""));
    Answer(Reply({}));
    // Set before the request because the URL is built during it. The default also ends in a slash,
    // and the result must again hold just one.
    BundleServerInfo::SetDefaultBaseUrl("https://packages.test/");
    EXPECT_TRUE(BundleSubAppData::RequestAsync("").Result());
    EXPECT_EQ(urls.at(0), "https://packages.test/MosaixPackage/GetMosaixSubPackageData");
    EXPECT_TRUE(HasLog("url get fail!"));
}

TEST_F(ServerDataTest, AReplyIsStoredInThePreferenceAndAnsweredFrom) {
    // funData is JSON text inside a JSON string, hence the escaped quotes; it must survive storing
    // without being unpacked.
    Answer(Reply(
        {SubAppEntry("Dino", "1.0.0", "2.0.0", kFiles, R"({"configID":7,"funData":"{\"banner\":0}"})")}));
    EXPECT_FALSE(BundleSubAppData::HasData());
    EXPECT_TRUE(BundleSubAppData::RequestAsync("").Result());
    EXPECT_TRUE(BundleSubAppData::HasData());
    // Shows the mapping from the reply: base becomes DefaultResource, code becomes CodeResource,
    // and the seg: entry becomes a segment whose Key is s1. Both languages are stored although the
    // current one is en, because the choice of language is made at download time.
    const std::string expected =
        R"({"SubApps":[{"Id":"Dino","DimensionID":"2","Scene":"Scene/Dino","Name":"NDino",)"
        R"("CoverImageUrl":"http://127.0.0.1/c.png","VersionCode":"1.0.0","LowestMainVersion":"2.0.0",)"
        R"("DefaultResource":{"FileHash":"b1","FileSize":10,"DownloadUrls":["http://127.0.0.1/b.zip"]},)"
        R"("CodeResource":{"FileHash":"c1","FileSize":20,"DownloadUrls":["http://127.0.0.1/c.zip"]},)"
        R"("SubPackageFunInfo":{"configID":7,"funData":"{\"banner\":0}"},)"
        R"("LangResources":[{"Key":"en","FileHash":"e1","FileSize":30,"DownloadUrls":["http://127.0.0.1/en.zip"]},)"
        R"({"Key":"fr","FileHash":"f1","FileSize":40,"DownloadUrls":["http://127.0.0.1/fr.zip"]}],)"
        R"("SegmentResources":[{"Key":"s1","FileHash":"s1","FileSize":50,"DownloadUrls":["http://127.0.0.1/s1.zip"]}]}]})";
    // The derived record's own member comes before those of its base, as the JSON library writes it.
    EXPECT_EQ(Stored(), expected);

    // A new start reads the model back from the preference.
    BundleSubAppData::Reset();
    // This must come before GetSubAppData, whose lookup loads the preference into memory and would
    // make the entry visible here too.
    EXPECT_EQ(BundleSubAppData::GetDataInfo("Dino"), nullptr) << "memory only";
    const auto dino = BundleSubAppData::GetSubAppData("Dino");
    ASSERT_NE(dino, nullptr);
    EXPECT_EQ(dino->CodeResource()->FileHash(), "c1");
    EXPECT_EQ(OBJson::Serialize(BundleSubAppData::ServerData()), expected) << "reads back whole";
    EXPECT_EQ(BundleSubAppData::GetSubAppData("dino"), nullptr) << "ids compare ordinally";
    // The stored funData has banner 0, so the answer also proves that the nested text came back
    // readable.
    EXPECT_FALSE(BundleSubAppData::IsSubAppNeedBaner("Dino"));
}

TEST_F(ServerDataTest, AFailedOrMalformedReplyLeavesTheStoredListAlone) {
    Answer(Reply({SubAppEntry("Dino", "1.0.0", "2.0.0", kFiles)}));
    ASSERT_TRUE(BundleSubAppData::RequestAsync("").Result());
    // The snapshot is compared after each failure below, so even a rewrite with different content
    // would be noticed.
    const auto before = Stored();

    // An exception in the response turns into a false result, not into a throw from Result().
    Answer(std::nullopt);
    EXPECT_FALSE(BundleSubAppData::RequestAsync("").Result());
    // HasData is false after the failed request although the preference still holds the earlier
    // list, so it does not tell whether something is stored.
    EXPECT_FALSE(BundleSubAppData::HasData());
    EXPECT_EQ(Stored(), before);

    // An entry without its file info is an error of the request; through Request it is false.
    Answer(
        R"({"subPackageData":[{"packageIdent":"X","subPackageLangFileData":[],"subPackageAncillaryFileData":[]}]})");
    // The entry has no subPackageFileInfo. Mapping breaks off before anything is saved, which
    // keeps the old list whole.
    EXPECT_THROW(BundleSubAppData::RequestAsync("").Result(), Runtime::NullReferenceException);
    std::vector<bool> answers;
    // Request turns the same exception into false for its callback. The callback has run by the
    // time Request returns, because the hook's task is already complete.
    BundleSubAppData::Request([&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(Stored(), before);

    // Without the request module nothing is asked.
    SubAppServerHooks::Reset();
    EXPECT_EQ(SubAppServerHooks::Installed().Missing(), std::vector<std::string>{"OBServerGetAsync"});
    BundleSubAppData::Request([&](bool ok) { answers.push_back(ok); });
    // The second false is the answer to the call without a hook: the callback is still called, so
    // a caller waiting for it is not left hanging.
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));

    // An empty list is stored and answers nothing.
    Answer(Reply({}));
    // An empty list is a success and replaces the stored one, unlike the failures above; Dino is
    // gone afterwards.
    EXPECT_TRUE(BundleSubAppData::RequestAsync("").Result());
    EXPECT_EQ(Stored(), R"({"SubApps":[]})");
    EXPECT_EQ(BundleSubAppData::GetSubAppData("Dino"), nullptr);
}

TEST_F(ServerDataTest, AStoredTextThatDoesNotParseReadsAsNothing) {
    // Written directly to the preference because the normal save path would produce valid JSON.
    Orbina::Modules::Native::NativeProtocol::SetSharedPreferences(BundleSubAppData::kPreferenceKey,
                                                                  "{broken");
    // The parse error does not reach the caller; the lookup answers null as for an unknown id.
    EXPECT_EQ(BundleSubAppData::GetSubAppData("Dino"), nullptr);
    EXPECT_EQ(BundleSubAppData::ServerData(), nullptr) << "tried again at the next lookup";
}

TEST_F(ServerDataTest, DownloadFilesFollowKeyLanguageAndMirrors) {
    std::vector<ServerFile> files = kFiles;
    // A second en file shows that a language may have several archives and that they are returned
    // in the server's order.
    files.push_back({"en", "e2", 31, {"http://127.0.0.1/en2.zip"}});
    // Without a download address a file is left out, which is why code is missing from each
    // expected list below.
    files[1].urls.clear(); // code without mirrors
    StoreServerList(Reply({SubAppEntry("Dino", "1.0.0", "2.0.0", files)}));
    const auto dino = BundleSubAppData::GetSubAppData("Dino");
    ASSERT_NE(dino, nullptr);
    // Writes each file as key:hash, with a question mark for null. The base file reports the key
    // base although its stored JSON has no Key member.
    auto keys = [](const auto& list) {
        std::vector<std::string> out;
        for (const auto& f : list)
            out.push_back(f->Key().value_or("?") + ":" + f->FileHash().value_or("?"));
        return out;
    };
    struct Case {
        std::string lang;
        bool segments;
        std::vector<std::string> expected;
    };
    // The language is matched exactly with no fallback: de has no archive, so only base remains
    // and en is not used instead. Segments are added after the language files when asked for.
    const Case cases[] = {
        {"en", false, {"base:b1", "en:e1", "en:e2"}},
        {"fr", true, {"base:b1", "fr:f1", "s1:s1"}},
        {"de", false, {"base:b1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keys(dino->GetDownloadFiles(c.lang, c.segments)), c.expected) << c.lang;
    // The segment s1 is returned although the first argument is x, so that argument does not
    // filter by segment code here.
    EXPECT_EQ(keys(dino->GetSegmentFiles("x", nullptr)), std::vector<std::string>{"s1:s1"});
}

TEST_F(ServerDataTest, FilesStillToDownloadAreMeasuredAgainstTheRecord) {
    StoreServerList(Reply({SubAppEntry("Dino", "1.0.0", "2.0.0", kFiles)}));
    const std::string root = (Harness().PersistentPath() / "V2dApp" / "Dino").string();
    // Asks again on each call, so the same lambda shows the effect of every record saved in
    // between.
    auto due = [&] {
        std::vector<std::string> out;
        for (const auto& f : BundleSubAppData::WillDownloadFiles("Dino", root))
            out.push_back(*f->Key());
        return out;
    };
    // The current language is en, so fr is not due, and neither is the segment. With no record,
    // all the files that are considered count as due.
    EXPECT_EQ(due(), (std::vector<std::string>{"base", "code", "en"})) << "no record";
    EXPECT_EQ(BundleSubAppData::GetModuleSizeByte("Dino", root), 60);
    BundlesSubAppDataCache record;
    // One entry for each state: base matches the server's hash, code has a different one, and en
    // has an empty one. An empty hash counts as not downloaded.
    record.SetMD5("base", "b1");
    record.SetMD5("code", "old");
    record.SetMD5("en", "");
    SubAppManageUtil::SaveData(root, record);
    EXPECT_EQ(due(), (std::vector<std::string>{"code", "en"}));
    record.SetMD5("code", "c1");
    record.SetMD5("en", "e1");
    // The record must be saved before asking, since WillDownloadFiles gets only the folder and
    // reads the record from there.
    SubAppManageUtil::SaveData(root, record);
    EXPECT_TRUE(due().empty());
    // An unknown id gives an empty list, the same answer as for a sub-app that is up to date.
    EXPECT_TRUE(BundleSubAppData::WillDownloadFiles("Nobody", root).empty());

    // A record that does not parse counts as none (and is logged).
    Orbina::StreamingAssets::Testing::WriteFile(fs::path(root) / "app.version.json", "{\"KeyHashs\":[");
    EXPECT_EQ(due(), (std::vector<std::string>{"base", "code", "en"}));
}

TEST_F(ServerDataTest, ModuleSizesSaturateAtTheSigned32BitMaximum) {
    // Each size alone is above the signed 32-bit maximum of 2147483647. Their sum, 6000000000,
    // would be cut to 1705032704 in 32 bits, a believable positive size, so a mere check for
    // negative results would miss it.
    const std::vector<ServerFile> big{{"base", "b", 3'000'000'000LL, {"http://127.0.0.1/b.zip"}},
                                      {"code", "c", 3'000'000'000LL, {"http://127.0.0.1/c.zip"}}};
    StoreServerList(Reply({SubAppEntry("Big", "1.0.0", "1.0", big)}));
    // The folder does not exist, so there is no record and both files count.
    EXPECT_EQ(BundleSubAppData::GetModuleSizeByte("Big", (Harness().Root() / "none").string()), 2147483647);
}

TEST_F(ServerDataTest, UpdatesAreDecidedByVersionsAsATable) {
    // Main is 2.01.0, that is 2.1.0.
    struct Case {
        const char* recordVersion; // null: no record
        const char* recordLowest;
        const char* serverVersion; // null: no server model
        const char* serverLowest;
        bool expected;
    };
    // No record, version 0.0.0 or a blank version means an update. Otherwise an update is due when
    // the server's version is higher, or when the lowest main version is above 2.1.0: 2.2 is,
    // 2.1.0 itself is not. That lowest version comes from the server, or from the record when the
    // server lists nothing. Parts compare as numbers, so 1.0.10 is above 1.0.9 and needs no
    // update.
    const Case cases[] = {
        {nullptr, nullptr, "1.0.0", "2.0.0", true}, {"0.0.0", "9.0", "1.0.0", "2.0.0", true},
        {" ", "1.0", "1.0.0", "2.0.0", true},       {"1.0.0", "1.0", "1.0.0", "2.0.0", false},
        {"1.0.0", "1.0", "1.0.1", "2.0.0", true},   {"1.0.0", "1.0", "1.0.0", "2.2", true},
        {"1.0.0", "2.2", nullptr, nullptr, true},   {"1.0.0", "2.1.0", nullptr, nullptr, false},
        {"1.0.10", "1.0", "1.0.9", "2.0.0", false},
    };
    for (const auto& c : cases) {
        BundleSubAppData::Reset();
        std::vector<std::string> entries;
        // With no server version the stored list is valid but empty, which is how the sub-app
        // comes to have no server model.
        if (c.serverVersion)
            entries.push_back(SubAppEntry("Dino", c.serverVersion, c.serverLowest, kFiles));
        StoreServerList(Reply(entries));
        std::shared_ptr<BundlesSubAppDataCache> record;
        if (c.recordVersion) {
            record = std::make_shared<BundlesSubAppDataCache>();
            record->SetVersionCode(c.recordVersion);
            record->SetLowestMainVersion(c.recordLowest);
        }
        EXPECT_EQ(BundleSubAppData::IsNeedUpdate("Dino", record), c.expected)
            << (c.recordVersion ? c.recordVersion : "none") << " vs "
            << (c.serverVersion ? c.serverVersion : "none");
    }
    // The last table case leaves Dino 1.0.9 stored, so this record meets a well-formed server
    // model and only its own version is malformed.
    auto record = std::make_shared<BundlesSubAppDataCache>();
    record->SetVersionCode("1.x");
    EXPECT_THROW(BundleSubAppData::IsNeedUpdate("Dino", record), Runtime::Exception) << "a malformed version";
}

TEST_F(ServerDataTest, VersionsWithSignsOrWhiteSpaceAreMalformedEverywhere) {
    // Only digits and dots make a version: the record's, the server's and the main module's.
    struct Case {
        const char* recordVersion;
        const char* serverVersion;
        const char* serverLowest;
    };
    // Each row has exactly one malformed value. In the fifth, 1.0.1 over 1.0.0 would already call
    // for an update, yet the malformed lowest version still throws. A version made only of white
    // space is different: the table above treats it as no version.
    const Case cases[] = {
        {"+1.0.0", "1.0.1", "2.0.0"}, {" 1.0.0", "1.0.1", "2.0.0"}, {"1.0.0 ", "1.0.1", "2.0.0"},
        {"1.0.0", "+1.0.1", "2.0.0"}, {"1.0.0", "1.0.1", " 2.0"},   {"1.0.0", "1. 0.1", "2.0.0"},
    };
    for (const auto& c : cases) {
        BundleSubAppData::Reset();
        StoreServerList(Reply({SubAppEntry("Dino", c.serverVersion, c.serverLowest, kFiles)}));
        auto record = std::make_shared<BundlesSubAppDataCache>();
        record->SetVersionCode(c.recordVersion);
        record->SetLowestMainVersion("1.0");
        EXPECT_THROW(BundleSubAppData::IsNeedUpdate("Dino", record), Runtime::FormatException)
            << "[" << c.recordVersion << "] [" << c.serverVersion << "] [" << c.serverLowest << "]";
    }
    for (const char* main : {"+2.1.0", " 2.1.0", "2.1.0 "}) {
        // Repeating the setup builds a new package with this main version and reads the
        // configuration again; the version cannot be changed on the running setup.
        SetUpSubApps(Harness(), main);
        BundleServerInfo info;
        // The query contains the main version printed back from its parsed form, so it cannot be
        // built from malformed text.
        EXPECT_THROW(info.GetParameters(""), Runtime::FormatException) << "main [" << main << "]";
        auto record = std::make_shared<BundlesSubAppDataCache>();
        record->SetVersionCode("1.0.0");
        EXPECT_THROW(BundleSubAppData::IsNeedUpdate("Dino", record), Runtime::FormatException)
            << "main [" << main << "]";
    }
}

TEST_F(ServerDataTest, TheBannerTestAsATable) {
    struct Case {
        std::string funInfo;
        bool expected;
        bool warned;
    };
    // The banner is turned off by a numeric 0 and stays on in the other cases. Missing info is
    // normal and gives no warning, whereas info that is present but has no usable banner number is
    // logged.
    const Case cases[] = {
        {"null", true, false},
        {R"({"configID":1,"funData":"{\"banner\":1}"})", true, false},
        {R"({"configID":1,"funData":"{\"banner\":0,\"other\":3}"})", false, false},
        {R"({"configID":1,"funData":"{\"other\":0}"})", true, true},
        {R"({"configID":1,"funData":""})", true, true},
        {R"({"configID":1,"funData":"[1]"})", true, true},
        {R"({"configID":1,"funData":"{\"banner\":\"x\"}"})", true, true},
    };
    for (const auto& c : cases) {
        BundleSubAppData::Reset();
        // Without this, a warning logged for an earlier row would satisfy the check for a later
        // one.
        Harness().ClearLog();
        StoreServerList(Reply({SubAppEntry("Dino", "1.0.0", "2.0.0", kFiles, c.funInfo)}));
        EXPECT_EQ(BundleSubAppData::IsSubAppNeedBaner("Dino"), c.expected) << c.funInfo;
        EXPECT_EQ(HasLog("banner stays on"), c.warned) << c.funInfo;
    }
    // An unknown sub-app keeps the banner, as one without info does.
    EXPECT_TRUE(BundleSubAppData::IsSubAppNeedBaner("Nobody"));
}

} // namespace
