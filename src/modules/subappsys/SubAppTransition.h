#pragma once
// The component of the switch scene "_ModuleSwitch" that carries a switch out: it shows the
// screen capture on the scene's "Image" child, releases the Lua script cache and every
// addressable asset, unloads the current sub-app, launches the next, loads its entry scene and
// raises "ON_ENTER_SUBMODULE" with the new module's id. A failing step ends the switch there,
// logged; nothing is rolled back. Main thread only.

#include "platform/engine/Behaviour.h"
#include "platform/runtime/TaskType.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::SubAppSys {

class SubAppTransition : public Engine::Behaviour {
public:
    static constexpr const char* kEnterEvent = "ON_ENTER_SUBMODULE";

    // The switch itself, started and not awaited.
    void Process();
    // The launch half of the switch.
    Runtime::Task<> LaunchAsync();
    // Lays the capture onto a copy of the "Image" child's material.
    void ShowCapture();

protected:
    void Start() override;

private:
    Runtime::Task<> Switch();
};

ORBINA_TYPE(SubAppTransition, "Orbina.Modules.SubAppSys.SubAppTransition", "orbina_modules_subappsys") {
    ORBINA_METHOD(Process);
    ORBINA_METHOD(LaunchAsync);
    ORBINA_METHOD(ShowCapture);
}

} // namespace Orbina::Modules::SubAppSys
