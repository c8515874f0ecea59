#pragma once
// NativePluginEventHandler: the receiver of the host's callbacks. The host calls a method by name,
// with one string or none, on the scene object "NativePluginEventHandler" (a component singleton
// kept across scene loads); each callback either reaches a fixed receiver elsewhere in the system
// or is re-broadcast on the event bus (CustomEventListener).
//
// The receivers that live in higher libraries are reached through the host bridge's hooks
// (HostBridgeHooks), which the start-up code installs. Until then: the engine-protocol query answers
// false, the splash close and the server reply handler do nothing.
//
// Main thread only.

#include <memory>
#include <string>

#include "foundation/logging/ILog.h"
#include "foundation/singletons/MonoSingleton.h"

class NativePluginEventHandler
    : public Orbina::Framework::Base::Singleton::MonoSingleton<NativePluginEventHandler> {
public:
    // Set when the host ends its splash; never reset.
    static inline bool isRemoveSplash = false;

    static const std::shared_ptr<Orbina::Log::ILog>& log();

    // ---- the host's callbacks ----
    void END_SPLASH();
    void VERIFY_CALLBACK(const std::string& result);
    void SERVER_DATA_EXCHANGE_CALLBACK(const std::string& json);
    // Routed to the bus by its "actionType" and "action": game actions of "CommonAction" (an action
    // containing "Game") as "CommonAction_GameStatus", every other one as actionType + "_" +
    // action, each with the whole text. A text that is no JSON object or lacks either entry raises.
    void V3D_NCI(const std::string& dataJson);
    void PLAY_MOVIE_CALLBACK(const std::string& text);
    void REQUEST_PERMISSIONS_CALLBACK(const std::string& text);
    void BANNER_SHOW_STATE(const std::string& status);
    void WELCOME_AUDIO_PLAY_EXIT_CALLBACK(const std::string& text);
    void REWARD_INCENTIVE_VIDEO_BACK(const std::string& text);
    void ON_FROM_COCOS_TO_VIREO();
};

ORBINA_TYPE(NativePluginEventHandler, "NativePluginEventHandler", "orbina_hostbridge") {
    ORBINA_METHOD(END_SPLASH);
    ORBINA_METHOD(VERIFY_CALLBACK);
    ORBINA_METHOD(SERVER_DATA_EXCHANGE_CALLBACK);
    ORBINA_METHOD(V3D_NCI);
    ORBINA_METHOD(PLAY_MOVIE_CALLBACK);
    ORBINA_METHOD(REQUEST_PERMISSIONS_CALLBACK);
    ORBINA_METHOD(BANNER_SHOW_STATE);
    ORBINA_METHOD(WELCOME_AUDIO_PLAY_EXIT_CALLBACK);
    ORBINA_METHOD(REWARD_INCENTIVE_VIDEO_BACK);
    ORBINA_METHOD(ON_FROM_COCOS_TO_VIREO);
}
