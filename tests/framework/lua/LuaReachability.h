#pragma once
// What scripts reach through the type registry: one row per class, with the members that scripts
// use (static members on the class table, instance members on the object the row's expression
// gives). LuaReachabilityTest looks each one up from Lua and fails on nil. Add a row, or members
// to a row, as classes become reachable.

#include <string>
#include <vector>

namespace LuaReachability {

struct Row {
    // The class's full name, as CS.<name> reaches it.
    std::string name;
    // A Lua expression giving an instance for the instance members; empty for static classes.
    std::string instance;
    std::vector<std::string> members;
};

inline const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        // The host bridge: the host's services and the event bus.
        {"Orbina.Modules.Native.NativeProtocol",
         "",
         {"StartSplash",
          "RemoveWelcomeUI",
          "FirstEnterWelcomeScene",
          "AddWelcomeUI",
          "AddAd",
          "RemoveAd",
          "AddOrbinaWebView",
          "ShowClosingAdvertisement",
          "ShowRest",
          "ShowParentCenter",
          "GetDeviceModel",
          "GetAppAge",
          "ShowVerify",
          "GetBoxChannelData",
          "GetAppID",
          "LaunchApp",
          "GetLanguage",
          "ShowNativeAd",
          "CallStatic",
          "OpenProtocol",
          "SendMessage",
          "GetDebug",
          "IsInternationalApp",
          "GetAppConfig",
          "GetSharedPreferences",
          "SetSharedPreferences",
          "GetSDCardPath",
          "ShowToast",
          "GetSDCardAvailableSizeMB",
          "PlayVideoList",
          "UpdateBlackListWithMiniCaravan",
          "CheckDownloadMarket"}},
        {"Orbina.Modules.EventListener.CustomEventListener",
         "",
         {"AddEventListener", "RemoveEventListener", "HasEventListener", "DispatchEvent", "Clear"}},
        // The Lua host.
        {"Orbina.Framework.Lunexs.LunexManager",
         "CS.Orbina.Framework.Lunexs.LunexManager.Instance",
         {"IsInit", "Instance", "HasGameStart", "InitLuaEnv", "OnInit", "StartGame", "LoadScript",
          "SafeDoString", "ReloadScript", "Restart", "Dispose", "ClearGameObejctLuaData", "GetDebug",
          "GetHotFixPath", "NetStateListener"}},
    };
    return rows;
}

} // namespace LuaReachability
