// Clips loaded from a catalog: plain and language clips, the default clip for a missing language,
// and durations, also of WAV files made by sox and espeak-ng against soxi's reading.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "AudioTestSupport.h"
#include "foundation/app/info/Info.h"

namespace AudioTests {
namespace {

const std::string kHello = "Voice/hello";

class AudioClipTest : public AudioModuleTest {
protected:
    // Voices in English (1 s), French (2 s) and traditional Chinese (3 s) under one key, and a
    // sound that is no voice.
    void BuildVoices() {
        Build({{"voice",
                {{"Assets/Voice/en/hello.wav", ResourcesTesting::Wav(1000, 1000)},
                 {"Assets/Voice/fr/hello.wav", ResourcesTesting::Wav(1000, 2000)},
                 {"Assets/Voice/zht/hello.wav", ResourcesTesting::Wav(1000, 3000)},
                 {"Assets/Audio/click.wav", ResourcesTesting::Wav(8000, 4000)}}}},
              false,
              R"({"Assets/Voice/en/hello.wav": ["Voice/hello", "Locale-en"],
                  "Assets/Voice/fr/hello.wav": ["Voice/hello", "Locale-fr"],
                  "Assets/Voice/zht/hello.wav": ["Voice/hello", "Locale-zh-Hant"]})");
    }
};

TEST_F(AudioClipTest, VoicesLoadInTheCurrentLanguageAndFallBackToTheDefaultClip) {
    auto& manager = Manager();
    BuildVoices();
    Step();
    // PlayVoice takes the language from this global setting, while GetAudioClip below is given one
    // and does not depend on it.
    Orbina::App::Info::Lang = "fr";
    auto voice = manager.PlayVoice(kHello);
    ASSERT_TRUE(voice);
    EXPECT_FLOAT_EQ(voice->GetDuration(), 2.0f);
    // The object's name is built from the channel and the clip's own name, "hello", not from the
    // whole key.
    EXPECT_EQ(voice->GameObject().Lock()->Name(), "2D_Voice_hello");
    EXPECT_FLOAT_EQ(manager.GetAudioClip(kHello, true, "zht")->Length(), 3.0f) << "label Locale-zh-Hant";
    EXPECT_FLOAT_EQ(manager.GetAudioClip(kHello, true, "en")->Length(), 1.0f);

    // There is no German voice, so the request gives the default clip together with a warning, and
    // the caller still gets a player.
    Orbina::App::Info::Lang = "de";
    auto fallback = manager.PlayVoice(kHello);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->audioClip, manager.defaultClip);
    EXPECT_TRUE(HasLog("Could not find the audio name Locale-de Voice/hello", Engine::LogType::Warning));

    // The default clip is held by the manager and by its clip manager, so the test clears both.
    // With no fallback left, a missing voice gives no player.
    manager.defaultClip = nullptr;
    manager._audioClipManager->SetDefaultClip(nullptr);
    EXPECT_EQ(manager.PlayVoice(kHello), nullptr);
    EXPECT_TRUE(HasLog("播放音频资源失败, 找不到key值:Voice/hello", Engine::LogType::Warning));
}

TEST_F(AudioClipTest, PlainLoadsFindTheKeyAndMissesWarn) {
    auto& manager = Manager();
    BuildVoices();
    // Plain sounds are found by their key alone, so the language setting plays no part here.
    auto click = manager.PlaySound("Assets/Audio/click.wav");
    ASSERT_TRUE(click);
    EXPECT_FLOAT_EQ(click->GetDuration(), 0.5f);
    // A missing sound gives null, not the default clip: the fallback is for voices.
    EXPECT_EQ(manager.PlaySound("Assets/Audio/none.wav"), nullptr);
    EXPECT_EQ(manager.PlayMusic("Assets/Audio/none.wav"), nullptr);
    EXPECT_TRUE(HasLog("播放音频资源失败, 找不到key值:Assets/Audio/none.wav", Engine::LogType::Warning));
    auto music = manager.PlayMusic("Assets/Audio/click.wav");
    ASSERT_TRUE(music);
    EXPECT_EQ(music->GameObject().Lock()->Name(), "2D_Music_click");
    EXPECT_EQ(manager.GetAudioClip("Assets/Audio/none.wav"), nullptr);
}

TEST_F(AudioClipTest, DurationsAreCachedByKeyWhateverTheLanguage) {
    auto& manager = Manager();
    BuildVoices();
    Step();
    Orbina::App::Info::Lang = "en";
    EXPECT_FLOAT_EQ(manager.GetAudioDuration(kHello, true, "en"), 1.0f);
    // The French file lasts 2 s, but the cache is keyed by name without the language, so the first
    // answer is given again. A caller that changes language has to expect this.
    EXPECT_FLOAT_EQ(manager.GetAudioDuration(kHello, true, "fr"), 1.0f) << "the English duration, cached";
    EXPECT_FLOAT_EQ(manager.GetAudioDuration("Assets/Audio/click.wav"), 0.5f);
    EXPECT_FLOAT_EQ(manager.GetAudioDuration("Assets/Audio/none.wav"), 0.0f);
    EXPECT_FLOAT_EQ(manager.GetAudioDuration("Voice/bye", true, "en"), 0.0f) << "the default clip has none";
    // Four keys were asked for: the voice, the click and the two that do not exist. The failed
    // ones are stored as 0 too, and the second language adds no entry.
    EXPECT_EQ(manager._audioClipManager->audioDurationCache.size(), 4u);
}

// Runs a command and gives what it printed.
std::string Printed(const std::string& command) {
    std::string out;
    // If the command cannot be started the result is an empty string.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // fgets takes at most 255 characters at a time, so a longer line is put together from
        // several reads.
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// The shell's "command -v" exits with 0 when it finds the tool. The name goes into the command
// unquoted, so pass plain tool names.
bool Have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(AudioClipTest, DurationsMatchSoxiForFilesMadeBySoxAndEspeak) {
    if (!Have("sox") || !Have("soxi"))
        GTEST_SKIP() << "sox is not installed";
    const auto made = Harness().Root() / "made";
    std::filesystem::create_directories(made);
    // The files differ in rate, channels and sample format (16 and 24 bit integers, 32 bit
    // floats), since the duration depends on reading all of these from the header.
    std::vector<std::pair<std::string, std::string>> commands = {
        {"tone.wav", "sox -n -r 22050 -c 1 -b 16 '" + (made / "tone.wav").string() + "' synth 1.37 sine 440"},
        {"stereo.wav",
         "sox -n -r 44100 -c 2 -b 24 '" + (made / "stereo.wav").string() + "' synth 0.61 sine 220 sine 330"},
        {"float.wav", "sox -n -r 16000 -c 1 -e floating-point -b 32 '" + (made / "float.wav").string() +
                          "' synth 2.2 whitenoise"},
    };
    // Speech is an extra case and is left out when the tool is absent. Its length is not known
    // beforehand, which is why soxi supplies the expected values.
    if (Have("espeak-ng"))
        commands.push_back(
            {"speech.wav", "espeak-ng -w '" + (made / "speech.wav").string() + "' 'hello there'"});
    ResourcesTesting::CatalogTest::Files files;
    for (const auto& [name, command] : commands) {
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
        // Opened as binary so the bytes reach the catalog unchanged.
        std::ifstream in(made / name, std::ios::binary);
        files["made"]["Assets/Made/" + name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    auto& manager = Manager();
    Build(files);
    for (const auto& [name, command] : commands) {
        // stod throws on empty text, so a failing soxi ends the test instead of passing as 0.
        const double expected = std::stod(Printed("soxi -D '" + (made / name).string() + "'"));
        // At 22050 Hz one sample is about 0.000045 s, so the tolerance allows roughly two samples.
        EXPECT_NEAR(manager.GetAudioDuration("Assets/Made/" + name), expected, 1e-4) << name;
    }
}

} // namespace
} // namespace AudioTests
