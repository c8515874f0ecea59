#pragma once
// What the Lua host takes from higher libraries, installed by them at start-up. Until a hook is
// installed the host behaves as a run without that service: a development run (not from bundles),
// an empty current module key, no hot-fix or sub-app folder loaders, no per-object Lua data to
// release, and no back key (the engine's input has no key state of its own).

#include <functional>
#include <memory>
#include <string>

namespace Orbina::Framework::Lunexs {

namespace Loaders {
class PathLoaderBase;
}

struct LunexHooks {
    LunexHooks() = delete;

    // The engine's key code of the back key (Escape).
    static constexpr int kBackKeyCode = 27;

    // The launcher's bundle-run flag.
    static inline std::function<bool()> IsBundle;
    // The id of the current sub-app.
    static inline std::function<std::string()> CurrentModuleKey;
    // Makes the hot-fix folder loader (prefix, suffix, folder).
    static inline std::function<std::shared_ptr<Loaders::PathLoaderBase>(
        const std::string& prefix, const std::string& suffix, const std::string& folder)>
        MakeHotFixFileLoader;
    // Makes the debug sub-app folder loader (prefix, suffix).
    static inline std::function<std::shared_ptr<Loaders::PathLoaderBase>(const std::string& prefix,
                                                                         const std::string& suffix)>
        MakeSubAppFileLoader;
    // Releases every object's Lua data table.
    static inline std::function<void()> DeleteAllLuaData;
    // Whether the key with that code went down in this frame.
    static inline std::function<bool(int keyCode)> GetKeyDown;

    // The answers with the defaults above.
    static bool IsBundleRun() { return IsBundle && IsBundle(); }
    static std::string ModuleKey() { return CurrentModuleKey ? CurrentModuleKey() : std::string(); }
    static bool KeyDown(int keyCode) { return GetKeyDown && GetKeyDown(keyCode); }

    // Back to the defaults.
    static void Reset() {
        IsBundle = nullptr;
        CurrentModuleKey = nullptr;
        MakeHotFixFileLoader = nullptr;
        MakeSubAppFileLoader = nullptr;
        DeleteAllLuaData = nullptr;
        GetKeyDown = nullptr;
    }
};

} // namespace Orbina::Framework::Lunexs
