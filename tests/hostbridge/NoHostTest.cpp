/*
 * Pins what the native wrappers return and log when no host answers, either because none is
 * installed or because the engine runs as the editor. One table lists operations with their
 * expected result as text and, for commands, the URL named in the single error they log.
 * CheckFallbacks runs that table for both situations, so a new operation needs only a new row. The
 * remaining cases cover the splash, the stored callbacks and the manifest reads, whose effects do
 * not fit a row.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "HostBridgeTestSupport.h"
#include "hostbridge/data/ApplicationMetadata.h"
#include "hostbridge/data/GamePersistHelper.h"
#include "hostbridge/native/NativeProtocol.h"
#include "hostbridge/native/NativeUtility.h"
#include "platform/engine/Application.h"

namespace HostBridgeTests {
namespace {

using namespace Orbina::Modules::Native;
using Orbina::Modules::Data::ApplicationMetadata;
using Orbina::Modules::Data::GamePersistHelper;

// The Text overloads turn results of different types into comparable strings. Quotes go around
// real text only, so an empty string prints as "" and a missing one as null, a difference that the
// table depends on.
std::string Text(const std::optional<std::string>& s) {
    return s ? "\"" + *s + "\"" : "null";
}
std::string Text(const std::string& s) {
    return "\"" + s + "\"";
}
// A bare string literal would pick this overload, since a pointer converts to bool ahead of
// std::string; pass a std::string when text is meant.
std::string Text(bool b) {
    return b ? "true" : "false";
}
std::string Text(std::int32_t n) {
    return std::to_string(n);
}
std::string Text(double d) {
    // std::to_string writes six decimals, so zero is "0.000000"; the rows expecting a
    // floating-point zero use Text(0.0) instead of spelling that out.
    return std::to_string(d);
}
std::string Text(const std::optional<Orbina::OBJsonObject>& o) {
    return o ? o->ToString() : "null";
}

struct Fallback {
    const char* name;
    // Makes the call when the row is run, not when the table is built, so that log lines fall
    // within the row's own span.
    std::function<std::string()> call;
    std::string result;
    // A command's URL: its failure is logged once; "" for operations that log nothing.
    std::string url;
};

std::vector<Fallback> Fallbacks() {
    // Fallbacks are not uniform, even between similar operations: GetSDCardAvailableSizeMB gives
    // -1 but GetSDCardAvailableSizeInMB gives 1048576, and GetAppAge gives 5. The
    // GamePersistHelper rows pass defaults such as 7 and "d" yet expect 0 and null, because
    // applying the default is the host's work.
    return {
        {"GetNetworkType", [] { return Text(NativeUtility::GetNetworkType()); }, "\"\"",
         "orbina://util/getNetworkType"},
        {"GetIsSupportBundle", [] { return Text(NativeUtility::GetIsSupportBundle()); }, "false",
         "orbina://util/supportBundle"},
        {"GetHotFixPath", [] { return Text(NativeUtility::GetHotFixPath()); }, "\"\"",
         R"(orbina://base/getGamePatchPath?{"type":3})"},
        {"NativeUtility::GetAppConfig",
         [] {
             // Only the count is shown, which separates an empty dictionary from none.
             // NativeProtocol::GetAppConfig sends the same command but gives null.
             auto d = NativeUtility::GetAppConfig();
             return d ? "dict of " + std::to_string(d->Count()) : std::string("null");
         },
         "dict of 0", "orbina://base/getAppConfig"},
        {"GetDebug", [] { return Text(NativeProtocol::GetDebug()); }, "false", "orbina://base/getDebug"},
        {"IsInternationalApp", [] { return Text(NativeProtocol::IsInternationalApp()); }, "false",
         "orbina://base/isInternationalApp"},
        {"GetAppConfig", [] { return Text(NativeProtocol::GetAppConfig()); }, "null",
         "orbina://base/getAppConfig"},
        {"GetSharedPreferences", [] { return Text(NativeProtocol::GetSharedPreferences("k")); }, "\"{}\"",
         R"(orbina://base/getSharedPreferences?{"key":"k"})"},
        {"GetSharedPreferences with default",
         [] { return Text(NativeProtocol::GetSharedPreferences("k", "d")); }, "\"d\"",
         R"(orbina://base/getSharedPreferences?{"key":"k"})"},
        {"GetSDCardPath", [] { return Text(NativeProtocol::GetSDCardPath()); }, "\"\"",
         "orbina://base/getSDCardPath"},
        {"GetSDCardAvailableSizeMB", [] { return Text(NativeProtocol::GetSDCardAvailableSizeMB()); }, "-1",
         "orbina://util/getSDAvailableSizeByte"},
        {"CheckDownloadMarket", [] { return Text(NativeProtocol::CheckDownloadMarket()); }, "false",
         "orbina://apk/checkDownloadMarket"},
        {"IsAppsInstalled", [] { return Text(NativeProtocol::IsAppsInstalled({"a"})); }, "null",
         R"(orbina://apk/isAppInstalled?{"appKeys":["a"]})"},
        {"IsAppInstalled", [] { return Text(NativeProtocol::IsAppInstalled("a")); }, "false",
         R"(orbina://apk/isAppInstalled?{"appKeys":["a"]})"},
        {"IsApksExists", [] { return Text(NativeProtocol::IsApksExists({"a"})); }, "null",
         R"(orbina://apk/existsApk?{"appKeys":["a"]})"},
        {"IsApkExists", [] { return Text(NativeProtocol::IsApkExists("a")); }, "false",
         R"(orbina://apk/existsApk?{"appKeys":["a"]})"},
        {"IsExistInSDCard", [] { return Text(NativeProtocol::IsExistInSDCard("f")); }, "false",
         R"(orbina://file/isExistInSDCard?{"filePath":"f"})"},
        {"GetDownloadProcess", [] { return Text(NativeProtocol::GetDownloadProcess("s")); }, Text(0.0),
         R"(orbina://file/getDownloadProcess?{"spKey":"s"})"},
        {"ShowToast",
         [] {
             // This toast goes out as a command and so logs an error, whereas
             // NativeAndroid::ShowToast in the "void forwards" row calls the platform class
             // directly and logs nothing. The "-" stands for a call without a result.
             NativeProtocol::ShowToast("t");
             return std::string("-");
         },
         "-", R"(orbina://util/showToast?{"toastStr":"t","isForce":"true"})"},
        {"GetDeviceModel", [] { return Text(NativeProtocol::GetDeviceModel()); }, "\"\"", ""},
        {"GetAppAge", [] { return Text(NativeProtocol::GetAppAge()); }, "5", ""},
        {"GetBoxChannelData", [] { return Text(NativeProtocol::GetBoxChannelData()); }, "null", ""},
        {"GetAppID", [] { return Text(NativeProtocol::GetAppID()); }, "\"\"", ""},
        {"GetLanguage", [] { return Text(NativeProtocol::GetLanguage()); }, "null", ""},
        {"CallStatic<int>", [] { return Text(NativeProtocol::CallStatic<int>("anything")); }, "0", ""},
        {"raw OpenProtocol", [] { return Text(NativeProtocol::OpenProtocol("orbina://x")); }, "null", ""},
        {"SendMessage", [] { return Text(NativeProtocol::SendMessage("k", "v")); }, "null", ""},
        {"GameStatus",
         [] { return Text(NativeProtocol::GameStatus(GameEngine::Framework::GameStatus::GameStart)); },
         "null", ""},
        {"NativeAndroid::GetAppConfig", [] { return Text(NativeAndroid::GetAppConfig()); }, "null", ""},
        {"GetSDCardAvailableSizeInMB", [] { return Text(NativeAndroid::GetSDCardAvailableSizeInMB()); },
         "1048576", ""},
        {"void forwards",
         [] {
             // These return nothing to compare, so the row checks that none of them throws and
             // that together they log no error.
             NativeProtocol::RemoveWelcomeUI();
             NativeProtocol::AddAd();
             NativeProtocol::ShowVerify(VerifyType::WifiVerify);
             NativeProtocol::LaunchApp("k");
             NativeProtocol::CallStatic("anything", {Runtime::Boxed(1)});
             NativeAndroid::ShowToast("t");
             NativeAndroid::RequestAdList(16);
             return std::string("-");
         },
         "-", ""},
        {"GamePersistHelper int", [] { return Text(GamePersistHelper::CallStaticForInt("k", 7)); }, "0", ""},
        {"GamePersistHelper bool", [] { return Text(GamePersistHelper::CallStaticForBool("k", true)); },
         "false", ""},
        {"GamePersistHelper float",
         [] { return Text(static_cast<double>(GamePersistHelper::CallStaticForFloat("k", 1.5f))); },
         Text(0.0), ""},
        {"GamePersistHelper double", [] { return Text(GamePersistHelper::CallStaticForDouble("k", 1.5)); },
         Text(0.0), ""},
        {"GamePersistHelper string", [] { return Text(GamePersistHelper::CallStaticForString("k", "d")); },
         "null", ""},
    };
}

void CheckFallbacks(const Orbina::Testing::EngineHarness& harness) {
    for (const Fallback& f : Fallbacks()) {
        SCOPED_TRACE(f.name);
        // The log keeps growing through the whole case, so its length before the call marks where
        // this row's own lines begin.
        const std::size_t before = harness.Log().size();
        EXPECT_EQ(f.call(), f.result);
        const auto log = harness.Log();
        const std::vector<Orbina::Testing::LogLine> added(log.begin() + static_cast<long>(before), log.end());
        std::vector<std::string> errors;
        for (const auto& line : added)
            if (line.type != Engine::LogType::Log) // debug lines of the transport are plain lines
                errors.push_back(line.message);
        if (f.url.empty()) {
            EXPECT_THAT(errors, ::testing::IsEmpty());
        } else {
            // Guards the errors[0] access below. A failed ASSERT leaves only this function: the
            // rest of the table is skipped, but the calling test goes on with its own checks.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_THAT(errors[0],
                        ::testing::HasSubstr("[ERROR] openProtocol - 应用层接口" + f.url + "返回有误！"));
        }
    }
}

using NoHostTest = BothHostsTest;
ORBINA_ON_BOTH_HOSTS(NoHostTest);

TEST_P(NoHostTest, EveryOperationGivesItsFallbackWithoutAHost) {
    StartNoHost();
    CheckFallbacks(Harness());
    // The fallbacks alone could hide a class that was found but failed; this shows that the lookup
    // itself came back with nothing.
    EXPECT_FALSE(NativeAndroid::platformSystemClass().IsBound());
}

TEST_P(NoHostTest, TheEditorReachesNoHostEvenWhenOneIsInstalled) {
    // The settings differ from the fallbacks on purpose: a call that got through would read the
    // age as 9 instead of 5, and the persisted "k" as 3 instead of 0.
    StartEitherHost(R"({"childAge": 9, "persist": {"k": 3}})");
    Engine::Application::SetIsEditor(true);
    CheckFallbacks(Harness());
    // Matching results are not enough here. The empty record proves that no call was made and then
    // discarded, for commands and direct calls alike.
    EXPECT_THAT(Calls(), ::testing::IsEmpty());
    EXPECT_THAT(Urls(), ::testing::IsEmpty());
}

TEST_P(NoHostTest, TheSplashStartIsOnlyLogged) {
    StartNoHost();
    NativeProtocol::StartSplash();
    EXPECT_TRUE(HasLog("开屏启动"));
    // This second line is written when there is no platform class to call; with a host installed
    // only the first one appears.
    EXPECT_TRUE(HasLog(" static void startSplash"));
}

TEST_P(NoHostTest, TheVerificationNeedsThePlatformClassWhileTheMovieCallbackIsAlwaysStored) {
    StartNoHost();
    // Both callbacks capture this local by reference, so one that is still stored when the body
    // ends must not be called; the fixture's TearDown replaces it with an empty one.
    std::vector<std::string> got;
    NativeProtocol::ShowVerify(R"({"kind":3})", [&](const std::string& s) { got.push_back("verify:" + s); });
    EXPECT_FALSE(NativeAndroid::VERIFY_CALLBACK());
    EXPECT_TRUE(Log().empty()); // nothing sent, nothing logged
    // No verification callback was stored, so this answer has nowhere to go and must pass without
    // effect; the final list would show a "verify:" entry otherwise.
    NativeProtocol::OnVerifyCallback("1");
    // The callback is stored although the command fails and is logged as an error, so a later
    // answer still reaches it.
    NativeProtocol::PlayVideoList("{}", [&](const std::string& s) { got.push_back("movie:" + s); });
    EXPECT_TRUE(HasLog("应用层接口orbina://video/playSpecifiedMv?{}返回有误！"));
    NativeProtocol::OnPlayMovieCallback("done");
    EXPECT_THAT(got, ::testing::ElementsAre("movie:done"));
}

TEST_P(NoHostTest, ManifestMetaDataReadsFailIntoTheExceptionLog) {
    StartNoHost();
    // The first getter also triggers the bundle read, so it accounts for two exceptions: one for
    // the bundle and one of its own. The next three getters add one each, which makes five, and
    // the closing metaDataBundle call adds none because the failed read is not repeated. The
    // defaults true, 3 and "d" are not used.
    EXPECT_FALSE(ApplicationMetadata::GetBoolean("k", true));
    EXPECT_EQ(ApplicationMetadata::GetInt("k", 3), 0);
    EXPECT_EQ(ApplicationMetadata::GetFloat("k", 3), 0.0f);
    EXPECT_EQ(ApplicationMetadata::GetString("k", "d"), "");
    EXPECT_TRUE(ApplicationMetadata::metaDataBundle().IsNull());
    // The bundle read once, then each getter.
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Exception), 5);
}

} // namespace
} // namespace HostBridgeTests
