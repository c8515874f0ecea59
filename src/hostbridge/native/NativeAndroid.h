#pragma once
// NativeAndroid: the static calls on the host's Java classes, the engine message channel and the
// transport of URL-style host commands.
//
// The host's platform class and its engine message class are bound through the bridge's backend at
// their first use, and again at the first use after the backend is replaced. Without a host (the engine's
// editor, or a class the backend does not have) every operation does nothing and gives its default.
// Failures inside the bridge while a host is there (a Java exception, a missing method) are not
// caught here: they reach the caller.
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/java/JavaObject.h"
#include "platform/runtime/Boxed.h"
#include "platform/runtime/Delegate.h"

namespace Orbina::Modules::Native {

// A callback that takes the host's answer text.
using StringCallback = Runtime::Delegate<void(const std::string&)>;

class NativeAndroid {
public:
    NativeAndroid() = delete;

    static constexpr const char* kPlatformSystemClassName = "com.orbina.obmodule.system.jni.PlatformSystem";
    static constexpr const char* kEngineMessageManagerClassName =
        "com.velmor.orbina.engine.EngineMessageManager";

    // The class handles as bound through the bridge's current backend (unbound without a host).
    static Java::JavaClass platformSystemClass();
    static Java::JavaClass engineMessageManagerClass();

    // When true, host commands travel over the engine message channel (when its class is bound).
    static bool SupportEngineProtocol();
    static void SetSupportEngineProtocol(bool value);

    // The static method of the platform class, without a result. Nothing without a host.
    static void CallStatic(std::string_view method, const std::vector<Runtime::Boxed>& args);
    static void CallStatic(std::string_view method);
    // The static method's result; T's zero value without a host (nullopt for optional text).
    template <class T>
    static T CallStatic(std::string_view method, const std::vector<Runtime::Boxed>& args = {});

    // The transport of one command text: the reply text, or nullopt without a host.
    static std::optional<std::string> OpenProtocol(const std::string& url);
    // sendMessage(key, value) on the engine message class; nullopt without it.
    static std::optional<std::string> SendMessage(const std::string& key, const std::string& value);

    // Pass the host's answer to the stored callback, when one is stored.
    static void OnVerifyCallback(const std::string& result);
    static void OnPlayMovieCallback(const std::string& result);

    // The parents' verification dialog by command: only with the platform class bound, the
    // callback is stored (replacing the previous one) and "business/showVerify" is sent with the
    // caller's JSON as its argument object.
    static void ShowVerify(const std::string& jsonData, StringCallback fnCallback);
    // The video player: the callback is stored, the advert list of place 16 is requested, then
    // "video/playSpecifiedMv" is sent with the caller's JSON.
    static void PlayVideoList(const std::string& jsonData, StringCallback fnCallback);

    // Single platform methods the facade does not forward.
    static void ShowToast(const std::string& text);
    static std::optional<std::string> GetAppConfig();
    static void RequestAdList(int place);
    // Free storage in MiB: 1048576 without the platform class, -1 when the host gives no data.
    static std::int32_t GetSDCardAvailableSizeInMB();

    // The stored callbacks (empty until a request stores one; never cleared).
    static const StringCallback& VERIFY_CALLBACK();
    static const StringCallback& PLAY_MOVIE_CALLBACK();

    // True when a host operation should reach the host: not in the editor and the platform class
    // is bound.
    static bool HasPlatformSystem();

    // The argument object of a command built from caller JSON: its plain values, or null when the
    // text gives no value or does not parse (that failure goes to the engine's exception log).
    static Runtime::Boxed ParseArguments(const std::string& jsonData);
};

namespace detail {
template <class T>
T ZeroOf() {
    if constexpr (std::is_same_v<T, std::optional<std::string>>)
        return std::nullopt;
    else
        return T{};
}
} // namespace detail

template <class T>
T NativeAndroid::CallStatic(std::string_view method, const std::vector<Runtime::Boxed>& args) {
    if (!HasPlatformSystem())
        return detail::ZeroOf<T>();
    return platformSystemClass().CallStatic<T>(method, args);
}

} // namespace Orbina::Modules::Native
