#pragma once
// The constants of the Lua script layout and the packaged-script decryption switch.

namespace Orbina::Framework::Lunexs {

class LunexConfig {
public:
    LunexConfig() = delete;

    static constexpr const char* LuaRootPath = "Assets";
    static constexpr const char* LuaScripts = "LuaScripts";
    static constexpr const char* LuaBundle = "LuaBundle";
    static constexpr const char* FrameworkPath = "Assets/GameEngine/Framework";
    static constexpr const char* ModulesPath = "Assets/GameEngine/Modules";
    static constexpr const char* MainGamePath = "Assets/MainGame";

    // When on, packaged scripts are decrypted (XXTEA) as they load. Off unless a build turns it on.
    static inline bool isXxtea = false;
};

} // namespace Orbina::Framework::Lunexs
