#pragma once
// One loaded sub-app (a module) and the records its loader reads from the module folder: the
// launch args, the entries of "entries.json" and the version info.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/OBJsonObject.h"
#include "platform/runtime/BoxedDictionary.h"
#include "platform/runtime/Task.h"
#include "platform/runtime/TypeRegistry.h"
#include "subapps/core/SubAppVersionInfo.h"

namespace Orbina::SubAppSys {

enum class StateValue : std::int32_t { Loaded = 0, Starting = 1, Running = 2, Unloaded = 3 };
ORBINA_TYPE(StateValue, "Orbina.SubAppSys.StateValue", "orbina_subapps_core") {
    ORBINA_ENUM_VALUE(Loaded);
    ORBINA_ENUM_VALUE(Starting);
    ORBINA_ENUM_VALUE(Running);
    ORBINA_ENUM_VALUE(Unloaded);
}

enum class SubAppLaunchMode : std::int32_t { Single = 0, Multiple = 1 };
ORBINA_TYPE(SubAppLaunchMode, "Orbina.SubAppSys.SubAppLaunchMode", "orbina_subapps_core") {
    ORBINA_ENUM_VALUE(Single);
    ORBINA_ENUM_VALUE(Multiple);
}

// One element of "entries.json".
class SubAppEntryData {
public:
    std::optional<std::string> label;
    std::optional<std::string> resKey;
    std::optional<OBJsonObject> options;
};
ORBINA_TYPE(SubAppEntryData, "Orbina.SubAppSys.SubAppEntryData", "orbina_subapps_core") {
    ORBINA_FIELD(label);
    ORBINA_FIELD(resKey);
    ORBINA_FIELD(options);
}

class SubAppLaunchArgs {
public:
    using EntryList = std::vector<std::shared_ptr<SubAppEntryData>>;
    using OptionMap = Runtime::OrderedDictionary<std::string, OBJsonObject>;

    const std::optional<std::string>& EntryResKey() const { return entryResKey_; }
    void SetEntryResKey(std::optional<std::string> v) { entryResKey_ = std::move(v); }
    bool NoSceneSwitching() const { return noSceneSwitching_; }
    void SetNoSceneSwitching(bool v) { noSceneSwitching_ = v; }
    const std::optional<std::string>& ResourceRoot() const { return resourceRoot_; }
    void SetResourceRoot(std::optional<std::string> v) { resourceRoot_ = std::move(v); }
    // Null in development runs without "entries.json".
    const std::shared_ptr<EntryList>& Entries() const { return entries_; }
    void SetEntries(std::shared_ptr<EntryList> v) { entries_ = std::move(v); }
    const OptionMap& Options() const { return options_; }
    void SetOptions(OptionMap v) { options_ = std::move(v); }

private:
    std::optional<std::string> entryResKey_;
    bool noSceneSwitching_ = false;
    std::optional<std::string> resourceRoot_;
    std::shared_ptr<EntryList> entries_;
    OptionMap options_;
};
ORBINA_TYPE(SubAppLaunchArgs, "Orbina.SubAppSys.SubAppLaunchArgs", "orbina_subapps_core") {
    ORBINA_PROPERTY(EntryResKey);
    ORBINA_PROPERTY(NoSceneSwitching);
    ORBINA_PROPERTY(ResourceRoot);
    ORBINA_PROPERTY(Entries);
    ORBINA_PROPERTY(Options);
}

class SubApp : public std::enable_shared_from_this<SubApp> {
public:
    enum class StartingStage : std::int32_t { AfterAppDomainLoaded = 0, AfterTargetSceneLoaded = 1 };
    using SyncHandler = std::function<void(const std::shared_ptr<SubApp>&)>;
    using AsyncHandler = std::function<Runtime::Task<>(const std::shared_ptr<SubApp>&)>;
    // A stored handler: exactly one of the two forms is set.
    struct StageHandler {
        SyncHandler action;
        AsyncHandler asyncFunc;
    };

    // ArgumentNullException naming "id" for an empty id, "launchArgs" for null launch args.
    SubApp(const std::string& id, SubAppLaunchMode launchMode, std::shared_ptr<SubAppLaunchArgs> launchArgs,
           std::shared_ptr<SubAppVersionInfo> versionInfo);

    const std::string& Id() const { return id_; }
    StateValue State() const { return state_; }
    SubAppLaunchMode LaunchMode() const { return launchMode_; }
    const std::shared_ptr<SubAppLaunchArgs>& LaunchArgs() const { return launchArgs_; }
    const std::shared_ptr<SubAppVersionInfo>& VersionInfo() const { return versionInfo_; }
    bool IsRunning() const { return state_ == StateValue::Starting || state_ == StateValue::Running; }

    // The entry chosen at start-up (null before).
    std::shared_ptr<SubAppEntryData> entry;

    // Moves Loaded to Starting once, chooses the entry and awaits the installed preloader.
    Runtime::Task<> StartupAsync();
    // Unloads through the registry (which also drops it from the loaded list).
    Runtime::Task<> UnloadAsync();
    // Awaits the installed preloader's UnloadAll for this sub-app.
    Runtime::Task<> UnloadAsyncInternal();

    // Stored per stage; nothing runs them yet.
    void AddStartingHandler(StartingStage stage, SyncHandler action);
    void AddStartingHandler(StartingStage stage, AsyncHandler asyncFunc);
    const std::map<StartingStage, std::vector<StageHandler>>& StageHandlers() const { return _stageHandlers; }

private:
    std::shared_ptr<SubAppEntryData> GetEntry(const std::optional<std::string>& resKey) const;
    Runtime::Task<> StartupBeforeSceneLoads();

    std::string id_;
    StateValue state_ = StateValue::Loaded;
    SubAppLaunchMode launchMode_;
    std::shared_ptr<SubAppLaunchArgs> launchArgs_;
    std::shared_ptr<SubAppVersionInfo> versionInfo_;
    std::map<StartingStage, std::vector<StageHandler>> _stageHandlers;
    ORBINA_TYPE_FRIEND(SubApp);
};

ORBINA_TYPE(SubApp::StartingStage, "Orbina.SubAppSys.SubApp+StartingStage", "orbina_subapps_core") {
    ORBINA_ENUM_VALUE(AfterAppDomainLoaded);
    ORBINA_ENUM_VALUE(AfterTargetSceneLoaded);
}
ORBINA_TYPE(SubApp, "Orbina.SubAppSys.SubApp", "orbina_subapps_core") {
    ORBINA_GETTER(Id);
    ORBINA_GETTER(State);
    ORBINA_GETTER(LaunchMode);
    ORBINA_GETTER(LaunchArgs);
    ORBINA_GETTER(VersionInfo);
    ORBINA_FIELD(entry);
    ORBINA_GETTER(IsRunning);
}

} // namespace Orbina::SubAppSys
