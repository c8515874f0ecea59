/*
 * Defines the status codes that NativeProtocol::GameStatus can send to the host and registers
 * their names with the type registry.
 */
#pragma once
// The game's status as the host is told it over the engine message channel (decimal text).

#include "platform/runtime/TypeRegistry.h"

namespace GameEngine::Framework {

// The numbers themselves go over the channel, GamePause as "13" for example, so renumbering an
// entry changes the message the host receives.
enum class GameStatus : int {
    EngineStart = 0,
    GameLoaded = 1,
    GameStart = 2,
    IntoGame = 3,
    LeaveWelcomeScene = 4,
    BackToWelcomeScene = 5,
    GoBackToHomePage = 6,
    GameExit = 10,
    GameCompletedNExit = 11,
    GameCompleted = 12,
    GamePause = 13,
    ExitSuccess = 100,
    Error = 404,
};

// Registration repeats the enumerators by hand, so a new status needs a line here as well as in
// the enum.
ORBINA_TYPE(GameStatus, "GameEngine.Framework.GameStatus", "orbina_hostbridge") {
    ORBINA_ENUM_VALUE(EngineStart);
    ORBINA_ENUM_VALUE(GameLoaded);
    ORBINA_ENUM_VALUE(GameStart);
    ORBINA_ENUM_VALUE(IntoGame);
    ORBINA_ENUM_VALUE(LeaveWelcomeScene);
    ORBINA_ENUM_VALUE(BackToWelcomeScene);
    ORBINA_ENUM_VALUE(GoBackToHomePage);
    ORBINA_ENUM_VALUE(GameExit);
    ORBINA_ENUM_VALUE(GameCompletedNExit);
    ORBINA_ENUM_VALUE(GameCompleted);
    ORBINA_ENUM_VALUE(GamePause);
    ORBINA_ENUM_VALUE(ExitSuccess);
    ORBINA_ENUM_VALUE(Error);
}

} // namespace GameEngine::Framework
