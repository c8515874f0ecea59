/*
 * Carries calls and commands from the engine to the host's Java classes and keeps the callbacks
 * that wait for an answer. One shared State holds the two class handles, the protocol flag and the
 * callbacks. Direct calls pass through CallStatic, which checks for a host first; command texts
 * pass through OpenProtocol, which picks the message channel or the platform class. ShowVerify and
 * PlayVideoList store a callback and send a command, and the matching On... method later runs that
 * callback with the result.
 */
#include "hostbridge/native/NativeAndroid.h"

#include <exception>

#include "foundation/json/OBJson.h"
#include "hostbridge/native/OpenProtocol.h"
#include "platform/engine/Debug.h"

namespace Orbina::Modules::Native {

namespace {

// The classes are bound at their first use, and again after the bridge's backend is replaced.
struct State {
    Java::CachedClass platformSystemClass{NativeAndroid::kPlatformSystemClassName};
    Java::CachedClass engineMessageManagerClass{NativeAndroid::kEngineMessageManagerClassName};
    bool supportEngineProtocol = false;
    StringCallback verifyCallback;
    StringCallback playMovieCallback;
};

// A function-local static is built on the first call, so its use does not depend on the
// initialisation order of other files' statics.
State& Get() {
    static State state;
    return state;
}

constexpr std::int64_t kMiB = 1048576;

} // namespace

Java::JavaClass NativeAndroid::platformSystemClass() {
    return Get().platformSystemClass.Get();
}
Java::JavaClass NativeAndroid::engineMessageManagerClass() {
    return Get().engineMessageManagerClass.Get();
}

bool NativeAndroid::SupportEngineProtocol() {
    return Get().supportEngineProtocol;
}
void NativeAndroid::SetSupportEngineProtocol(bool value) {
    Get().supportEngineProtocol = value;
}

bool NativeAndroid::HasPlatformSystem() {
    // The editor test comes first, so in the editor the class is not even looked up.
    return !Engine::Application::IsEditor() && platformSystemClass().IsBound();
}

void NativeAndroid::CallStatic(std::string_view method, const std::vector<Runtime::Boxed>& args) {
    if (!HasPlatformSystem())
        return;
    platformSystemClass().CallStatic(method, args);
}

void NativeAndroid::CallStatic(std::string_view method) {
    CallStatic(method, {});
}

std::optional<std::string> NativeAndroid::OpenProtocol(const std::string& url) {
    // Flag and binding must both hold for the message channel; with the flag on but the message
    // class unbound, the command falls through to the platform class. Once the channel is chosen
    // there is no fallback, even if SendMessage gives nullopt.
    if (Get().supportEngineProtocol && engineMessageManagerClass().IsBound())
        return SendMessage("openProtocol", url);
    if (!platformSystemClass().IsBound())
        return std::nullopt;
    return CallStatic<std::optional<std::string>>("openProtocol", {Runtime::Boxed(url)});
}

std::optional<std::string> NativeAndroid::SendMessage(const std::string& key, const std::string& value) {
    // The handle is taken once, so the binding that is checked is also the one that is called.
    const Java::JavaClass messages = engineMessageManagerClass();
    if (Engine::Application::IsEditor() || !messages.IsBound())
        return std::nullopt;
    return messages.CallStatic<std::optional<std::string>>("sendMessage",
                                                           {Runtime::Boxed(key), Runtime::Boxed(value)});
}

void NativeAndroid::OnVerifyCallback(const std::string& result) {
    // A copy: the callback may store a new one while it runs.
    StringCallback callback = Get().verifyCallback;
    if (callback)
        callback(result);
}

void NativeAndroid::OnPlayMovieCallback(const std::string& result) {
    // Copied for the same reason as in OnVerifyCallback: the running callback may start another
    // video and replace the stored one.
    StringCallback callback = Get().playMovieCallback;
    if (callback)
        callback(result);
}

const StringCallback& NativeAndroid::VERIFY_CALLBACK() {
    return Get().verifyCallback;
}
const StringCallback& NativeAndroid::PLAY_MOVIE_CALLBACK() {
    return Get().playMovieCallback;
}

// A parse failure is logged and turned into null, so ShowVerify and PlayVideoList still send their
// command, only without arguments.
Runtime::Boxed NativeAndroid::ParseArguments(const std::string& jsonData) {
    try {
        return OBJson::DeserializeWithoutWrapper(jsonData);
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
    }
    return nullptr;
}

void NativeAndroid::ShowVerify(const std::string& jsonData, StringCallback fnCallback) {
    // Tested before storing: without a host the new callback is dropped uncalled and an earlier
    // one stays in place.
    if (!HasPlatformSystem())
        return;
    // Stored before the command goes out, so an answer that arrives during the call already finds
    // it.
    Get().verifyCallback = std::move(fnCallback);
    Native::OpenProtocol::Invoke("business/showVerify", ParseArguments(jsonData));
}

void NativeAndroid::PlayVideoList(const std::string& jsonData, StringCallback fnCallback) {
    // Unlike ShowVerify there is no host check here, so the stored callback is replaced even when
    // no host is present.
    Get().playMovieCallback = std::move(fnCallback);
    RequestAdList(16);
    Native::OpenProtocol::Invoke("video/playSpecifiedMv", ParseArguments(jsonData));
}

void NativeAndroid::ShowToast(const std::string& text) {
    CallStatic("showToast", {Runtime::Boxed(text)});
}

std::optional<std::string> NativeAndroid::GetAppConfig() {
    return CallStatic<std::optional<std::string>>("getAppConfig");
}

void NativeAndroid::RequestAdList(int place) {
    // The place travels as text: 16 is sent as "16".
    CallStatic("requestAdList", {Runtime::Boxed(std::to_string(place))});
}

std::int32_t NativeAndroid::GetSDCardAvailableSizeInMB() {
    if (!HasPlatformSystem())
        return 1048576;
    auto [ok, data] = Native::OpenProtocol::Invoke("util/getSDAvailableSizeByte");
    // A command that succeeds but brings no data is treated like a failed one.
    if (!ok || !data)
        return -1;
    const std::int64_t bytes = data->To<std::int64_t>();
    Engine::Debug::Log("obj.to<long>" + std::to_string(bytes));
    // Whole-number division drops the remainder: 5000000 bytes give 4.
    return static_cast<std::int32_t>(bytes / kMiB);
}

} // namespace Orbina::Modules::Native
