#pragma once
// Reserved module codes of the launcher and the lists every sub-app launch adds to its own.

#include <string>
#include <vector>

namespace Orbina::Framework::Launcher {

class SpecialProjectCodes {
public:
    SpecialProjectCodes() = delete;
    static constexpr const char* DevMode = "__dev__";
    static constexpr const char* Standalone = "x";
    static constexpr const char* MainCode = "Main";
    static constexpr const char* CommonCode = "Common";
    static constexpr const char* FrameworkCode = "Framework";
    static constexpr const char* ModuleCode = "Modules";
    static constexpr const char* LuaAssetsCode = "AssetsMaps";
    static inline const std::vector<std::string> DefaultModules{"Framework", "Common"};
    static inline const std::vector<std::string> DefaultAssetsMaps{
        "Assets/GameEngine/Framework/AssetsMap.bytes", "Assets/GameEngine/Modules/AssetsMap.bytes",
        "Assets/MainGame/AssetsMap.bytes"};
};

} // namespace Orbina::Framework::Launcher
