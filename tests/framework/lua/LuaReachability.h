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
        {"Orbina.Modules.Native.ADLayout",
         "",
         {"NONE", "TOP_LEFT", "TOP_CENTER", "TOP_RIGHT", "BOTTOM_LEFT", "BOTTOM_CENTER", "BOTTOM_RIGHT"}},
        {"Orbina.Modules.Native.VerifyType",
         "",
         {"ParentVerify", "ParentCenterVerify", "WifiVerify", "KidVerify", "WelcomeRe", "WifiVerifyNoSound"}},
        {"Orbina.Modules.EventListener.CustomEventListener",
         "",
         {"AddEventListener", "RemoveEventListener", "HasEventListener", "DispatchEvent", "Clear"}},
        {"Orbina.Modules.Data.GamePersistHelper",
         "",
         {"CallStatic", "CallStaticForBool", "CallStaticForInt", "CallStaticForFloat", "CallStaticForDouble",
          "CallStaticForString"}},
        // The Lua host and the machine it runs.
        {"Orbina.Framework.Lunexs.LunexManager",
         "CS.Orbina.Framework.Lunexs.LunexManager.Instance",
         {"IsInit",       "Instance",      "HasGameStart",     "LuaEnvInstance", "Init",
          "InitLuaEnv",   "OnInit",        "StartGame",        "LoadScript",     "SafeDoString",
          "ReloadScript", "Restart",       "DisposeAsync",     "Dispose",        "ClearGameObejctLuaData",
          "GetDebug",     "GetHotFixPath", "NetStateListener", "ReCacheLua",     "CacheLua",
          "CacheLuas"}},
        {"Lua.LuaEnv",
         "CS.Orbina.Framework.Lunexs.LunexManager.Instance.LuaEnvInstance",
         {"Global", "NewTable", "Tick", "FullGc", "Dispose"}},
        // The asynchronous loader manager and the loads it hands out.
        {"Orbina.Modules.Addressable.AsyncLoader.AysncLoaderManger",
         "CS.Orbina.Modules.Addressable.AsyncLoader.AysncLoaderManger.Instance",
         {"Instance",
          "MAX_ASSETBUNDLE_CREATE_NUM",
          "Init",
          "Initialize",
          "Dispose",
          "Update",
          "IsProsessRunning",
          "LoadAssetAsync",
          "LoadAssetsAsync",
          "DownloadWebResourceAsync",
          "LoadLuaAsync",
          "GetLuaCache",
          "AddLuaCache",
          "IsAssetLoaded",
          "ReleaseLuas",
          "ClearCahingPre",
          "ClearAssetsCacheExcludeLua",
          "AddIgnoreModules",
          "SetIgnoreModules",
          "ReleaseAsset",
          "ClearAssetsCache",
          "Cleanup"}},
        {"Orbina.Modules.Addressable.AsyncLoader.AddressablesAsyncLoader",
         "CS.Orbina.Modules.Addressable.AsyncLoader.AysncLoaderManger.Instance:LoadAssetAsync('Assets/"
         "None.txt', "
         "CS.Vireo.TextAsset)",
         {"asset", "isOver", "Sequence", "AssetType", "AddressPath", "Init", "MoveNext", "Reset", "Update",
          "IsDone", "Progress", "Dispose", "isDone", "progress"}},
        {"Orbina.Modules.Addressable.AsyncLoader.LuaAsyncLoader",
         "CS.Orbina.Modules.Addressable.AsyncLoader.AysncLoaderManger.Instance:LoadLuaAsync({})",
         {"asset", "isOver", "luaAssets", "Init", "Update", "IsDone", "Progress", "Dispose", "isDone",
          "progress"}},
        {"Orbina.Modules.Addressable.AsyncLoader.ResourceWebRequester",
         "CS.Orbina.Modules.Addressable.AsyncLoader.AysncLoaderManger.Instance:DownloadWebResourceAsync("
         "'http://127.0.0.1:9/none')",
         {"isOver", "Sequence", "Start", "bytes", "text", "error", "noCache", "assetbundleName", "url",
          "Update", "IsDone", "Progress", "Dispose", "isDone", "progress"}},
        // The addressable asset table and its load types.
        {"Orbina.Modules.Addressable.LoadType", "", {"Follow", "Manual", "Global"}},
        {"Orbina.Modules.Addressable.AddressablesManager",
         "",
         {"Initialize", "ClearUp", "LoadAssetAsync", "LoadAsset", "GetSprite", "LoadAssetsAsync",
          "LoadAssets", "LoadSceneAsync", "AddAsset", "UnLoadAsset", "UnLoadAssets",
          "UnloadFollowSceneAssets", "UnloadManualAssets", "UnloadAssets", "UnloadAllAsset",
          "GetAllAsyncOperationHandles", "ReleaseAsyncOperationHandles"}},
        {"Orbina.Modules.Addressable.AssetBundleUtility", "", {"FormatKey"}},
        {"Vireo.ResourceManagement.AsyncOperations.AsyncOperationHandle",
         "CS.Orbina.Modules.Addressable.AddressablesManager.LoadAssetAsync('Assets/None.txt', "
         "CS.Vireo.TextAsset)",
         {"IsValid", "Status", "IsDone", "PercentComplete", "DebugName", "Result", "WaitForCompletion"}},
        {"Vireo.ResourceManagement.AsyncOperations.AsyncOperationStatus",
         "",
         {"None", "Succeeded", "Failed"}},
        {"Vireo.AddressableAssets.MergeMode", "", {"None", "UseFirst", "Union", "Intersection"}},
        // Every object answers the access operations by name (any bound object serves).
        {"Orbina.Modules.Addressable.AsyncLoader.LuaAsyncLoader",
         "CS.Orbina.Modules.Addressable.AsyncLoader.AysncLoaderManger.Instance:LoadLuaAsync({})",
         {"GetFieldValue", "SetFieldValue", "GetPropertyValue", "SetPropertyValue", "Invoke", "GetMethod"}},
        // The engine objects the loads above hand to scripts.
        {"Vireo.Object", "", {}},
        {"Vireo.TextAsset", "", {}},
        {"Vireo.Sprite", "", {}},
        {"Vireo.Texture2D", "", {}},
        {"Vireo.GameObject", "", {}},
        {"Vireo.AudioClip", "", {}},
        {"Vireo.Video.VideoClip", "", {}},
    };
    return rows;
}

} // namespace LuaReachability
