/*
 * Turns calls from the host into calls inside the engine. The end of the splash and server replies
 * go through the hooks that start-up code installs, the verification answer goes to
 * NativeProtocol, and the remaining callbacks become events on CustomEventListener. V3D_NCI alone
 * builds its event name from the message; the others use fixed names. Message text is handed on
 * unchanged, so parsing it further is up to the receivers.
 */
#include "hostbridge/events/NativePluginEventHandler.h"

#include "foundation/json/OBJson.h"
#include "foundation/logging/LogManager.h"
#include "hostbridge/HostBridgeHooks.h"
#include "hostbridge/events/CustomEventListener.h"
#include "hostbridge/native/NativeProtocol.h"
#include "platform/runtime/Exceptions.h"

namespace {

using Orbina::Modules::EventListener::CustomEventListener;

// A missing key raises, while an entry that is present but for which AsString gives nothing
// becomes an empty string. V3D_NCI can therefore still dispatch with one half of the event name
// empty.
std::string Entry(const Orbina::OBJsonDictionary& dict, const char* key) {
    const Orbina::OBJsonObject* value = dict.Find(key);
    if (!value)
        throw Runtime::KeyNotFoundException(std::string("Key not found: '") + key + "'.");
    return value->AsString().value_or(std::string());
}

} // namespace

// The logger is fetched once, on the first call, and the returned reference stays valid because
// the static keeps it alive.
const std::shared_ptr<Orbina::Log::ILog>& NativePluginEventHandler::log() {
    static const std::shared_ptr<Orbina::Log::ILog> logger =
        Orbina::Log::LogManager::GetLogger<NativePluginEventHandler>();
    return logger;
}

void NativePluginEventHandler::END_SPLASH() {
    const auto& hooks = Orbina::HostBridge::HostBridgeHooks::Installed();
    // With the engine protocol active the callback ends here, so isRemoveSplash keeps its value
    // and CloseSplash is not called. A hook that is not installed counts as "not supported".
    if (hooks.SupportEngineProtocol && hooks.SupportEngineProtocol())
        return;
    // Set before the hook runs, so code reached from CloseSplash already sees the splash as
    // removed.
    isRemoveSplash = true;
    if (hooks.CloseSplash)
        hooks.CloseSplash();
}

void NativePluginEventHandler::VERIFY_CALLBACK(const std::string& result) {
    Orbina::Modules::Native::NativeProtocol::OnVerifyCallback(result);
}

void NativePluginEventHandler::SERVER_DATA_EXCHANGE_CALLBACK(const std::string& json) {
    // A copy: the handler may replace the hook.
    auto handler = Orbina::HostBridge::HostBridgeHooks::Installed().HandleServerMessage;
    if (handler)
        handler(json);
}

void NativePluginEventHandler::V3D_NCI(const std::string& dataJson) {
    std::optional<Orbina::OBJsonObject> parsed = Orbina::OBJson::Deserialize(dataJson);
    // Text that does not parse and JSON that is no object both end as a null dict, so one check
    // covers the two cases.
    std::shared_ptr<Orbina::OBJsonDictionary> dict = parsed ? parsed->AsDictionary() : nullptr;
    if (!dict)
        throw Runtime::NullReferenceException("V3D_NCI: the message is no JSON object.");
    // Both entries are read before anything is dispatched, so a message lacking either one raises
    // without sending an event.
    const std::string actionType = Entry(*dict, "actionType");
    const std::string action = Entry(*dict, "action");
    log()->Debug("V3D_NCI:\n" + dataJson);
    // The search is case-sensitive and matches anywhere in the action: "CommonAction" with
    // "PauseGame" becomes "CommonAction_GameStatus", with "Share" it becomes "CommonAction_Share".
    // Listeners of the shared event must read the action from the JSON themselves.
    if (actionType == "CommonAction" && action.find("Game") != std::string::npos) {
        CustomEventListener::DispatchEvent("CommonAction_GameStatus", dataJson);
        return;
    }
    CustomEventListener::DispatchEvent(actionType + "_" + action, dataJson);
}

void NativePluginEventHandler::PLAY_MOVIE_CALLBACK(const std::string& text) {
    CustomEventListener::DispatchEvent("PLAY_MOVIE_CALLBACK", text);
}
void NativePluginEventHandler::REQUEST_PERMISSIONS_CALLBACK(const std::string& text) {
    CustomEventListener::DispatchEvent("REQUEST_PERMISSIONS_CALLBACK", text);
}
void NativePluginEventHandler::BANNER_SHOW_STATE(const std::string& status) {
    CustomEventListener::DispatchEvent("BANNER_SHOW_STATE", status);
}
void NativePluginEventHandler::WELCOME_AUDIO_PLAY_EXIT_CALLBACK(const std::string& text) {
    CustomEventListener::DispatchEvent("WELCOME_AUDIO_PLAY_EXIT_CALLBACK", text);
}
void NativePluginEventHandler::REWARD_INCENTIVE_VIDEO_BACK(const std::string& text) {
    CustomEventListener::DispatchEvent("REWARD_INCENTIVE_VIDEO_BACK", text);
}
void NativePluginEventHandler::ON_FROM_COCOS_TO_VIREO() {
    CustomEventListener::DispatchEvent("ON_FROM_COCOS_TO_VIREO", std::string());
}
