/*
 * Routes the fixture's record and script helpers to one of two hosts: the desktop host object, or
 * the process-wide record of the Java host. The start methods choose the host by setting either
 * host or onJavaHost, and the helpers branch on that flag, so a start method has to run before
 * them. TearDown undoes what a case left in process-wide state and finishes by taking the bridge's
 * backend away, which lets the next case start hostless.
 */
#include "HostBridgeTestSupport.h"

#include "foundation/json/OBJson.h"
#include "hostbridge/HostBridgeHooks.h"
#include "hostbridge/events/CustomEventListener.h"
#include "hostbridge/events/NativePluginEventHandler.h"
#include "hostbridge/native/NativeAndroid.h"
#include "platform/crash/CrashlensReset.h"
#include "platform/host/HostCallText.h"
#include "platform/java/JniTestSupport.h"
#include "platform/java/jni/JniBackend.h"

namespace HostBridgeTests {

// The data goes in as a JSON string even when its text is itself JSON: Envelope(1, "0.25") carries
// the string "0.25", not a number, so the reader under test has to parse it.
std::string HostBridgeTest::Envelope(int status, const std::string& data) {
    Runtime::BoxedDictionary map;
    map.Set("status", Runtime::Boxed(status));
    map.Set("message", Runtime::Boxed(""));
    map.Set("data", Runtime::Boxed(data));
    return Orbina::OBJson::Serialize(Runtime::Boxed::NewDictionary(std::move(map)));
}

void HostBridgeTest::StartJavaHost(const char* settings) {
    Java::Bridge::SetBackend(JavaTests::TestJvm());
    JavaTests::JavaHostRecord::Start();
    // Set before Install, so that TearDown still resets the record if the installation throws.
    onJavaHost = true;
    javaHost = Host::JavaHost::Install(settings);
}

void HostBridgeTest::StartJavaHostWithout(std::set<std::string, std::less<>> hidden, const char* settings) {
    StartJavaHost(settings);
    // The host is installed over the whole VM first; the filter then takes the backend's place,
    // and a hidden name looked up through it gives a null class.
    Java::Bridge::SetBackend(std::make_shared<HidingBackend>(JavaTests::TestJvm(), std::move(hidden)));
}

// On the desktop side nothing is set up at all: host stays null, so Urls, Calls and the script
// helpers must not be used after this in a "Desktop" case.
void BothHostsTest::StartNoHost() {
    if (!IsJni())
        return;
    Java::Bridge::SetBackend(JavaTests::TestJvm());
    JavaTests::JavaHostRecord::Start();
    onJavaHost = true;
    // No JavaHost is installed, but the VM still has its host classes, so they are hidden by name.
    // A host class added to the VM must be listed here too, or hostless cases would find it.
    Java::Bridge::SetBackend(std::make_shared<HidingBackend>(
        JavaTests::TestJvm(),
        std::set<std::string, std::less<>>{
            Host::DesktopHost::kPlatformSystemClass, Host::DesktopHost::kEngineMessageClass,
            Host::DesktopHost::kGamePersistHelperClass, Host::DesktopHost::kPackageManagerClass,
            Host::DesktopHost::kMediaScannerClass, Java::Bridge::kPlayerClassName}));
}

void HostBridgeTest::TearDown() {
    // What the process keeps between cases: the bus and the hooks (whose handlers record into the
    // test that added them), the splash and protocol switches, the crash agent, the analytics
    // switches and the host's answer callbacks (which record into the case too). A verification
    // callback was stored over a host's platform class, which is still installed here.
    using Orbina::Modules::Native::NativeAndroid;
    // The empty callback replaces the stored one only while the platform class can be found, so
    // this must come before the backend is removed below.
    if (NativeAndroid::VERIFY_CALLBACK())
        NativeAndroid::ShowVerify("{}", {});
    if (NativeAndroid::PLAY_MOVIE_CALLBACK())
        NativeAndroid::PlayVideoList("{}", {});
    using Orbina::Framework::Utilities::DataStatisticsUtilities;
    // analytics_ took its values when the fixture was constructed, before the test body could
    // change the switches.
    DataStatisticsUtilities::ENABLED_DS_UMENG = analytics_.umeng;
    DataStatisticsUtilities::ENABLED_EI_EXPERIENCE = analytics_.experience;
    DataStatisticsUtilities::ENABLE_ADB_LOG = analytics_.adbLog;
    DataStatisticsUtilities::MAX_EXPERICE_TIP_COUNT = analytics_.maxTips;
    DataStatisticsUtilities::ExpericeTip = analytics_.tip;
    Orbina::Modules::EventListener::CustomEventListener::Clear(true);
    Orbina::HostBridge::HostBridgeHooks::Reset();
    NativePluginEventHandler::isRemoveSplash = false;
    Orbina::Modules::Native::NativeAndroid::SetSupportEngineProtocol(false);
    CrashTests::ResetCrashlensAgent();
    // The Java host ends while its backend is still set, and the record is reset after it, so
    // anything recorded during its destruction goes too.
    javaHost.reset();
    if (onJavaHost)
        JavaTests::JavaHostRecord::Reset();
    Java::Bridge::SetBackend(nullptr);
}

std::vector<std::string> HostBridgeTest::Urls() const {
    return onJavaHost ? JavaTests::JavaHostRecord::Urls() : host->Urls();
}

std::string HostBridgeTest::LastQuery() const {
    const std::string url = LastUrl();
    // Splits at the first "?" only, so a later one stays in the query: a URL ending in
    // getSharedPreferences?{"key":"k"} gives {"key":"k"}.
    const std::size_t q = url.find('?');
    return q == std::string::npos ? std::string() : url.substr(q + 1);
}

std::vector<std::string> HostBridgeTest::Channels() const {
    std::vector<std::string> out;
    if (onJavaHost) {
        const std::vector<std::string> channels = JavaTests::JavaHostRecord::Channels();
        const std::vector<std::string> urls = JavaTests::JavaHostRecord::Urls();
        // The Java record keeps channels and URLs in two lists matched by index; the loop stops at
        // the shorter one.
        for (std::size_t i = 0; i < urls.size() && i < channels.size(); ++i)
            out.push_back(channels[i] + " " + urls[i]);
        return out;
    }
    for (const Host::HostCommand& c : host->Commands())
        out.push_back(c.channel + " " + c.url);
    return out;
}

std::vector<std::string> HostBridgeTest::Calls() const {
    if (onJavaHost)
        return JavaTests::JavaHostRecord::Calls();
    std::vector<std::string> out;
    // Desktop calls are turned into text here so that one expected string serves both hosts.
    for (const Host::HostCall& call : host->Calls())
        out.push_back(HostTests::CallText(call));
    return out;
}

void HostBridgeTest::ClearRecord() {
    if (onJavaHost)
        JavaTests::JavaHostRecord::Clear();
    else
        host->ClearRecord();
}

void HostBridgeTest::SetReply(const std::string& path, std::optional<std::string> reply) {
    if (onJavaHost)
        JavaTests::JavaHostRecord::SetReply(path, reply);
    else
        host->SetReply(path, std::move(reply));
}

void HostBridgeTest::FailCall(const std::string& member) {
    if (onJavaHost)
        JavaTests::JavaHostRecord::FailCall(member);
    else
        host->FailCall(member);
}

void HostBridgeTest::ScheduleCallback(const std::string& method, const std::optional<std::string>& argument,
                                      int frames) {
    if (onJavaHost)
        JavaTests::JavaHostRecord::ScheduleCallback(method, argument, frames);
    else
        host->ScheduleCallback(method, argument, frames);
}

std::optional<std::string> HostBridgeTest::SharedPreference(const std::string& key) const {
    return onJavaHost ? JavaTests::JavaHostRecord::SharedPreference(key) : host->SharedPreference(key);
}

} // namespace HostBridgeTests
