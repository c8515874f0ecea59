#pragma once
// The start-up object of the first scene "_Initialization": the splash component (BeginingScene)
// and the launcher (InitializationLoader). Between them they read the host's app info, exchange
// the game status with the host (or ask for its splash without the engine protocol), set up the
// framework's services, build the launch procedure, launch the first sub-app and, once both the
// launch and the host's splash have ended, load that sub-app's entry scene. The launcher in any
// other scene starts a development run ("__dev__"), which loads no entry scene.

#include <memory>
#include <optional>
#include <string>

#include "framework/launcher/LaunchProcedures.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/runtime/Task.h"
#include "platform/tween/Ease.h"

// Launch state shared by the launcher and later code.
class Global {
public:
    Global() = delete;
    static inline std::shared_ptr<Orbina::Framework::Launcher::ILaunchProcedure> LaunchProcedure;
    static inline bool isBundle = false;
    static inline bool isInitialization = false;
};

class BeginingScene : public Engine::Behaviour {
public:
    // The launch has finished (the name is spelt so).
    static inline bool isGamePlaySceneLoadFished = false;
    // Under the engine protocol: the host sent "StartGame".
    static inline bool isRemoveSplash = false;

    void Awake() override;
    // Marks the launch finished and tries to close the splash.
    static void LoadGameplayerScene();
    // Loads the first sub-app's entry scene once the launch and the host's splash have ended; each
    // later call asks for it again.
    static void CloseSplash();
    // The host's game-status actions: "LoadGame" starts the launch, "StartGame" ends the splash. A
    // text that does not parse fails the call, as any bus handler's error does.
    void RegisterCommonActionEvent(const std::optional<std::string>& dataJson);

private:
    Runtime::Task<> WakeUp();
    std::optional<Runtime::Task<>> awake_;
};

namespace Orbina {

class InitializationLoader : public Engine::Behaviour {
public:
    // Set in the scene: kept across scene changes once the framework's services run.
    Engine::Ref<Engine::GameObject> persistentManager;
    // Set in the scene: the tweening library's default ease.
    Tween::Ease defaultEaseType = Tween::Ease::OutQuad;
    // The launch ran already; it runs at most once per process.
    static inline bool IsDone = false;

    void Awake() override;
    void LoadGame();
    // The running launch (empty before LoadGame).
    const std::optional<Runtime::Task<>>& LaunchTask() const { return launch_; }

private:
    Runtime::Task<> Launch();
    std::optional<Runtime::Task<>> launch_;
};

namespace Framework {
// The launcher as the engine's editor starts it; the same in every respect.
class EditorColdStartup : public InitializationLoader {};
} // namespace Framework

} // namespace Orbina
