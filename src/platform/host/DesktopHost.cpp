#include "platform/host/DesktopHost.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/engine/Application.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Player.h"
#include "platform/host/ServerRelay.h"
#include "platform/java/Bridge.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Json.h"
#include "platform/runtime/MainThread.h"

namespace Host {

namespace {

using Java::JavaException;
using Java::JavaType;
using Runtime::Boxed;

constexpr std::string_view kPrefix = "orbina://";

std::string ToJson(const Boxed& value) {
    return Runtime::Json::WriteBoxed(value);
}

// The entry `key` of an argument object (null when the arguments are no object or lack it).
Boxed Arg(const Boxed& args, std::string_view key) {
    if (const Runtime::BoxedDictionary* d = args.AsDictionary())
        if (const Boxed* v = d->Find(key))
            return *v;
    return Boxed();
}

std::string ArgText(const Boxed& args, std::string_view key) {
    Boxed v = Arg(args, key);
    return v.IsNull() ? std::string() : v.ToString();
}

const Boxed* Entry(const Boxed& dictionary, std::string_view key) {
    if (const Runtime::BoxedDictionary* d = dictionary.AsDictionary())
        return d->Find(key);
    return nullptr;
}

} // namespace

CommandUrl CommandUrl::Split(std::string_view url) {
    CommandUrl out;
    if (url.substr(0, kPrefix.size()) != kPrefix)
        return out;
    out.valid = true;
    std::string_view rest = url.substr(kPrefix.size());
    std::size_t q = rest.find('?');
    out.path = std::string(rest.substr(0, q));
    if (q != std::string_view::npos) {
        out.hasQuery = true;
        out.query = std::string(rest.substr(q + 1));
    }
    return out;
}

std::shared_ptr<DesktopHost> DesktopHost::Create(HostSettings settings) {
    std::shared_ptr<DesktopHost> host(new DesktopHost(std::move(settings)));
    std::weak_ptr<DesktopHost> weak = host;
    host->relay_ = std::make_unique<ServerRelay>(
        host->settings_.relayTimeoutSeconds, [weak](const std::string& key, const std::string& envelope) {
            auto self = weak.lock();
            if (!self)
                return;
            std::string reply = "{" + ToJson(Boxed(key)) + ":" + envelope + "}";
            self->Send(kCallbackObject, kServerCallback, reply);
        });
    return host;
}

std::shared_ptr<DesktopHost> DesktopHost::CreateFromFile(const std::filesystem::path& file) {
    return Create(HostSettings::Load(file));
}

DesktopHost::DesktopHost(HostSettings settings) : settings_(std::move(settings)) {
    LoadSharedPreferences();
    DefineHandlers();
}

DesktopHost::~DesktopHost() {
    relay_.reset();
    if (hookPlayer_ && Engine::Player::Current() == hookPlayer_)
        hookPlayer_->RemovePhaseHook(hookId_);
}

std::shared_ptr<Java::InProcessBackend> DesktopHost::MakeBackend() {
    auto backend = std::make_shared<Java::InProcessBackend>("desktop");
    DefinePlatformSystem(*backend);
    DefineEngineMessage(*backend);
    DefinePersistHelper(*backend);
    DefineMetaDataRoad(*backend);
    DefineMediaScanner(*backend);
    return backend;
}

void DesktopHost::Install() {
    Java::Bridge::SetBackend(MakeBackend());
    AttachToPlayer();
}

// ---- record and scripts --------------------------------------------------------------------

void DesktopHost::SetRecording(bool on) {
    std::lock_guard lock(mutex_);
    recording_ = on;
}
bool DesktopHost::IsRecording() const {
    std::lock_guard lock(mutex_);
    return recording_;
}

std::vector<HostCall> DesktopHost::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}
std::vector<HostCommand> DesktopHost::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}
std::vector<std::string> DesktopHost::Urls() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& c : commands_)
        out.push_back(c.url);
    return out;
}
std::vector<HostCallback> DesktopHost::Callbacks() const {
    std::lock_guard lock(mutex_);
    return callbacks_;
}
void DesktopHost::ClearRecord() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    commands_.clear();
    callbacks_.clear();
}

void DesktopHost::SetReply(const std::string& path, std::optional<std::string> reply) {
    std::lock_guard lock(mutex_);
    scriptedReplies_[path] = std::move(reply);
}
void DesktopHost::ClearReply(const std::string& path) {
    std::lock_guard lock(mutex_);
    scriptedReplies_.erase(path);
}
void DesktopHost::FailCall(const std::string& member, std::string message) {
    std::lock_guard lock(mutex_);
    failures_[member] =
        message.empty() ? "java.lang.RuntimeException: " + member + " failed" : std::move(message);
}
void DesktopHost::ClearFailure(const std::string& member) {
    std::lock_guard lock(mutex_);
    failures_.erase(member);
}

std::optional<std::string> DesktopHost::SharedPreference(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (const Boxed* v = sharedPreferences_.Find(key))
        return std::string(v->StringView());
    return std::nullopt;
}

Java::MemberTable::Body DesktopHost::Recorded(std::string className, std::string member,
                                              Java::MemberTable::Body body) {
    std::weak_ptr<DesktopHost> weak = weak_from_this();
    return [weak, className = std::move(className), member = std::move(member),
            body = std::move(body)](std::span<const Boxed> args) -> Boxed {
        auto self = weak.lock();
        if (!self)
            throw JavaException("java.lang.IllegalStateException: the desktop host has shut down");
        HostCall call{className, member, std::vector<Boxed>(args.begin(), args.end()), Boxed(), {}};
        std::string failure;
        {
            std::lock_guard lock(self->mutex_);
            if (auto it = self->failures_.find(member); it != self->failures_.end())
                failure = it->second;
        }
        try {
            if (!failure.empty())
                throw JavaException(failure);
            call.result = body(args);
        } catch (const std::exception& e) {
            call.error = e.what();
            std::lock_guard lock(self->mutex_);
            if (self->recording_)
                self->calls_.push_back(std::move(call));
            throw;
        }
        Boxed result = call.result;
        std::lock_guard lock(self->mutex_);
        if (self->recording_)
            self->calls_.push_back(std::move(call));
        return result;
    };
}

// ---- callbacks -----------------------------------------------------------------------------

void DesktopHost::Send(const std::string& objectName, const std::string& method,
                       std::optional<std::string> argument) {
    {
        std::lock_guard lock(mutex_);
        if (recording_)
            callbacks_.push_back({objectName, method, argument});
    }
    Java::Bridge::SendMessage(objectName, method, std::move(argument));
}

void DesktopHost::AttachToPlayer() {
    Engine::Player* player = Engine::Player::Current();
    if (!player || player == hookPlayer_ || !Runtime::MainThread::IsMainThread())
        return;
    std::weak_ptr<DesktopHost> weak = weak_from_this();
    hookId_ = player->AddPhaseHook(Engine::Phase::Input, [weak] {
        if (auto self = weak.lock())
            self->Tick();
    });
    hookPlayer_ = player;
}

void DesktopHost::ScheduleCallback(const std::string& method, std::optional<std::string> argument,
                                   int frames) {
    AttachToPlayer();
    if (frames <= 0 || !Engine::Player::Current()) {
        Send(kCallbackObject, method, std::move(argument));
        return;
    }
    std::lock_guard lock(mutex_);
    pending_.push_back({method, std::move(argument), frames});
}

std::size_t DesktopHost::PendingCallbacks() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void DesktopHost::Tick() {
    std::vector<Pending> due;
    {
        std::lock_guard lock(mutex_);
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (--it->frames <= 0) {
                due.push_back(std::move(*it));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& p : due)
        Send(kCallbackObject, p.method, std::move(p.argument));
}

// ---- shared preferences --------------------------------------------------------------------

void DesktopHost::LoadSharedPreferences() {
    for (const auto& [k, v] : *settings_.sharedPreferences.AsDictionary())
        sharedPreferences_.Set(k, v);
    const auto& file = settings_.sharedPreferencesFile;
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec))
        return;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Boxed stored;
    try {
        stored = Runtime::Json::ParseBoxed(text.str());
    } catch (const std::exception& e) {
        Engine::Debug::LogError("The host's shared preferences file \"" + file.string() +
                                "\" cannot be read: " + Runtime::ExceptionText(e));
        return;
    }
    if (!stored.IsDictionary()) {
        Engine::Debug::LogError("The host's shared preferences file \"" + file.string() +
                                "\" is not a JSON object.");
        return;
    }
    sharedPreferences_ = Runtime::BoxedDictionary();
    for (const auto& [k, v] : *stored.AsDictionary())
        sharedPreferences_.Set(k, v.IsString() ? v : Boxed(v.ToString()));
}

void DesktopHost::SaveSharedPreferences(const std::string& text) {
    const auto& file = settings_.sharedPreferencesFile;
    if (file.empty())
        return;
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    try {
        Runtime::WriteFileAtomically(file.string(), text);
    } catch (const Runtime::Exception& e) {
        Engine::Debug::LogError("The host's shared preferences cannot be saved: " + e.Message());
    }
}

// ---- commands ------------------------------------------------------------------------------

std::string DesktopHost::Envelope(const Reply& reply) const {
    Runtime::BoxedDictionary d;
    d.Set("status", Boxed(reply.status));
    d.Set("message", Boxed(reply.message));
    d.Set("data", Boxed(reply.data.value_or(std::string())));
    return ToJson(Boxed::NewDictionary(std::move(d)));
}

std::optional<std::string> DesktopHost::OpenProtocol(const std::string& url, const std::string& channel) {
    CommandUrl parts = CommandUrl::Split(url);
    HostCommand command{channel, url, parts.path, parts.query, std::nullopt};
    std::optional<std::string> reply;
    bool scripted = false;
    {
        std::lock_guard lock(mutex_);
        if (auto it = scriptedReplies_.find(parts.path); parts.valid && it != scriptedReplies_.end()) {
            reply = it->second;
            scripted = true;
        }
    }
    if (!scripted) {
        Reply r;
        if (!parts.valid) {
            r = {0, "not a host command: " + url, std::nullopt};
        } else {
            Boxed args;
            bool argsOk = true;
            if (parts.hasQuery) {
                try {
                    args = Runtime::Json::ParseBoxed(parts.query);
                } catch (const Runtime::FormatException& e) {
                    r = {0, "the arguments of " + parts.path + " are not JSON (" + e.Message() + ")",
                         std::nullopt};
                    argsOk = false;
                }
            }
            if (argsOk) {
                if (const Boxed* canned = Entry(settings_.replies, parts.path))
                    r = {1, "", ToJson(*canned)};
                else if (auto it = handlers_.find(parts.path); it != handlers_.end())
                    r = it->second(args);
                else
                    r = {0, "unknown command: " + parts.path, std::nullopt};
            }
        }
        reply = Envelope(r);
    }
    command.reply = reply;
    std::lock_guard lock(mutex_);
    if (recording_)
        commands_.push_back(std::move(command));
    return reply;
}

std::optional<std::string> DesktopHost::SendMessage(const std::string& key, const std::string& value) {
    if (key == "openProtocol")
        return OpenProtocol(value, "sendMessage");
    if (key == "gameStatus" && settings_.supportEngineProtocol) {
        // The host's answers to the game status under the engine protocol: load the game when the
        // engine has started, start it once it is loaded.
        const char* action = value == "0" ? "LoadGame" : value == "1" ? "StartGame" : nullptr;
        if (action)
            ScheduleCallback("V3D_NCI",
                             std::string(R"({"actionType":"CommonAction","action":")") + action + "\"}",
                             settings_.callbackDelayFrames);
    }
    return std::string();
}

DesktopHost::Reply DesktopHost::Relay(const std::string& method, const Boxed& args) {
    std::string url = ArgText(args, "url");
    const std::string& base = settings_.baseUrl;
    auto refused = [&](std::string why) {
        return Reply{0, "request refused: " + why, std::nullopt};
    };
    if (base.empty())
        return refused("no server is configured");
    bool under =
        url.compare(0, base.size(), base) == 0 && (url.size() == base.size() || base.back() == '/' ||
                                                   url[base.size()] == '/' || url[base.size()] == '?');
    if (!under)
        return refused("the URL is not on the configured server");
    if (ArgText(args, "callback_obj") != kCallbackObject ||
        ArgText(args, "callback_method") != kServerCallback)
        return refused("unknown callback");
    std::string key = ArgText(args, "callback_key");
    if (key.empty())
        return refused("no callback key");
    ServerRelay::Request request{method, url, {}, {}, key};
    Boxed headers = Arg(args, "headers");
    if (headers.IsString()) {
        Boxed parsed;
        try {
            parsed = Runtime::Json::ParseBoxed(headers.StringView());
        } catch (const Runtime::FormatException&) {
            return refused("the headers are not JSON");
        }
        if (const Runtime::BoxedDictionary* d = parsed.AsDictionary())
            for (const auto& [k, v] : *d)
                request.headers.emplace_back(k, v.ToString());
    }
    if (method == "post")
        request.body = ArgText(args, "post_params");
    relay_->Enqueue(std::move(request));
    return {1, "", std::nullopt};
}

void DesktopHost::DefineHandlers() {
    auto none = [](const Boxed&) {
        return Reply{};
    };
    auto data = [](Boxed value) {
        return [value](const Boxed&) {
            return Reply{1, "", ToJson(value)};
        };
    };
    auto textOrNothing = [](const std::string& text) {
        return [text](const Boxed&) {
            return text.empty() ? Reply{} : Reply{1, "", ToJson(Boxed(text))};
        };
    };
    const HostSettings& s = settings_;

    handlers_["base/getDebug"] = data(Boxed(s.debug));
    handlers_["base/getDebugIOS"] = data(Boxed(s.debug));
    handlers_["base/isInternationalApp"] = data(Boxed(false));
    handlers_["base/isMainlandChina"] = data(Boxed(true));
    handlers_["base/getAppConfig"] = [this](const Boxed&) {
        if (settings_.appConfig.IsNull())
            return Reply{1, "", std::nullopt};
        Runtime::BoxedDictionary config = *settings_.appConfig.AsDictionary();
        config.Set("supportEngineProtocol", Boxed(settings_.supportEngineProtocol ? 1 : 0));
        return Reply{1, "", ToJson(Boxed::NewDictionary(std::move(config)))};
    };
    handlers_["base/getSharedPreferences"] = [this](const Boxed& args) {
        std::optional<std::string> value = SharedPreference(ArgText(args, "key"));
        if (!value || value->empty())
            return Reply{};
        return Reply{1, "", ToJson(Boxed(*value))};
    };
    handlers_["base/setSharedPreferences"] = [this](const Boxed& args) {
        std::string key = ArgText(args, "key");
        if (key.empty())
            return Reply{0, "no key", std::nullopt};
        // Saves go one at a time in the order the values changed, so the file never ends up with an
        // older set than memory; the value lock is not held over the disk write.
        std::lock_guard saving(saveMutex_);
        std::string text;
        {
            std::lock_guard lock(mutex_);
            sharedPreferences_.Set(key, Boxed(ArgText(args, "value")));
            text = ToJson(Boxed::NewDictionary(sharedPreferences_));
        }
        SaveSharedPreferences(text);
        return Reply{};
    };
    handlers_["base/getSDCardPath"] = none;
    handlers_["base/getGamePatchPath"] = textOrNothing(s.hotFixPath);
    handlers_["base/getBaseUrl"] = textOrNothing(s.baseUrl);
    handlers_["base/getRequest"] = [this](const Boxed& args) {
        return Relay("get", args);
    };
    handlers_["base/postRequest"] = [this](const Boxed& args) {
        return Relay("post", args);
    };

    handlers_["util/getNetworkType"] = textOrNothing(s.networkType);
    handlers_["util/getSDAvailableSizeByte"] = data(Boxed(s.freeSpaceBytes));
    handlers_["util/supportBundle"] = data(Boxed(true));
    handlers_["util/getAge4Umeng"] = data(Boxed(s.childAge));
    handlers_["util/showToast"] = none;

    handlers_["ad/showInterstitial"] = none;
    handlers_["ad/isInterstitialLoad"] = none;
    handlers_["video/playSpecifiedMv"] = none;
    handlers_["business/showVerify"] = [this](const Boxed&) {
        ScheduleCallback("VERIFY_CALLBACK", settings_.verifyAnswer, settings_.verifyDelayFrames);
        return Reply{};
    };
    handlers_["business/updateBlackListWithMiniCaravan"] = none;

    auto installed = [this](const Boxed& args) {
        Runtime::BoxedDictionary answer;
        if (const Runtime::BoxedList* keys = Arg(args, "appKeys").AsList()) {
            for (const Boxed& key : *keys) {
                bool found = false;
                for (const Boxed& app : *settings_.installedApps.AsList())
                    found = found || app == key;
                answer.Set(key.ToString(), Boxed(found));
            }
        }
        return Reply{1, "", ToJson(Boxed::NewDictionary(std::move(answer)))};
    };
    handlers_["apk/checkDownloadMarket"] = data(Boxed(false));
    handlers_["apk/openMarketOrTip"] = none;
    handlers_["apk/openLink"] = none;
    handlers_["apk/installApkWithInfo"] = none;
    handlers_["apk/openOtherMarket"] = none;
    handlers_["apk/isAppInstalled"] = installed;
    handlers_["apk/existsApk"] = installed;

    handlers_["file/isExistInSDCard"] = data(Boxed(false));
    handlers_["file/getDownloadProcess"] = data(Boxed(0));
    handlers_["file/assetsPathFiles"] = data(Boxed::NewList());
    handlers_["game/openGame"] = none;

    for (const char* path :
         {"crashlens/setUserId", "crashlens/putUserData", "crashlens/printLog", "crashlens/reportException",
          "analysis/sendEventUMengWithAge", "analysis/torminRecordEvent", "analysis/torminStartTrackMap"})
        handlers_[path] = none;
}

// ---- the host's Java classes ---------------------------------------------------------------

void DesktopHost::DefinePlatformSystem(Java::InProcessBackend& backend) {
    auto& m = backend.DefineClass(kPlatformSystemClass).Members();
    auto add = [&](const std::string& name, std::vector<JavaType> params, JavaType result,
                   Java::MemberTable::Body body) {
        m.Method(name, std::move(params), result, Recorded(kPlatformSystemClass, name, std::move(body)));
    };
    auto nothing = [](std::span<const Boxed>) {
        return Boxed();
    };
    auto platformText = [this](const char* method, std::optional<std::string> fallback) {
        return [this, method, fallback](std::span<const Boxed>) {
            if (const Boxed* v = Entry(settings_.platform, method))
                return v->IsNull() ? Boxed() : Boxed(v->ToString());
            return fallback ? Boxed(*fallback) : Boxed();
        };
    };
    std::weak_ptr<DesktopHost> weak = weak_from_this();

    add("openProtocol", {JavaType::String}, JavaType::String, [this](std::span<const Boxed> a) {
        std::optional<std::string> reply = OpenProtocol(std::string(a[0].StringView()));
        return reply ? Boxed(*reply) : Boxed();
    });
    add("startSplash", {}, JavaType::Void, [this](std::span<const Boxed>) {
        ScheduleCallback("END_SPLASH", std::nullopt, settings_.callbackDelayFrames);
        return Boxed();
    });
    for (const char* name : {"intoGame", "initHomePage", "goBackToHomePage", "removeAd", "showExitGameDialog",
                             "showRest", "showParentCenter", "showNative"})
        add(name, {}, JavaType::Void, nothing);
    add("showToast", {JavaType::String}, JavaType::Void, nothing);
    add("addAd", {JavaType::Int}, JavaType::Void, nothing);
    add("openWebNavigator", {JavaType::String, JavaType::Int}, JavaType::Void, nothing);
    add("requestAdList", {JavaType::String}, JavaType::Void, nothing);
    add("showVerify", {JavaType::Int, JavaType::String}, JavaType::Void, nothing);
    add("launchApp", {JavaType::String, JavaType::Boolean}, JavaType::Void, nothing);
    add("getDeviceModel", {}, JavaType::String, platformText("getDeviceModel", "Desktop"));
    add("getAppID", {}, JavaType::String, platformText("getAppID", ""));
    add("getLanguage", {}, JavaType::String, platformText("getLanguage", "zh"));
    add("getBoxChannelData", {}, JavaType::String, platformText("getBoxChannelData", std::nullopt));
    add("getAppAge", {}, JavaType::String,
        [this](std::span<const Boxed>) { return Boxed(std::to_string(settings_.childAge)); });
    add("getAppConfig", {}, JavaType::String, [this](std::span<const Boxed>) {
        if (settings_.appConfig.IsNull())
            return Boxed();
        Runtime::BoxedDictionary config = *settings_.appConfig.AsDictionary();
        config.Set("supportEngineProtocol", Boxed(settings_.supportEngineProtocol ? 1 : 0));
        return Boxed(ToJson(Boxed::NewDictionary(std::move(config))));
    });
}

void DesktopHost::DefineEngineMessage(Java::InProcessBackend& backend) {
    backend.DefineClass(kEngineMessageClass)
        .Members()
        .Method("sendMessage", {JavaType::String, JavaType::String}, JavaType::String,
                Recorded(kEngineMessageClass, "sendMessage", [this](std::span<const Boxed> a) {
                    std::optional<std::string> reply =
                        SendMessage(std::string(a[0].StringView()), std::string(a[1].StringView()));
                    return reply ? Boxed(*reply) : Boxed();
                }));
}

void DesktopHost::DefinePersistHelper(Java::InProcessBackend& backend) {
    auto& m = backend.DefineClass(kGamePersistHelperClass).Members();
    // The stored value when it has the asked type, else the caller's default.
    auto read = [this](JavaType type) {
        return [this, type](std::span<const Boxed> a) {
            const Boxed* v = Entry(settings_.persist, a[0].StringView());
            if (!v)
                return a[1];
            switch (type) {
            case JavaType::Boolean:
                return v->Kind() == Runtime::BoxedKind::Bool ? *v : a[1];
            case JavaType::Int:
                return v->IsIntegral() && v->ToInt64() >= INT32_MIN && v->ToInt64() <= INT32_MAX
                           ? Boxed(v->ToInt32())
                           : a[1];
            case JavaType::Float:
                return v->IsNumber() ? Boxed(static_cast<float>(v->ToDouble())) : a[1];
            case JavaType::Double:
                return v->IsNumber() ? Boxed(v->ToDouble()) : a[1];
            default:
                return v->IsString() ? *v : a[1];
            }
        };
    };
    const std::pair<const char*, JavaType> methods[] = {{"getBoolForKey", JavaType::Boolean},
                                                        {"getIntegerForKey", JavaType::Int},
                                                        {"getFloatForKey", JavaType::Float},
                                                        {"getDoubleForKey", JavaType::Double},
                                                        {"getStringForKey", JavaType::String}};
    for (const auto& [name, type] : methods)
        m.Method(name, {JavaType::String, type}, type, Recorded(kGamePersistHelperClass, name, read(type)));
}

void DesktopHost::DefineMetaDataRoad(Java::InProcessBackend& backend) {
    constexpr const char* kBundle = "android.os.Bundle";
    constexpr const char* kAppInfo = "android.content.pm.ApplicationInfo";
    constexpr const char* kActivity = "android.app.Activity";

    std::shared_ptr<Java::InProcessObject> bundle;
    if (settings_.metaData.IsDictionary()) {
        bundle = std::make_shared<Java::InProcessObject>(kBundle);
        // Bundle getters: the stored value when it has the asked type, else the default.
        auto get = [this](JavaType type) {
            return [this, type](std::span<const Boxed> a) {
                const Boxed* v = Entry(settings_.metaData, a[0].StringView());
                if (!v)
                    return a[1];
                if (type == JavaType::Boolean)
                    return v->Kind() == Runtime::BoxedKind::Bool ? *v : a[1];
                if (type == JavaType::Int)
                    return v->IsIntegral() && v->ToInt64() >= INT32_MIN && v->ToInt64() <= INT32_MAX
                               ? Boxed(v->ToInt32())
                               : a[1];
                if (type == JavaType::Float)
                    return v->IsNumber() ? Boxed(static_cast<float>(v->ToDouble())) : a[1];
                return v->IsString() ? *v : a[1];
            };
        };
        const std::pair<const char*, JavaType> getters[] = {{"getBoolean", JavaType::Boolean},
                                                            {"getInt", JavaType::Int},
                                                            {"getFloat", JavaType::Float},
                                                            {"getString", JavaType::String}};
        for (const auto& [name, type] : getters)
            bundle->Members().Method(name, {JavaType::String, type}, type,
                                     Recorded(kBundle, name, get(type)));
    }

    auto appInfo = std::make_shared<Java::InProcessObject>(kAppInfo);
    appInfo->Members().Field("metaData", JavaType::Object,
                             [bundle] { return Java::InProcessObject::Box(bundle); });
    // Without GET_META_DATA in the flags the application info carries no meta-data, as on Android.
    auto appInfoBare = std::make_shared<Java::InProcessObject>(kAppInfo);
    appInfoBare->Members().Field("metaData", JavaType::Object, [] { return Boxed(); });

    auto packageManager = std::make_shared<Java::InProcessObject>(kPackageManagerClass);
    packageManager->Members().Method(
        "getApplicationInfo", {JavaType::String, JavaType::Int}, JavaType::Object,
        Recorded(
            kPackageManagerClass, "getApplicationInfo", [appInfo, appInfoBare](std::span<const Boxed> a) {
                std::string name(a[0].StringView());
                if (a[0].IsNull() || name != Engine::Application::Identifier())
                    throw JavaException("android.content.pm.PackageManager$NameNotFoundException: " + name);
                return Java::InProcessObject::Box((a[1].ToInt32() & kGetMetaData) ? appInfo : appInfoBare);
            }));

    auto activity = std::make_shared<Java::InProcessObject>(kActivity);
    activity->Members().Method(
        "getPackageManager", {}, JavaType::Object,
        Recorded(kActivity, "getPackageManager", [packageManager](std::span<const Boxed>) {
            return Java::InProcessObject::Box(packageManager);
        }));

    backend.DefineClass(kPackageManagerClass).Members().Field("GET_META_DATA", JavaType::Int, [] {
        return Boxed(kGetMetaData);
    });
    backend.DefineClass(Java::Bridge::kPlayerClassName)
        .Members()
        .Field("currentActivity", JavaType::Object,
               [activity] { return Java::InProcessObject::Box(activity); });
}

void DesktopHost::DefineMediaScanner(Java::InProcessBackend& backend) {
    auto& m = backend.DefineClass(kMediaScannerClass).Members();
    m.Constructor({JavaType::Object, JavaType::Object},
                  Recorded(kMediaScannerClass, "<init>", [](std::span<const Boxed>) {
                      return Java::InProcessObject::Box(
                          std::make_shared<Java::InProcessObject>(kMediaScannerClass));
                  }));
    // The desktop has no picture library: the scan is only recorded.
    m.Method("scanFile", {JavaType::Object, JavaType::StringArray, JavaType::StringArray, JavaType::Object},
             JavaType::Void, Recorded(kMediaScannerClass, "scanFile", [](std::span<const Boxed> a) {
                 if (a[0].IsNull() || a[1].IsNull())
                     throw JavaException(
                         "java.lang.NullPointerException: scanFile needs a context and paths");
                 return Boxed();
             }));
}

} // namespace Host
