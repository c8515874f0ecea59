#pragma once
// The keys of the running and the next sub-app shared across the system, and the start of a switch
// from one sub-app to the next. The launcher sets CurrentModuleKey before the first launch, the
// module switch on every switch; the Lua host, the scene start-up code and the sub-app Lua file
// loaders read it. A switch captures the screen and loads the switch scene "_ModuleSwitch", whose
// SubAppTransition component carries the switch out.

#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Coroutine.h"
#include "platform/engine/Texture2D.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::SubAppSys {

class SubAppInfo {
public:
    SubAppInfo() = delete;

    static constexpr const char* kSwitchScene = "_ModuleSwitch";

    // Id of the sub-app the pending switch launches; null at start.
    static inline std::optional<std::string> NextModuleKey;
    // Id of the running sub-app; empty at start.
    static inline std::string CurrentModuleKey;
    // Address of the scene to open in the next sub-app; empty means the sub-app's own entry scene.
    static inline std::string EntryScene;
    // The last screen capture, until the switch scene shows it.
    static inline std::shared_ptr<Engine::Texture2D> ScreenTexture2D;

    // Starts a switch and returns at once; only the event "ON_ENTER_SUBMODULE" tells its end.
    static void LoadModuleAsync(const std::optional<std::string>& nextModuleKey,
                                const std::string& entryScene);
    // Captures the screen into ScreenTexture2D once the current frame is drawn.
    static Engine::Coroutine GetCapture();
    // The entry scene's address of a loaded sub-app (no id: the current one); "" when it is not
    // loaded.
    static std::string GetEntryScene(const std::optional<std::string>& moduleId);
};

ORBINA_TYPE(SubAppInfo, "Orbina.Modules.SubAppSys.SubAppInfo", "orbina_subapps_core") {
    t.Field<&SubAppInfo::NextModuleKey>("NextModuleKey");
    t.Field<&SubAppInfo::CurrentModuleKey>("CurrentModuleKey");
    t.Field<&SubAppInfo::EntryScene>("EntryScene");
    t.Field<&SubAppInfo::ScreenTexture2D>("ScreenTexture2D");
    ORBINA_METHOD(LoadModuleAsync);
    ORBINA_METHOD(GetCapture);
    ORBINA_METHOD(GetEntryScene);
}

} // namespace Orbina::Modules::SubAppSys
