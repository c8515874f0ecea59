#pragma once
// NativeProtocol: the one facade through which engine-side code and scripts ask the Android host
// for its services. Each operation calls one static method of the host's platform class or sends
// one host command, and turns the answer into a typed value; without a host (or when the command
// fails) it gives the operation's fallback.
//
// Commands whose argument object is written by hand put every caller value between double quotes
// with the double quote, the backslash and the control characters escaped, so a value can never
// rewrite the argument object; every other character travels unchanged.
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/json/OBJsonObject.h"
#include "hostbridge/native/GameStatus.h"
#include "hostbridge/native/NativeAndroid.h"
#include "platform/runtime/Boxed.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Native {

// Banner position, passed to the host as an int.
enum class ADLayout : int {
    NONE = 0,
    TOP_LEFT = 1,
    TOP_CENTER = 2,
    TOP_RIGHT = 3,
    BOTTOM_LEFT = 4,
    BOTTOM_CENTER = 5,
    BOTTOM_RIGHT = 6,
};

// Kind of host verification dialog, passed as an int.
enum class VerifyType : int {
    ParentVerify = 1,
    ParentCenterVerify = 2,
    WifiVerify = 3,
    KidVerify = 4,
    WelcomeRe = 5,
    WifiVerifyNoSound = 6,
};

class NativeProtocol {
public:
    NativeProtocol() = delete;

    // ---- plain forwards to the platform class ----
    static void StartSplash();
    static void RemoveWelcomeUI();
    static void FirstEnterWelcomeScene();
    static void AddWelcomeUI();
    static void AddAd(ADLayout layout = ADLayout::TOP_CENTER, const std::string& code = "zh");
    static void RemoveAd();
    static void AddOrbinaWebView();
    static void ShowClosingAdvertisement();
    static void ShowRest();
    static void ShowParentCenter();
    static std::string GetDeviceModel();
    static std::int32_t GetAppAge();
    static void ShowVerify(VerifyType type, const std::string& place = "0");
    static std::optional<std::string> GetBoxChannelData();
    static std::string GetAppID();
    static void LaunchApp(const std::string& appKey, bool isCleanup = true);
    static std::optional<std::string> GetLanguage();
    static void ShowNativeAd();
    static void CallStatic(const std::string& method, const std::vector<Runtime::Boxed>& args);
    static void CallStatic(const std::string& method);
    template <class T>
    static T CallStatic(std::string_view method, const std::vector<Runtime::Boxed>& args = {}) {
        return NativeAndroid::CallStatic<T>(method, args);
    }
    // The raw transport: no prefix added, the reply text unread.
    static std::optional<std::string> OpenProtocol(const std::string& url);
    static std::optional<std::string> SendMessage(const std::string& key, const std::string& value);

    // ---- host commands ----
    static bool GetDebug();
    static bool IsInternationalApp();
    // The JSON text of the host's app configuration; nullopt when the command fails.
    static std::optional<std::string> GetAppConfig();
    static std::string GetSharedPreferences(const std::string& key, const std::string& defaultValue = "{}");
    static void SetSharedPreferences(const std::string& key, const std::string& value = "");
    // The host's storage path: a text payload as it is, any other as its JSON text; "" on failure.
    static std::string GetSDCardPath();
    static void ShowToast(const std::string& value = "");
    static std::int32_t GetSDCardAvailableSizeMB();
    static void ShowNativeAd(bool isLoading);
    static void PlayVideoList(const std::string& jsonData, StringCallback fnfnCallback);
    static void ShowVerify(const std::string& jsonData, StringCallback fnCallback);
    static void UpdateBlackListWithMiniCaravan(const Runtime::Boxed& key);
    static bool CheckDownloadMarket();
    static void OpenMarketOrTip(const Runtime::Boxed& key);
    static void OpenLink(const Runtime::Boxed& key);
    static void InstallApkWithInfo(const Runtime::Boxed& key);
    static void OpenOtherMarket(const std::string& appKey);
    static std::optional<OBJsonObject> IsAppsInstalled(const std::vector<std::string>& appKeys);
    static bool IsAppInstalled(const std::string& appKey);
    static std::optional<OBJsonObject> IsApksExists(const std::vector<std::string>& appKeys);
    static bool IsApkExists(const std::string& appKey);
    static bool IsExistInSDCard(const std::string& filePath);
    // The download progress the host reports (a number, or a text holding one); raises
    // FormatException when the data is neither.
    static double GetDownloadProcess(const std::string& spKey);
    static void DownloadFromServer(const Runtime::Boxed& obj);
    static void PauseDownloadFile(const std::string& filePath);
    static void ShowNativeParams(const std::string& packageName);

    // ---- other operations ----
    static void SetSupportEngineProtocol(bool value) { NativeAndroid::SetSupportEngineProtocol(value); }
    // The transport's flag, for scripts that read the property back.
    static bool SupportEngineProtocolFlag() { return NativeAndroid::SupportEngineProtocol(); }
    static void OnVerifyCallback(const std::string& result) { NativeAndroid::OnVerifyCallback(result); }
    static void OnPlayMovieCallback(const std::string& result) { NativeAndroid::OnPlayMovieCallback(result); }
    static constexpr bool IsOBPackage() { return true; }
    // Kept for scripts; they do nothing.
    static void ShowVerify(VerifyType type, StringCallback callback);
    static void PageBeginTormin(const std::string& eventId, const std::string& str1 = "",
                                const std::string& str2 = "");
    static void PageEndTormin(const std::string& eventId);

    // Sends the status's whole-number value as decimal text under "gameStatus" over the engine
    // message channel; the host's reply text (callers may ignore it).
    template <class TEnum>
    requires std::is_enum_v<TEnum> &&(sizeof(std::underlying_type_t<TEnum>) ==
                                      4) static std::optional<std::string> GameStatus(TEnum status) {
        return SendMessage("gameStatus", std::to_string(static_cast<std::int32_t>(status)));
    }
};

ORBINA_TYPE(ADLayout, "Orbina.Modules.Native.ADLayout", "orbina_hostbridge") {
    ORBINA_ENUM_VALUE(NONE);
    ORBINA_ENUM_VALUE(TOP_LEFT);
    ORBINA_ENUM_VALUE(TOP_CENTER);
    ORBINA_ENUM_VALUE(TOP_RIGHT);
    ORBINA_ENUM_VALUE(BOTTOM_LEFT);
    ORBINA_ENUM_VALUE(BOTTOM_CENTER);
    ORBINA_ENUM_VALUE(BOTTOM_RIGHT);
}

ORBINA_TYPE(VerifyType, "Orbina.Modules.Native.VerifyType", "orbina_hostbridge") {
    ORBINA_ENUM_VALUE(ParentVerify);
    ORBINA_ENUM_VALUE(ParentCenterVerify);
    ORBINA_ENUM_VALUE(WifiVerify);
    ORBINA_ENUM_VALUE(KidVerify);
    ORBINA_ENUM_VALUE(WelcomeRe);
    ORBINA_ENUM_VALUE(WifiVerifyNoSound);
}

// Scripts reach every operation but the generic ones.
ORBINA_TYPE(NativeProtocol, "Orbina.Modules.Native.NativeProtocol", "orbina_hostbridge") {
    using NP = NativeProtocol;
    using Runtime::Boxed;
    t.Method<&NP::StartSplash>("StartSplash");
    t.Method<&NP::RemoveWelcomeUI>("RemoveWelcomeUI");
    t.Method<&NP::FirstEnterWelcomeScene>("FirstEnterWelcomeScene");
    t.Method<&NP::AddWelcomeUI>("AddWelcomeUI");
    t.Method<&NP::AddAd>("AddAd").Defaults({Boxed::Enum(Runtime::TypeOf<ADLayout>(), 2), Boxed("zh")});
    t.Method<&NP::RemoveAd>("RemoveAd");
    t.Method<&NP::AddOrbinaWebView>("AddOrbinaWebView");
    t.Method<&NP::ShowClosingAdvertisement>("ShowClosingAdvertisement");
    t.Method<&NP::ShowRest>("ShowRest");
    t.Method<&NP::ShowParentCenter>("ShowParentCenter");
    t.Method<&NP::GetDeviceModel>("GetDeviceModel");
    t.Method<&NP::GetAppAge>("GetAppAge");
    t.Method<static_cast<void (*)(VerifyType, const std::string&)>(&NP::ShowVerify)>("ShowVerify")
        .Defaults({Boxed("0")});
    t.Method<static_cast<void (*)(const std::string&, StringCallback)>(&NP::ShowVerify)>("ShowVerify");
    t.Method<static_cast<void (*)(VerifyType, StringCallback)>(&NP::ShowVerify)>("ShowVerify");
    t.Method<&NP::GetBoxChannelData>("GetBoxChannelData");
    t.Method<&NP::GetAppID>("GetAppID");
    t.Method<&NP::LaunchApp>("LaunchApp").Defaults({Boxed(true)});
    t.Method<&NP::GetLanguage>("GetLanguage");
    t.Method<static_cast<void (*)()>(&NP::ShowNativeAd)>("ShowNativeAd");
    t.Method<static_cast<void (*)(bool)>(&NP::ShowNativeAd)>("ShowNativeAd");
    t.Method<static_cast<void (*)(const std::string&, const std::vector<Runtime::Boxed>&)>(&NP::CallStatic)>(
        "CallStatic");
    t.Method<static_cast<void (*)(const std::string&)>(&NP::CallStatic)>("CallStatic");
    t.Method<&NP::OpenProtocol>("OpenProtocol");
    t.Method<&NP::SendMessage>("SendMessage");
    t.Method<&NP::GetDebug>("GetDebug");
    t.Method<&NP::IsInternationalApp>("IsInternationalApp");
    t.Method<&NP::GetAppConfig>("GetAppConfig");
    t.Method<&NP::GetSharedPreferences>("GetSharedPreferences").Defaults({Boxed("{}")});
    t.Method<&NP::SetSharedPreferences>("SetSharedPreferences").Defaults({Boxed("")});
    t.Method<&NP::GetSDCardPath>("GetSDCardPath");
    t.Method<&NP::ShowToast>("ShowToast").Defaults({Boxed("")});
    t.Method<&NP::GetSDCardAvailableSizeMB>("GetSDCardAvailableSizeMB");
    t.Method<&NP::PlayVideoList>("PlayVideoList");
    t.Method<&NP::UpdateBlackListWithMiniCaravan>("UpdateBlackListWithMiniCaravan");
    t.Method<&NP::CheckDownloadMarket>("CheckDownloadMarket");
    t.Method<&NP::OpenMarketOrTip>("OpenMarketOrTip");
    t.Method<&NP::OpenLink>("OpenLink");
    t.Method<&NP::InstallApkWithInfo>("InstallApkWithInfo");
    t.Method<&NP::OpenOtherMarket>("OpenOtherMarket");
    t.Method<&NP::IsAppsInstalled>("IsAppsInstalled");
    t.Method<&NP::IsAppInstalled>("IsAppInstalled");
    t.Method<&NP::IsApksExists>("IsApksExists");
    t.Method<&NP::IsApkExists>("IsApkExists");
    t.Method<&NP::IsExistInSDCard>("IsExistInSDCard");
    t.Method<&NP::GetDownloadProcess>("GetDownloadProcess");
    t.Method<&NP::DownloadFromServer>("DownloadFromServer");
    t.Method<&NP::PauseDownloadFile>("PauseDownloadFile");
    t.Method<&NP::ShowNativeParams>("ShowNativeParams");
    t.Property<&NP::SupportEngineProtocolFlag, &NP::SetSupportEngineProtocol>("SupportEngineProtocol");
    t.Method<&NP::OnVerifyCallback>("OnVerifyCallback");
    t.Method<&NP::OnPlayMovieCallback>("OnPlayMovieCallback");
    t.Method<&NP::IsOBPackage>("IsOBPackage");
    t.Method<&NP::PageBeginTormin>("PageBeginTormin").Defaults({Boxed(""), Boxed("")});
    t.Method<&NP::PageEndTormin>("PageEndTormin");
}

} // namespace Orbina::Modules::Native
