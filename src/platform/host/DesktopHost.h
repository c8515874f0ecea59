#pragma once
// Host::DesktopHost: the Android host's side of the bridge for runs without Android. It registers
// C++ classes under the host's Java class names on an in-process bridge backend:
//   - "com.orbina.obmodule.system.jni.PlatformSystem": openProtocol and the single host methods;
//   - "com.velmor.orbina.engine.EngineMessageManager": sendMessage(key, value);
//   - "com.velmor.orbina.vireo.GamePersistHelper": the typed reads of persisted values;
//   - the manifest meta-data road: the engine player class's "currentActivity", its package
//     manager ("android.content.pm.PackageManager", with GET_META_DATA), the application info and
//     its "metaData" bundle;
//   - "android.media.MediaScannerConnection": its constructor and scanFile, recorded only.
// It answers host commands ("orbina://area/command?{json}", split at the first "?") with the reply
// envelope {"status", "message", "data"} from its settings, records every call in order when
// recording is on (tests turn it on; a hub run keeps no record), can be scripted to answer a
// command with a given reply or to fail a call, delivers its callbacks
// (END_SPLASH, VERIFY_CALLBACK, V3D_NCI, SERVER_DATA_EXCHANGE_CALLBACK, ...) to the scene object
// "NativePluginEventHandler" on the main thread after a number of frames, and relays the maker's
// server requests over HTTP (ServerRelay.h).
//
// Threads: the Java-side entry points run on the calling (main) thread; the relay answers from
// its own thread. The record, the scripts and the pending callbacks are locked.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/HostSettings.h"
#include "platform/java/InProcessBackend.h"

namespace Engine {
class Player;
}

namespace Host {

class ServerRelay;

// One call of a host method, as the bridge made it.
struct HostCall {
    std::string className;
    std::string member;
    std::vector<Runtime::Boxed> args;
    Runtime::Boxed result;
    // The failure raised to the caller (empty when the call succeeded).
    std::string error;
};

// One host command and the reply text the host gave (null when it gave none).
struct HostCommand {
    std::string channel; // "openProtocol" (platform class) or "sendMessage" (engine message class)
    std::string url;
    std::string path;
    std::string query; // the text after the first "?", empty when there is none
    std::optional<std::string> reply;
};

// One callback the host sent to the engine.
struct HostCallback {
    std::string objectName;
    std::string method;
    std::optional<std::string> argument;
};

// A command URL taken apart: valid when it begins with "orbina://".
struct CommandUrl {
    bool valid = false;
    std::string path;
    std::string query;
    bool hasQuery = false;
    static CommandUrl Split(std::string_view url);
};

class DesktopHost : public std::enable_shared_from_this<DesktopHost> {
public:
    static constexpr const char* kPlatformSystemClass = "com.orbina.obmodule.system.jni.PlatformSystem";
    static constexpr const char* kEngineMessageClass = "com.velmor.orbina.engine.EngineMessageManager";
    static constexpr const char* kGamePersistHelperClass = "com.velmor.orbina.vireo.GamePersistHelper";
    static constexpr const char* kPackageManagerClass = "android.content.pm.PackageManager";
    static constexpr const char* kMediaScannerClass = "android.media.MediaScannerConnection";
    static constexpr const char* kCallbackObject = "NativePluginEventHandler";
    static constexpr const char* kServerCallback = "SERVER_DATA_EXCHANGE_CALLBACK";
    static constexpr int kGetMetaData = 128;

    static std::shared_ptr<DesktopHost> Create(HostSettings settings = {});
    // Create(HostSettings::Load(file)).
    static std::shared_ptr<DesktopHost> CreateFromFile(const std::filesystem::path& file);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // A new in-process backend holding the host's classes.
    std::shared_ptr<Java::InProcessBackend> MakeBackend();
    // Installs MakeBackend() into Java::Bridge (class handles made before keep what they bound; the
    // host classes kept for the process bind again) and hooks the callbacks onto the current
    // player's frames.
    void Install();

    const HostSettings& Settings() const { return settings_; }

    // Recording of calls, commands and callbacks: off at start, so a long run keeps nothing.
    void SetRecording(bool on);
    bool IsRecording() const;

    // The record, in call order, of what happened while recording was on.
    std::vector<HostCall> Calls() const;
    std::vector<HostCommand> Commands() const;
    // The URLs of Commands().
    std::vector<std::string> Urls() const;
    std::vector<HostCallback> Callbacks() const;
    void ClearRecord();

    // Answers the command of that path ("base/getDebug") with `reply` as the whole reply text, or
    // with no reply (null) when it is nullopt, until ClearReply.
    void SetReply(const std::string& path, std::optional<std::string> reply);
    void ClearReply(const std::string& path);
    // Makes every call of that host method name ("openProtocol", "getAppAge", "getInt", ...) raise
    // a JavaException with `message`, until ClearFailure.
    void FailCall(const std::string& member, std::string message = {});
    void ClearFailure(const std::string& member);

    // Sends `method` (with `argument`) to "NativePluginEventHandler" after `frames` frames: counted
    // at the start of each frame, delivered at the end of the frame in which the count runs out
    // (frames 0: at the end of the current frame). Without a player it is sent at once.
    void ScheduleCallback(const std::string& method, std::optional<std::string> argument, int frames);
    // Callbacks scheduled but not sent yet.
    std::size_t PendingCallbacks() const;

    // The host's shared preferences as stored now.
    std::optional<std::string> SharedPreference(const std::string& key) const;

    // The command handling itself: the reply text for a command URL (null for no reply). Recorded.
    std::optional<std::string> OpenProtocol(const std::string& url,
                                            const std::string& channel = "openProtocol");
    // The engine message channel. Recorded as a call by the bridge, the command under it too.
    std::optional<std::string> SendMessage(const std::string& key, const std::string& value);

private:
    explicit DesktopHost(HostSettings settings);

    struct Reply {
        int status = 1;
        std::string message;
        std::optional<std::string> data; // the data text; none gives ""
    };
    using Handler = std::function<Reply(const Runtime::Boxed& args)>;
    struct Pending {
        std::string method;
        std::optional<std::string> argument;
        int frames;
    };

    void DefineHandlers();
    void DefinePlatformSystem(Java::InProcessBackend& backend);
    void DefineEngineMessage(Java::InProcessBackend& backend);
    void DefinePersistHelper(Java::InProcessBackend& backend);
    void DefineMetaDataRoad(Java::InProcessBackend& backend);
    void DefineMediaScanner(Java::InProcessBackend& backend);
    // A body that checks the scripted failures and records the call around `body`.
    Java::MemberTable::Body Recorded(std::string className, std::string member, Java::MemberTable::Body body);
    std::string Envelope(const Reply& reply) const;
    Reply Relay(const std::string& method, const Runtime::Boxed& args);
    void Tick();
    void AttachToPlayer();
    void Send(const std::string& objectName, const std::string& method, std::optional<std::string> argument);
    void LoadSharedPreferences();
    void SaveSharedPreferences(const std::string& text);

    HostSettings settings_;
    std::map<std::string, Handler, std::less<>> handlers_;

    std::mutex saveMutex_; // taken before mutex_, around a change of the shared preferences and its save
    mutable std::mutex mutex_;
    bool recording_ = false;
    std::vector<HostCall> calls_;
    std::vector<HostCommand> commands_;
    std::vector<HostCallback> callbacks_;
    std::map<std::string, std::optional<std::string>, std::less<>> scriptedReplies_;
    std::map<std::string, std::string, std::less<>> failures_;
    std::vector<Pending> pending_;
    Runtime::BoxedDictionary sharedPreferences_;

    Engine::Player* hookPlayer_ = nullptr;
    int hookId_ = 0;
    std::unique_ptr<ServerRelay> relay_;
};

} // namespace Host
