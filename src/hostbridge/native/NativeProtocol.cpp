/*
 * Translates typed calls into host requests and host answers back into typed values. Plain
 * forwards go through NativeAndroid::CallStatic; host commands go through OpenProtocol::Invoke,
 * mostly by way of Data, which folds failure and missing data into nullopt. Each operation then
 * applies its own fallback, such as false, -1 or the caller's default. Arguments are either passed
 * as a boxed value or written into the command text by HandBuilt and HandBuiltKeys. No state is
 * kept here: the callbacks and the protocol flag live in NativeAndroid.
 */
#include "hostbridge/native/NativeProtocol.h"

#include <exception>

#include "foundation/json/OBJsonSerializer.h"
#include "hostbridge/native/OpenProtocol.h"
#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"

namespace Orbina::Modules::Native {

namespace {

using Runtime::Boxed;

constexpr std::int64_t kMiB = 1048576;

// Collects name and value pairs into one boxed dictionary, for commands that pass their arguments
// as a value instead of writing them into the path.
Boxed StringMap(std::initializer_list<std::pair<const char*, Boxed>> entries) {
    Runtime::BoxedDictionary map;
    for (const auto& [key, value] : entries)
        map.Set(key, value);
    return Boxed::NewDictionary(std::move(map));
}

// The data of a successful command, nullopt when it failed or gave none.
std::optional<OBJsonObject> Data(std::string_view path, const Boxed& args = nullptr) {
    auto [ok, data] = OpenProtocol::Invoke(path, args);
    if (!ok)
        return std::nullopt;
    return data;
}

// False can mean that the host said no, that the command failed or that it gave no data; callers
// cannot tell these apart.
bool DataAsBool(std::string_view path, const Boxed& args = nullptr) {
    auto data = Data(path, args);
    return data ? data->To<bool>() : false;
}

// A hand-built value as a JSON string: quotes, backslashes and control characters escaped so the
// value cannot rewrite the object; everything else travels byte for byte.
std::string Quoted(std::string_view value) {
    return OBJsonSerializer::QuoteString(value, OBJsonSerializer::StringEscapes::Controls);
}

// `path` followed by "?" and {"name":"value"}, the value escaped.
std::string HandBuilt(std::string_view path, std::string_view name, std::string_view value) {
    // Only the value is escaped, so the name must be a plain literal. With "apk/openOtherMarket",
    // "appKey" and the value demo the result is apk/openOtherMarket?{"appKey":"demo"}.
    std::string url(path);
    url += "?{\"";
    url += name;
    url += "\":";
    url += Quoted(value);
    url += '}';
    return url;
}

// `path` followed by "?" and {"appKeys":["a", "b"]}.
std::string HandBuiltKeys(std::string_view path, const std::vector<std::string>& appKeys) {
    std::string url(path);
    url += "?{\"appKeys\":[";
    // The separator goes before each key but the first, so one key gives ["a"] and an empty list
    // gives [], which keeps the JSON valid.
    for (std::size_t i = 0; i < appKeys.size(); ++i) {
        if (i > 0)
            url += ", ";
        url += Quoted(appKeys[i]);
    }
    url += "]}";
    return url;
}

// Missing data, a payload that is no object and an absent key all read as false; only an entry
// that is present gets converted.
bool EntryAsBool(const std::optional<OBJsonObject>& data, const std::string& key) {
    if (!data)
        return false;
    auto dict = data->AsDictionary();
    if (!dict)
        return false;
    const OBJsonObject* entry = dict->Find(key);
    return entry ? entry->To<bool>() : false;
}

// The payload as text: a string as it is, any other value as its JSON text.
std::string TextOf(const OBJsonObject& data) {
    // Strings bypass the JSON form so that paths and numbers held as text reach the caller in
    // their raw form.
    if (data.Raw().IsString())
        return std::string(data.Raw().StringView());
    return data.ToString();
}

bool IsIos() {
    return Engine::Application::Platform() == Engine::RuntimePlatform::IPhonePlayer;
}

} // namespace

// ---- plain forwards ----

void NativeProtocol::StartSplash() {
    Engine::Debug::Log("开屏启动");
    // CallStatic makes the same check itself; it is repeated here only to log a line when there is
    // no host.
    if (!NativeAndroid::HasPlatformSystem()) {
        Engine::Debug::Log(" static void startSplash");
        return;
    }
    NativeAndroid::CallStatic("startSplash");
}

void NativeProtocol::RemoveWelcomeUI() {
    NativeAndroid::CallStatic("intoGame");
}
void NativeProtocol::FirstEnterWelcomeScene() {
    NativeAndroid::CallStatic("initHomePage");
}
void NativeProtocol::AddWelcomeUI() {
    NativeAndroid::CallStatic("goBackToHomePage");
}

// The second parameter is not sent to the host; only the layout is, as its number.
void NativeProtocol::AddAd(ADLayout layout, const std::string&) {
    // A host failure is logged and ends here, so a banner that cannot be shown does not interrupt
    // the caller. RemoveAd, by contrast, lets such exceptions through.
    try {
        NativeAndroid::CallStatic("addAd", {Boxed(static_cast<std::int32_t>(layout))});
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
    }
}

void NativeProtocol::RemoveAd() {
    NativeAndroid::CallStatic("removeAd");
}
void NativeProtocol::AddOrbinaWebView() {
    NativeAndroid::CallStatic("openWebNavigator", {Boxed(""), Boxed(0)});
}
void NativeProtocol::ShowClosingAdvertisement() {
    NativeAndroid::CallStatic("showExitGameDialog");
}
void NativeProtocol::ShowRest() {
    NativeAndroid::CallStatic("showRest");
}
void NativeProtocol::ShowParentCenter() {
    NativeAndroid::CallStatic("showParentCenter");
}

// Without a host this gives an empty string, the zero value of its type, whereas GetBoxChannelData
// and GetLanguage give nullopt.
std::string NativeProtocol::GetDeviceModel() {
    return NativeAndroid::CallStatic<std::string>("getDeviceModel");
}

std::int32_t NativeProtocol::GetAppAge() {
    // The age is 5 without a host, but 0 when a host answers with text that is no number.
    if (!NativeAndroid::HasPlatformSystem())
        return 5;
    const std::string text = NativeAndroid::CallStatic<std::string>("getAppAge");
    std::int32_t age = 0;
    // Only the conversion is guarded; an exception from the host call above still reaches the
    // caller.
    try {
        age = Boxed(text).ToInt32();
    } catch (const std::exception&) {
        age = 0;
    }
    Engine::Debug::Log("GetAppAge:" + text + ", result: " + std::to_string(age));
    return age;
}

void NativeProtocol::ShowVerify(VerifyType type, const std::string& place) {
    // The type travels as its number, KidVerify as 4 for example, so the enum values are part of
    // the agreement with the host.
    NativeAndroid::CallStatic("showVerify", {Boxed(static_cast<std::int32_t>(type)), Boxed(place)});
}

std::optional<std::string> NativeProtocol::GetBoxChannelData() {
    return NativeAndroid::CallStatic<std::optional<std::string>>("getBoxChannelData");
}

std::string NativeProtocol::GetAppID() {
    return NativeAndroid::CallStatic<std::string>("getAppID");
}

void NativeProtocol::LaunchApp(const std::string& appKey, bool isCleanup) {
    NativeAndroid::CallStatic("launchApp", {Boxed(appKey), Boxed(isCleanup)});
}

std::optional<std::string> NativeProtocol::GetLanguage() {
    return NativeAndroid::CallStatic<std::optional<std::string>>("getLanguage");
}

void NativeProtocol::ShowNativeAd() {
    NativeAndroid::CallStatic("showNative");
}

void NativeProtocol::CallStatic(const std::string& method, const std::vector<Runtime::Boxed>& args) {
    NativeAndroid::CallStatic(method, args);
}
void NativeProtocol::CallStatic(const std::string& method) {
    NativeAndroid::CallStatic(method);
}

std::optional<std::string> NativeProtocol::OpenProtocol(const std::string& url) {
    return NativeAndroid::OpenProtocol(url);
}

std::optional<std::string> NativeProtocol::SendMessage(const std::string& key, const std::string& value) {
    return NativeAndroid::SendMessage(key, value);
}

// ---- host commands ----

bool NativeProtocol::GetDebug() {
    // The command name depends on the platform, but both answers are read in the same way.
    return DataAsBool(IsIos() ? "base/getDebugIOS" : "base/getDebug");
}

bool NativeProtocol::IsInternationalApp() {
    const bool ios = IsIos();
    auto data = Data(ios ? "base/isMainlandChina" : "base/isInternationalApp");
    // Leaving before the inversion matters: a failed command gives false on iOS too, where
    // negating a default of false would report true.
    if (!data)
        return false;
    const bool value = data->To<bool>();
    // On iOS the opposite question was asked, so the answer is negated: a true from
    // "base/isMainlandChina" becomes false here.
    return ios ? !value : value;
}

std::optional<std::string> NativeProtocol::GetAppConfig() {
    auto data = Data("base/getAppConfig");
    if (!data)
        return std::nullopt;
    return data->ToString();
}

std::string NativeProtocol::GetSharedPreferences(const std::string& key, const std::string& defaultValue) {
    auto data = Data("base/getSharedPreferences", StringMap({{"key", Boxed(key)}}));
    if (!data)
        return defaultValue;
    std::string value = data->AsString().value_or(std::string());
    // An empty stored value counts as missing. After SetSharedPreferences(key, "") a read with the
    // standard default therefore gives "{}", not "".
    return value.empty() ? defaultValue : value;
}

void NativeProtocol::SetSharedPreferences(const std::string& key, const std::string& value) {
    OpenProtocol::Invoke("base/setSharedPreferences",
                         StringMap({{"key", Boxed(key)}, {"value", Boxed(value)}}));
}

std::string NativeProtocol::GetSDCardPath() {
    auto data = Data("base/getSDCardPath");
    return data ? TextOf(*data) : std::string();
}

void NativeProtocol::ShowToast(const std::string& value) {
    // The isForce entry is sent as the text "true", not as a boolean.
    OpenProtocol::Invoke("util/showToast",
                         StringMap({{"toastStr", Boxed(value)}, {"isForce", Boxed("true")}}));
}

std::int32_t NativeProtocol::GetSDCardAvailableSizeMB() {
    auto data = Data("util/getSDAvailableSizeByte");
    // The only fallback here is -1, while NativeAndroid::GetSDCardAvailableSizeInMB also has a
    // separate value for a missing platform class.
    if (!data)
        return -1;
    const std::int64_t bytes = data->To<std::int64_t>();
    Engine::Debug::Log("obj.to<long>" + std::to_string(bytes));
    // Rounds down to whole MiB: 3000000 bytes give 2.
    return static_cast<std::int32_t>(bytes / kMiB);
}

void NativeProtocol::ShowNativeAd(bool isLoading) {
    OpenProtocol::Invoke("ad/showInterstitial", StringMap({{"isLoading", Boxed(isLoading)}}));
}

void NativeProtocol::PlayVideoList(const std::string& jsonData, StringCallback fnfnCallback) {
    NativeAndroid::PlayVideoList(jsonData, std::move(fnfnCallback));
}

// This overload waits for an answer: the host's VERIFY_CALLBACK on NativePluginEventHandler leads
// to OnVerifyCallback, which runs the stored callback. The overload taking a type and a place
// stores none.
void NativeProtocol::ShowVerify(const std::string& jsonData, StringCallback fnCallback) {
    NativeAndroid::ShowVerify(jsonData, std::move(fnCallback));
}

// The boxed value is handed on as the command's argument without any check, and the result is
// ignored, so a failure is not reported to the caller.
void NativeProtocol::UpdateBlackListWithMiniCaravan(const Runtime::Boxed& key) {
    OpenProtocol::Invoke("business/updateBlackListWithMiniCaravan", key);
}

bool NativeProtocol::CheckDownloadMarket() {
    return DataAsBool("apk/checkDownloadMarket");
}

void NativeProtocol::OpenMarketOrTip(const Runtime::Boxed& key) {
    OpenProtocol::Invoke("apk/openMarketOrTip", key);
}
void NativeProtocol::OpenLink(const Runtime::Boxed& key) {
    OpenProtocol::Invoke("apk/openLink", key);
}
void NativeProtocol::InstallApkWithInfo(const Runtime::Boxed& key) {
    OpenProtocol::Invoke("apk/installApkWithInfo", key);
}

void NativeProtocol::OpenOtherMarket(const std::string& appKey) {
    OpenProtocol::Invoke(HandBuilt("apk/openOtherMarket", "appKey", appKey));
}

// Gives the host's payload uninterpreted, or nullopt on failure; IsAppInstalled shows how a single
// key is read from it.
std::optional<OBJsonObject> NativeProtocol::IsAppsInstalled(const std::vector<std::string>& appKeys) {
    return Data(HandBuiltKeys("apk/isAppInstalled", appKeys));
}

bool NativeProtocol::IsAppInstalled(const std::string& appKey) {
    // Asks with a one-element list and looks the answer up under the same key: for "demo", a
    // payload of {"demo":true} gives true and {} gives false.
    return EntryAsBool(Data(HandBuiltKeys("apk/isAppInstalled", {appKey})), appKey);
}

std::optional<OBJsonObject> NativeProtocol::IsApksExists(const std::vector<std::string>& appKeys) {
    return Data(HandBuiltKeys("apk/existsApk", appKeys));
}

bool NativeProtocol::IsApkExists(const std::string& appKey) {
    // Works like IsAppInstalled, so the payload must be an object keyed by appKey for the result
    // to be true.
    return EntryAsBool(Data(HandBuiltKeys("apk/existsApk", {appKey})), appKey);
}

bool NativeProtocol::IsExistInSDCard(const std::string& filePath) {
    // The path is escaped on its way into the command, so a backslash in it is doubled in the JSON
    // text.
    return DataAsBool(HandBuilt("file/isExistInSDCard", "filePath", filePath));
}

double NativeProtocol::GetDownloadProcess(const std::string& spKey) {
    auto data = Data(HandBuilt("file/getDownloadProcess", "spKey", spKey));
    // A failed command gives 0, the same value as a download that has not progressed.
    if (!data)
        return 0;
    // Going through text lets one conversion serve both forms: the number 0.5 and the string "0.5"
    // give the same result.
    return Boxed(TextOf(*data)).ToDouble();
}

void NativeProtocol::DownloadFromServer(const Runtime::Boxed& obj) {
    OpenProtocol::Invoke("file/isExistInSDCard", obj);
}

void NativeProtocol::PauseDownloadFile(const std::string& filePath) {
    OpenProtocol::Invoke(HandBuilt("file/isExistInSDCard", "filePath", " " + filePath));
}

void NativeProtocol::ShowNativeParams(const std::string&) {
    // The host reads no argument for this command.
    OpenProtocol::Invoke("ad/isInterstitialLoad");
}

// The callback is neither stored nor called, so code must not wait for it after using this
// overload.
void NativeProtocol::ShowVerify(VerifyType, StringCallback) {}
void NativeProtocol::PageBeginTormin(const std::string&, const std::string&, const std::string&) {}
void NativeProtocol::PageEndTormin(const std::string&) {}

} // namespace Orbina::Modules::Native
