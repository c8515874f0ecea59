/*
 * Checks how host settings are read from JSON, and how the values they hold reach callers through
 * the bridge: persisted game values, shared preferences and manifest meta-data. Cases write a
 * settings file into the harness's directory, create a host from it, and then look at replies,
 * logs or the file on disk. To prove that something was really saved, a second host is started
 * from the same directory and asked again. The parsing cases and those on the persist helper use
 * the desktop host alone, while the later suites run the same steps over the desktop host and the
 * Java host.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "HostTestSupport.h"
#include "platform/engine/Application.h"
#include "platform/host/JavaHost.h"
#include "platform/java/Bridge.h"
#include "platform/java/JniTestSupport.h"
#include "platform/java/jni/JniBackend.h"
#include "support/EngineHarness.h"
#include "support/KilledWriter.h"

namespace HostTests {
namespace {

using Runtime::Boxed;
using ::testing::HasSubstr;

// Replaces the file's content. The temporary stream is closed at the end of the statement, so the
// text is complete on disk for the next one. Binary mode keeps the bytes as given, which the
// offsets in error messages rely on. The parent directory must exist.
void Write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}
// A file that cannot be opened reads as an empty string, so comparisons with expected content fail
// instead of throwing.
std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SettingsTest : public Orbina::Testing::EngineTest {
protected:
    // Leaves the bridge without a backend, so the next case does not start with this one's host.
    void TearDown() override { Java::Bridge::SetBackend(nullptr); }
    std::filesystem::path Dir() { return Harness().Root(); }
};

TEST_F(SettingsTest, TheSettingsFileIsReadWithDefaultsForMissingKeys) {
    Write(Dir() / "host.json",
          R"({"networkType": "无网络", "childAge": 9, "sharedPreferencesFile": "prefs/sp.json",
                                  "somethingElse": 1})");
    Host::HostSettings s = Host::HostSettings::Load(Dir() / "host.json");
    EXPECT_EQ(s.networkType, "无网络");
    EXPECT_EQ(s.childAge, 9);
    // The default of 4 GiB, 4 * 1024^3, which no longer fits in 32 bits.
    EXPECT_EQ(s.freeSpaceBytes, 4294967296);
    EXPECT_FALSE(s.debug);
    EXPECT_EQ(s.callbackDelayFrames, 1);
    // A relative path is taken from the directory of the settings file, not from the working
    // directory.
    EXPECT_EQ(s.sharedPreferencesFile, Dir() / "prefs/sp.json");
    // An unknown key only warns, whereas a known key of the wrong type stops the start.
    EXPECT_TRUE(HasLog("The host setting \"somethingElse\" is not known", Engine::LogType::Warning));
}

TEST_F(SettingsTest, BadSettingsFilesStopTheStartNamingTheKeyOrTheOffset) {
    std::vector<BadSettings> cases = BadlyTypedSettings();
    // Offsets count from 0 and point at the first character that does not fit. In
    // {"freeSpaceBytes": 4GB} the quoted key fills 1 to 16, the colon is at 17, the 4 at 19, and
    // so the G at 20. White space is skipped first: in the second text the line break is at 14 and
    // the space at 15, and the error names 16.
    cases.insert(
        cases.end(),
        {
            // Text that is not strict JSON stops the start, naming where it goes wrong.
            {R"({"freeSpaceBytes": 4GB})", "not valid JSON. Invalid JSON at offset 20: expected ',' or '}'"},
            {"{\"debug\": true\n \"childAge\": 6}", "offset 16: expected ',' or '}'"},
            {R"({"debug": true,})", "offset 15: expected a member name"},
            {R"({"debug": True})", "offset 10: not a JSON value"},
            {"{\"debug\": true} // local", "offset 16: unexpected text after the JSON value"},
            {"{\"networkType\": 'WIFI'}", "offset 16: not a JSON value"},
            {"", "offset 0: no JSON value"},
        });
    for (const BadSettings& c : cases) {
        SCOPED_TRACE(c.json);
        Write(Dir() / "host.json", c.json);
        EXPECT_THAT([&] { Host::DesktopHost::CreateFromFile(Dir() / "host.json"); },
                    testing::ThrowsMessage<Runtime::FormatException>(HasSubstr(c.message)));
    }
    // A missing file is an IOException, so callers can tell it from a file with bad content.
    EXPECT_THROW(Host::HostSettings::Load(Dir() / "missing.json"), Runtime::IOException);
}

TEST_F(SettingsTest, AKilledSaveOfTheSharedPreferencesLeavesTheOldOrTheNewFile) {
    const auto file = Dir() / "sp.json";
    Write(Dir() / "host.json", R"({"sharedPreferencesFile": "sp.json"})");
    auto host = Host::DesktopHost::CreateFromFile(Dir() / "host.json");
    // The two values differ in letter and length, so a cut-off file or a mix of both saves matches
    // neither expected text.
    const std::string a(40000, 'a');
    const std::string b(60000, 'b');
    // Saves through the same command the system uses. It is called once before the killing starts,
    // so a complete file exists from the first round on.
    auto set = [&](const std::string& value) {
        host->OpenProtocol(R"(orbina://base/setSharedPreferences?{"key":"k","value":")" + value + R"("})");
    };
    set(a);
    // Odd and even writes alternate between the values, so that successive saves change the file.
    Orbina::Testing::KillDuringWrites(
        30, [&](int i) { set(i % 2 ? a : b); },
        [&](int round) {
            // A whole file is 40008 or 60008 bytes, the value plus 8 for {"k":""}. A missing file
            // reads as empty and fails too. The message gives only the size, as the content would
            // flood the log.
            const std::string now = Read(file);
            ASSERT_TRUE(now == R"({"k":")" + a + R"("})" || now == R"({"k":")" + b + R"("})")
                << "round " << round << ": " << now.size() << " bytes";
        });
}

TEST_F(SettingsTest, PersistedValuesAreReadByTypeWithTheCallersDefault) {
    // Holds one value of each type read below, plus "big", a whole number too large for a 32-bit
    // int.
    auto host = Host::DesktopHost::Create(Host::HostSettings::Parse(
        R"({"persist": {"b": true, "i": 42, "f": 1.5, "d": 2.25, "s": "text", "big": 9999999999}})"));
    host->SetRecording(true);
    host->Install();
    Java::JavaClass persist(Host::DesktopHost::kGamePersistHelperClass);
    ASSERT_TRUE(persist.IsBound());
    EXPECT_TRUE(persist.CallStatic<bool>("getBoolForKey", {Boxed("b"), Boxed(false)}));
    EXPECT_EQ(persist.CallStatic<int>("getIntegerForKey", {Boxed("i"), Boxed(7)}), 42);
    EXPECT_FLOAT_EQ(persist.CallStatic<float>("getFloatForKey", {Boxed("f"), Boxed(0.0f)}), 1.5f);
    EXPECT_DOUBLE_EQ(persist.CallStatic<double>("getDoubleForKey", {Boxed("d"), Boxed(0.0)}), 2.25);
    EXPECT_EQ(persist.CallStatic<std::string>("getStringForKey", {Boxed("s"), Boxed("")}), "text");
    // Missing keys, values of another type and ints out of range give the default.
    EXPECT_EQ(persist.CallStatic<int>("getIntegerForKey", {Boxed("none"), Boxed(7)}), 7);
    EXPECT_EQ(persist.CallStatic<int>("getIntegerForKey", {Boxed("s"), Boxed(7)}), 7);
    // 9999999999 is above 2147483647; the caller gets its default, not a truncated number.
    EXPECT_EQ(persist.CallStatic<int>("getIntegerForKey", {Boxed("big"), Boxed(7)}), 7);
    // The number 42 is not taken as true: types are matched, not converted.
    EXPECT_FALSE(persist.CallStatic<bool>("getBoolForKey", {Boxed("i"), Boxed(false)}));
    // A null default comes back as null, which the optional shows as nullopt, distinct from an
    // empty string.
    EXPECT_EQ(persist.CallStatic<std::optional<std::string>>("getStringForKey", {Boxed("none"), Boxed()}),
              std::nullopt);
    // Five reads that find their value and five that fall back make ten; the IsBound check is not
    // recorded as a call.
    EXPECT_EQ(host->Calls().size(), 10u);
    EXPECT_EQ(host->Calls()[0].className, "com.velmor.orbina.vireo.GamePersistHelper");
}

// The road the system takes to the manifest meta-data, call by call.
Java::JavaObject MetaDataBundle() {
    Java::JavaClass packageManagerClass(Host::DesktopHost::kPackageManagerClass);
    Java::JavaObject activity =
        Java::JavaClass(Java::Bridge::kPlayerClassName).GetStatic<Java::JavaObject>("currentActivity");
    Java::JavaObject packageManager = activity.Call<Java::JavaObject>("getPackageManager");
    // The flag is read from the class instead of being written as a number. Without it the info
    // carries no bundle.
    Java::JavaObject info = packageManager.Call<Java::JavaObject>(
        "getApplicationInfo", {Boxed(Engine::Application::Identifier()),
                               Boxed(packageManagerClass.GetStatic<int>("GET_META_DATA"))});
    // Null when the settings have no meta-data, so callers check IsNull() before reading from it.
    return info.Get<Java::JavaObject>("metaData");
}

// Settings cases over the desktop host ("Desktop") and over the Java host in a Java VM ("Jni").
class EitherHostTest : public SettingsTest, public ::testing::WithParamInterface<const char*> {
protected:
    bool IsJni() const { return std::string_view(GetParam()) == "Jni"; }
    // Installs the case's host with these settings.
    void Start(const char* settings = "{}") {
        // The old Java host must be gone before the next is installed; plain assignment would
        // destroy it afterwards.
        javaHost.reset();
        if (IsJni()) {
            Java::Bridge::SetBackend(JavaTests::TestJvm());
            javaHost = Host::JavaHost::Install(settings);
        } else {
            desktop = Host::DesktopHost::Create(Host::HostSettings::Parse(settings));
            desktop->Install();
        }
    }
    // Installs the case's host from this settings file (a new host in place of the last one).
    void StartFromFile(const std::filesystem::path& file) {
        javaHost.reset();
        if (IsJni()) {
            Java::Bridge::SetBackend(JavaTests::TestJvm());
            javaHost = Host::JavaHost::InstallFromFile(file);
        } else {
            desktop = Host::DesktopHost::CreateFromFile(file);
            desktop->Install();
        }
    }
    // Asks the host directly, without a bridge command. A host must have been started first, since
    // the desktop branch uses the pointer unchecked.
    std::optional<std::string> Preference(const std::string& key) const {
        return IsJni() ? JavaTests::JavaHostRecord::SharedPreference(key) : desktop->SharedPreference(key);
    }
    // The Java host is released while its backend is still set; the base class then removes the
    // backend.
    void TearDown() override {
        javaHost.reset();
        SettingsTest::TearDown();
    }
    std::shared_ptr<Host::DesktopHost> desktop;
    std::unique_ptr<Host::JavaHost> javaHost;
};

// Adds nothing to its base, but gives these cases a suite of their own to instantiate over both
// hosts.
class SharedPreferencesFileTest : public EitherHostTest {};

INSTANTIATE_TEST_SUITE_P(Hosts, SharedPreferencesFileTest, ::testing::Values("Desktop", "Jni"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(SharedPreferencesFileTest, SharedPreferencesSurviveInTheirFileWrittenWhole) {
    // The case never creates "prefs", so the host has to make the directory when it first saves.
    const auto file = Dir() / "prefs" / "sp.json";
    Write(Dir() / "host.json",
          R"({"sharedPreferences": {"seed": "1"}, "sharedPreferencesFile": "prefs/sp.json"})");
    StartFromFile(Dir() / "host.json");
    EXPECT_EQ(Command(R"(orbina://base/getSharedPreferences?{"key":"seed"})"),
              R"({"status":1,"message":"","data":"\"1\""})");
    Command(R"(orbina://base/setSharedPreferences?{"key":"child_package_list","value":"[{\"id\":\"a\"}]"})");
    // The file is read right after the command, with no frame in between, so the save is finished
    // when the command returns. The starting value "seed" is written along with the new key.
    EXPECT_EQ(Read(file), R"({"seed":"1","child_package_list":"[{\"id\":\"a\"}]"})");
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
    // No temporary file is left beside it.
    std::vector<std::string> names;
    // Listing the directory also catches a temporary file under some other name than the one
    // checked above.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"sp.json"});

    // A new host reads the file back; the file wins over the starting values.
    Write(Dir() / "host.json",
          R"({"sharedPreferences": {"seed": "2"}, "sharedPreferencesFile": "prefs/sp.json"})");
    // The settings now say "2" for the seed, but "1" was saved earlier and is what the new host
    // must give.
    StartFromFile(Dir() / "host.json");
    EXPECT_EQ(Preference("seed"), "1");
    // The data field is JSON text inside a JSON string, so the stored quotes are escaped twice: \"
    // in the inner text becomes \\\" in the reply.
    EXPECT_EQ(Command(R"(orbina://base/getSharedPreferences?{"key":"child_package_list"})"),
              R"({"status":1,"message":"","data":"\"[{\\\"id\\\":\\\"a\\\"}]\""})");
}

TEST_P(SharedPreferencesFileTest, ConcurrentSharedPreferenceSetsAllReachTheFile) {
    Write(Dir() / "host.json", R"({"sharedPreferencesFile": "sp.json"})");
    StartFromFile(Dir() / "host.json");
    {
        // The jthreads join at the end of this block, so all 80 sets are done before the file is
        // read back.
        std::vector<std::jthread> setters;
        for (int t = 0; t < 4; ++t) {
            setters.emplace_back([t] {
                for (int i = 0; i < 20; ++i) {
                    // Each thread writes its own key, so the final value is 19 however the threads
                    // interleave. A save that wrote an older set of values over a newer one could
                    // lose another thread's key.
                    Command("orbina://base/setSharedPreferences?{\"key\":\"k" + std::to_string(t) +
                            "\",\"value\":\"" + std::to_string(i) + "\"}");
                }
            });
        }
    }
    // Reading through a new host checks what reached the file, not what the first one held in
    // memory.
    StartFromFile(Dir() / "host.json");
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(Preference("k" + std::to_string(t)), "19") << "the last set of thread " << t;
    }
}

// A file that cannot be taken is logged, and the starting values stand.
TEST_P(SharedPreferencesFileTest, AnUnreadableFileIsLoggedAndTheStartingValuesStand) {
    // The first text breaks off and is not JSON; the second is valid JSON of the wrong kind. Each
    // has its own log message.
    struct Case {
        const char* text;
        const char* log;
    } const cases[] = {
        {"{\"seed\": ", "cannot be read"},
        {"[\"seed\"]", "is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write(Dir() / "sp.json", c.text);
        Write(Dir() / "host.json",
              R"({"sharedPreferences": {"seed": "3"}, "sharedPreferencesFile": "sp.json"})");
        // The start succeeds despite the broken preferences file, unlike with a broken settings
        // file, which throws.
        StartFromFile(Dir() / "host.json");
        EXPECT_TRUE(
            HasLog("The host's shared preferences file \"" + (Dir() / "sp.json").string() + "\" " + c.log,
                   Engine::LogType::Error));
        EXPECT_EQ(Preference("seed"), "3");
    }
}

class MetaDataRoadTest : public EitherHostTest {};

INSTANTIATE_TEST_SUITE_P(Hosts, MetaDataRoadTest, ::testing::Values("Desktop", "Jni"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(MetaDataRoadTest, TheManifestMetaDataRoadEndsInTheBundleOfTheSettings) {
    // MetaDataBundle asks for the application's identifier, so this must be the package name the
    // host knows.
    Engine::Application::SetIdentifier("com.orbina.desktop");
    Start(R"({"metaData": {"on": true, "n": 3, "x": 0.5, "s": "v"}})");
    Java::JavaObject bundle = MetaDataBundle();
    ASSERT_FALSE(bundle.IsNull());
    EXPECT_TRUE(bundle.Call<bool>("getBoolean", {Boxed("on"), Boxed(false)}));
    EXPECT_EQ(bundle.Call<int>("getInt", {Boxed("n"), Boxed(0)}), 3);
    EXPECT_FLOAT_EQ(bundle.Call<float>("getFloat", {Boxed("x"), Boxed(0.0f)}), 0.5f);
    EXPECT_EQ(bundle.Call<std::string>("getString", {Boxed("s"), Boxed("")}), "v");
    // "n" holds a number, so reading it as a string gives the default, just as a missing key does.
    EXPECT_EQ(bundle.Call<std::string>("getString", {Boxed("n"), Boxed("d")}), "d");
    EXPECT_EQ(bundle.Call<int>("getInt", {Boxed("missing"), Boxed(5)}), 5);

    // Another package name is not found; without GET_META_DATA there is no bundle.
    Java::JavaObject pm = Java::JavaClass(Java::Bridge::kPlayerClassName)
                              .GetStatic<Java::JavaObject>("currentActivity")
                              .Call<Java::JavaObject>("getPackageManager");
    // 128 is the value of Android's GET_META_DATA, so the flag is right and only the package name
    // causes the exception.
    EXPECT_THAT(
        [&] {
            pm.Call<Java::JavaObject>("getApplicationInfo", {Boxed("com.other"), Boxed(128)});
        },
        testing::ThrowsMessage<Java::JavaException>(
            testing::StrEq("android.content.pm.PackageManager$NameNotFoundException: com.other")));
    // The name is right but no flag is set: the info itself is found, and only its metaData is
    // null.
    EXPECT_TRUE(pm.Call<Java::JavaObject>("getApplicationInfo", {Boxed("com.orbina.desktop"), Boxed(0)})
                    .Get<Java::JavaObject>("metaData")
                    .IsNull());
}

TEST_P(MetaDataRoadTest, WithoutMetaDataTheRoadEndsInNull) {
    Start();
    // Here the road itself works and just its end is null, in contrast to the exception below,
    // where no host answers.
    EXPECT_TRUE(MetaDataBundle().IsNull());
    // Under the "none" backend the road fails at its first static read.
    Java::Bridge::SetBackend(nullptr);
    EXPECT_THROW(MetaDataBundle(), Java::JavaException);
}

} // namespace
} // namespace HostTests
