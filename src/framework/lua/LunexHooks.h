#pragma once
// What the Lua host takes from higher libraries. The start-up code installs all of it at once; until
// a member is installed the host behaves as a run without that service: a development run (not
// from bundles), an empty current module key, no hot-fix or sub-app folder loaders, no per-object
// Lua data to release, and no back key (the engine's input has no key state of its own).
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Orbina::Framework::Lunexs {

namespace Loaders {
class PathLoaderBase;
}

struct LunexHooks {
    // The engine's key code of the back key (Escape).
    static constexpr int kBackKeyCode = 27;

    // The launcher's bundle-run flag.
    std::function<bool()> IsBundle{};
    // The id of the current sub-app.
    std::function<std::string()> CurrentModuleKey{};
    // Makes the hot-fix folder loader (prefix, suffix, folder).
    std::function<std::shared_ptr<Loaders::PathLoaderBase>(
        const std::string& prefix, const std::string& suffix, const std::string& folder)>
        MakeHotFixFileLoader{};
    // Makes the debug sub-app folder loader (prefix, suffix).
    std::function<std::shared_ptr<Loaders::PathLoaderBase>(const std::string& prefix,
                                                           const std::string& suffix)>
        MakeSubAppFileLoader{};
    // Releases every object's Lua data table.
    std::function<void()> DeleteAllLuaData{};
    // Whether the key with that code went down in this frame.
    std::function<bool(int keyCode)> GetKeyDown{};

    // Replaces every hook; a member left empty keeps the run-without-service behaviour.
    static void Install(LunexHooks hooks);
    // Back to no hooks at all.
    static void Reset();
    static const LunexHooks& Installed();
    // The names of the members left empty, in declaration order.
    std::vector<std::string> Missing() const;

    // The answers, through the installed hook or the default above.
    static bool IsBundleRun();
    static std::string ModuleKey();
    static bool KeyDown(int keyCode);
};

} // namespace Orbina::Framework::Lunexs
