/*
 * Pins the exact text of the command URLs that the native, crash-report and analytics wrappers
 * hand to the host, and the calls that must send nothing. A table case clears the shared call
 * record, runs one wrapper and compares the whole of Urls() with what it expects, so a stray or
 * repeated command fails just as a wrong one does. The fixture starts a host before a test body
 * runs, and the bodies are parameterised over the hosts. Expectations must therefore hold on both,
 * apart from the one Java string difference handled through IsJni().
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "HostBridgeTestSupport.h"
#include "foundation/json/OBJson.h"
#include "hostbridge/analytics/DataStatisticsUtilities.h"
#include "hostbridge/crashreport/CrashlensUtility.h"
#include "hostbridge/native/NativeProtocol.h"
#include "hostbridge/native/NativeUtility.h"
#include "hostbridge/native/OpenProtocol.h"

namespace HostBridgeTests {
namespace {

using Orbina::Modules::Native::NativeProtocol;
using Orbina::Modules::Native::NativeUtility;
using Orbina::Modules::Native::OpenProtocol;
using Runtime::Boxed;
using ::testing::ElementsAre;

// Fills a boxed dictionary in the order written and moves it into the box. The callers here pass a
// single entry, so the order of keys is not what they test.
Boxed Map(std::initializer_list<std::pair<const char*, Boxed>> entries) {
    Runtime::BoxedDictionary map;
    for (const auto& [k, v] : entries)
        map.Set(k, v);
    return Boxed::NewDictionary(std::move(map));
}

// The URLs do not depend on what the host answers: the cases run over both hosts with their defaults.
class CommandUrlTest : public BothHostsTest {
protected:
    // AnEmptyPathSendsNothing checks Urls() without a ClearRecord() first, so starting a host must
    // not leave a command URL in the record.
    void SetUp() override { StartEitherHost(); }
};

// TEST_P bodies run only through an instantiation, so the suite needs this line besides its tests.
ORBINA_ON_BOTH_HOSTS(CommandUrlTest);

// A URL is the scheme, the path and, when there is an argument, "?" with its JSON.
// GetNetworkType() has none and so ends without a "?". The comparison is byte for byte, blanks
// inside the JSON included.
TEST_P(CommandUrlTest, EachCommandSendsItsExactUrl) {
    // The std::function lets lambdas of different types share one array. The name serves only to
    // tell in a failure which row broke.
    struct Case {
        const char* name;
        std::function<void()> send;
        const char* url;
    };
    // Quotes are part of the contract: isForce travels as the string "true", while isLoading is a
    // bare true and type a bare 3. Turning one form into the other changes the type the host
    // reads.
    const Case cases[] = {
        {"bare path", [] { NativeUtility::GetNetworkType(); }, "orbina://util/getNetworkType"},
        {"prefix given", [] { OpenProtocol::Invoke("orbina://util/getNetworkType"); },
         "orbina://util/getNetworkType"},
        {"object keys in order", [] { NativeProtocol::ShowToast("hi \"there\" /x"); },
         R"(orbina://util/showToast?{"toastStr":"hi \"there\" /x","isForce":"true"})"},
        {"key and value", [] { NativeProtocol::SetSharedPreferences("k", "v"); },
         R"(orbina://base/setSharedPreferences?{"key":"k","value":"v"})"},
        {"value defaults to empty", [] { NativeProtocol::SetSharedPreferences("k"); },
         R"(orbina://base/setSharedPreferences?{"key":"k","value":""})"},
        {"preference read", [] { NativeProtocol::GetSharedPreferences("k"); },
         R"(orbina://base/getSharedPreferences?{"key":"k"})"},
        {"number argument", [] { NativeUtility::GetHotFixPath(); },
         R"(orbina://base/getGamePatchPath?{"type":3})"},
        {"bool argument", [] { NativeProtocol::ShowNativeAd(true); },
         R"(orbina://ad/showInterstitial?{"isLoading":true})"},
        {"app keys",
         [] {
             // Two keys show the separator, a comma and a blank. The array in the "caller array"
             // row comes out as [1,"x"] without the blank, so the two forms must not be unified
             // without changing the expected URLs.
             NativeProtocol::IsAppsInstalled({"a", "b"});
         },
         R"(orbina://apk/isAppInstalled?{"appKeys":["a", "b"]})"},
        {"one app key", [] { NativeProtocol::IsApkExists("a"); },
         R"(orbina://apk/existsApk?{"appKeys":["a"]})"},
        {"no app keys", [] { NativeProtocol::IsApksExists({}); }, R"(orbina://apk/existsApk?{"appKeys":[]})"},
        {"other market", [] { NativeProtocol::OpenOtherMarket("com.x"); },
         R"(orbina://apk/openOtherMarket?{"appKey":"com.x"})"},
        {"file path", [] { NativeProtocol::IsExistInSDCard("/sdcard/a b.zip"); },
         R"(orbina://file/isExistInSDCard?{"filePath":"/sdcard/a b.zip"})"},
        {"pause keeps its blank", [] { NativeProtocol::PauseDownloadFile("/p"); },
         R"(orbina://file/isExistInSDCard?{"filePath":" /p"})"},
        {"download process", [] { NativeProtocol::GetDownloadProcess("sp"); },
         R"(orbina://file/getDownloadProcess?{"spKey":"sp"})"},
        {"caller object",
         [] {
             // The caller's dictionary is the argument object itself and is not wrapped under a
             // further key.
             NativeProtocol::DownloadFromServer(Map({{"url", Boxed("u")}}));
         },
         R"(orbina://file/isExistInSDCard?{"url":"u"})"},
        {"no argument sent", [] { NativeProtocol::ShowNativeParams("com.x"); },
         "orbina://ad/isInterstitialLoad"},
        {"path with its own object", [] { OpenProtocol::Invoke(R"(apk/openLink?{"url":"a b"})"); },
         R"(orbina://apk/openLink?{"url":"a b"})"},
        {"caller array",
         [] {
             // The argument need not be an object: a list goes straight after the "?" as a JSON
             // array.
             NativeProtocol::OpenLink(Boxed::NewList({Boxed(1), Boxed("x")}));
         },
         R"(orbina://apk/openLink?[1,"x"])"},
        {"debug flag", [] { NativeProtocol::GetDebug(); }, "orbina://base/getDebug"},
        {"app config", [] { NativeProtocol::GetAppConfig(); }, "orbina://base/getAppConfig"},
        {"free space", [] { NativeProtocol::GetSDCardAvailableSizeMB(); },
         "orbina://util/getSDAvailableSizeByte"},
        {"crash exception", [] { CrashlensUtility::ReportException("E", "r", "st"); },
         R"(orbina://crashlens/reportException?{"type":4,"name":"E","reason":"r","stacktrace":"st"})"},
        {"crash log", [] { CrashlensUtility::PrintLog(2, "m"); },
         R"(orbina://crashlens/printLog?{"logType":2,"message":"m"})"},
        {"crash user data", [] { CrashlensUtility::PutUserData("k", "v"); },
         R"(orbina://crashlens/putUserData?{"key":"k","value":"v"})"},
        {"crash probe", [] { CrashlensUtility::IsOpenProtocol(); },
         R"(orbina://crashlens/setUserId?{"userId":"init"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the record would still hold the URLs of earlier rows, and the one-element
        // match below would fail from the second row on.
        ClearRecord();
        c.send();
        EXPECT_THAT(Urls(), ElementsAre(c.url));
    }
}

// Checks a caller's string twice: as the text inside the URL, and as the value the host gets when
// it parses that text. The value x","evil":"1 must stay one string with its quotes escaped and
// must not become a second key.
TEST_P(CommandUrlTest, HandBuiltValuesAreEscapedSoTheyCannotRewriteTheObject) {
    // An empty javaValue means that both hosts receive the same bytes, so most rows leave it out.
    // A row thus cannot use it to expect an empty string from Java.
    struct Case {
        std::string value;
        std::string json;
        // What the Java host receives, when it differs: a byte that is no UTF-8 reaches Java's
        // UTF-16 strings as U+FFFD.
        std::string javaValue = {};
    };
    const Case cases[] = {
        {R"(a"b)", R"("a\"b")"},
        {R"(C:\path)", R"("C:\\path")"},
        {R"(x","evil":"1)", R"("x\",\"evil\":\"1")"},
        {"t\tn\nr\rb\bf\f\x01\x1f", R"("t\tn\nr\rb\bf\f\u0001\u001f")"},
        {"儿童/é <&> '", "\"儿童/é <&> '\""}, // everything else travels byte for byte
        {"del\x7f bad\xff", "\"del\x7f bad\xff\"", "del\x7f bad\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ClearRecord();
        NativeProtocol::OpenOtherMarket(c.value);
        // Both conditions are needed: the desktop host keeps the raw byte, and under JNI the rows
        // without a javaValue still expect their own json.
        const bool replaced = IsJni() && !c.javaValue.empty();
        const std::string value = replaced ? c.javaValue : c.value;
        // The Java value is only put in quotes, not escaped, which works because it holds no
        // quote, backslash or control byte. A new row with one of these would need its escaped
        // form here.
        const std::string json = replaced ? "\"" + c.javaValue + "\"" : c.json;
        EXPECT_THAT(Urls(), ElementsAre("orbina://apk/openOtherMarket?{\"appKey\":" + json + "}"));
        // The host reads back exactly one key holding exactly the value.
        auto parsed = Orbina::OBJson::Deserialize(LastQuery());
        // Stops the test before the dictionary is used if the text did not parse or is no object.
        ASSERT_TRUE(parsed && parsed->IsDictionary());
        auto dict = parsed->AsDictionary();
        // This is the check that catches an unescaped quote: the third row would otherwise parse
        // as two keys, appKey and evil.
        EXPECT_EQ(dict->Count(), 1u);
        EXPECT_EQ(dict->Find("appKey")->AsString(), value);
    }
    // The key list is escaped item by item. In the first key an unescaped quote would end the
    // string and its bracket would close the array early.
    ClearRecord();
    NativeProtocol::IsAppsInstalled({R"(a"])", "b"});
    EXPECT_THAT(Urls(), ElementsAre(R"(orbina://apk/isAppInstalled?{"appKeys":["a\"]", "b"]})"));
}

// An empty path is refused before anything reaches the host: the call returns false with no data,
// and the log says why.
TEST_P(CommandUrlTest, AnEmptyPathSendsNothing) {
    auto [ok, data] = OpenProtocol::Invoke("");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(data);
    EXPECT_TRUE(Urls().empty());
    EXPECT_TRUE(HasLog("url is empty"));
}

// The text is parsed and written again as the argument. Empty text means no argument and logs
// nothing. Text that fails to parse logs one exception, yet its command is still sent, without an
// argument.
TEST_P(CommandUrlTest, CallerJsonBecomesTheArgumentObject) {
    NativeProtocol::PlayVideoList(R"({"list":[1,2],"name":"x"})", [](const std::string&) {});
    NativeProtocol::PlayVideoList("", [](const std::string&) {});
    NativeProtocol::PlayVideoList("[1,", [](const std::string&) {});
    EXPECT_THAT(Urls(), ElementsAre(R"(orbina://video/playSpecifiedMv?{"list":[1,2],"name":"x"})",
                                    "orbina://video/playSpecifiedMv", "orbina://video/playSpecifiedMv"));
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Exception), 1); // the text that does not parse
    // The advert list is asked for before each video command.
    std::vector<std::string> adLists;
    // Calls() also holds calls that are not command URLs, so the advert requests are picked out by
    // method name. Three are expected, which shows that unparsable text does not skip the request.
    for (const std::string& call : Calls())
        if (call.find(".requestAdList(") != std::string::npos)
            adLists.push_back(call);
    const std::string adList = std::string(Host::DesktopHost::kPlatformSystemClass) + ".requestAdList(16)";
    EXPECT_THAT(adLists, ElementsAre(adList, adList, adList));
}

// SendDataStatistics sends two URLs, first the age event and then the record. The event joins its
// values, "b" and "c" giving "b,c", while the record keeps them apart as var2 and var3. A later
// value without the one before it is either dropped or stops the whole call.
TEST_P(CommandUrlTest, AnalyticsEventsFollowTheirRules) {
    using Orbina::Framework::Utilities::DataStatisticsUtilities;
    // A list, because one call can send none, one or two URLs; their order is compared too.
    struct Case {
        const char* name;
        std::function<void()> send;
        std::vector<std::string> urls;
    };
    const Case cases[] = {
        {"str2 empty, str3 not: nothing",
         [] { DataStatisticsUtilities::SendDataStatistics("id", "ev", "", "c"); },
         {}},
        {"both empty",
         [] { DataStatisticsUtilities::SendDataStatistics("id", "ev", ""); },
         {R"(orbina://analysis/sendEventUMengWithAge?{"eventName":"id","eventDescription":""})",
          R"(orbina://analysis/torminRecordEvent?{"var1":"id"})"}},
        {"both given",
         [] { DataStatisticsUtilities::SendDataStatistics("id", "ev", "b", "c"); },
         {R"(orbina://analysis/sendEventUMengWithAge?{"eventName":"id","eventDescription":"b,c"})",
          R"(orbina://analysis/torminRecordEvent?{"var1":"id","var2":"b","var3":"c"})"}},
        {"record stops at the first empty value",
         [] { DataStatisticsUtilities::RecordEvent("a", "", "c"); },
         {R"(orbina://analysis/torminRecordEvent?{"var1":"a"})"}},
        {"record without str1", [] { DataStatisticsUtilities::RecordEvent("", "b", "c"); }, {}},
        {"track map with an object",
         [] {
             // The map is written to JSON first and then placed as a string, so its quotes are
             // escaped: {"k":1} becomes "{\"k\":1}".
             DataStatisticsUtilities::StartTrackMap("a", "b", Map({{"k", Boxed(1)}}));
         },
         {R"(orbina://analysis/torminStartTrackMap?{"var1":"a","var2":"b","json":"{\"k\":1}"})"}},
        {"track map without one",
         [] { DataStatisticsUtilities::StartTrackMap("a", "b"); },
         {R"(orbina://analysis/torminStartTrackMap?{"var1":"a","var2":"b"})"}},
        {"track map with an empty value", [] { DataStatisticsUtilities::StartTrackMap("a", ""); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRecord();
        c.send();
        EXPECT_EQ(Urls(), c.urls);
    }
    ClearRecord();
    // Switched off only after the table, whose rows expect both URLs. With the flag off the age
    // event disappears and the record is still sent.
    DataStatisticsUtilities::ENABLED_DS_UMENG = false;
    DataStatisticsUtilities::SendDataStatistics("id", "ev", "b");
    EXPECT_THAT(Urls(), ElementsAre(R"(orbina://analysis/torminRecordEvent?{"var1":"id","var2":"b"})"));
}

} // namespace
} // namespace HostBridgeTests

namespace HostBridgeTests {
namespace {

// A failure to write the argument must stop the command altogether, not send it without an
// argument as PlayVideoList does for unparsable text.
TEST_P(CommandUrlTest, AnArgumentObjectThatCannotBeWrittenSendsNothing) {
    auto list = std::make_shared<Runtime::BoxedList>();
    // The box shares the list with the local pointer, so the element added next is visible through
    // it and closes the loop.
    const Boxed self = Boxed::List(list);
    list->push_back(self); // contains itself
    auto [ok, data] = OpenProtocol::Invoke("util/showToast", self);
    // Breaks the reference cycle, since a list that owns itself is never freed. It has to come
    // after Invoke, which needs the loop intact.
    list->clear();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(data);
    EXPECT_TRUE(Urls().empty());
    EXPECT_TRUE(HasLog("[ERROR] openProtocol - 序列化json失败"));
    EXPECT_TRUE(HasLog("contains itself"));
}

} // namespace
} // namespace HostBridgeTests
