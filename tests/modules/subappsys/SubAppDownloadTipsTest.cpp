// The download tips: texts by language, clip addresses, and each tip's clip played once at a time
// through the audio manager from clips in the content store.

#include "modules/subappsys/SubAppDownloadTips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "modules/audio/AudioTestSupport.h"
#include "modules/localization/LocalizationHelper.h"

namespace {

using Orbina::Modules::Localization::LocalizationHelper;
using Orbina::Modules::SubAppSys::SubAppDownloadTips;

// Serves both as the expected address prefix and as the entry names of the clips built into the
// store, so a tip finds its clip only when the two agree.
const std::string kVoice = "Assets/GameEngine/Framework/Audio/Voice/";

class TipsTest : public AudioTests::AudioModuleTest {
protected:
    // The language code is static and outlives a test, so it is cleared here to keep one test's
    // choice from reaching the next.
    void TearDown() override {
        LocalizationHelper::Code.clear();
        AudioModuleTest::TearDown();
    }
};

// Called without an argument, the tips read the current language; called with one, they use that
// code as given.
TEST_F(TipsTest, TextsFollowTheCurrentLanguageAndAnExplicitCodeExactly) {
    SubAppDownloadTips tips;
    LocalizationHelper::Code.clear();
    EXPECT_EQ(tips.NoNetWorkWord(), "You aren't connected to the Internet, please ask Dad or Mom for help.");
    EXPECT_EQ(tips.NoNetWorkSndPath(), kVoice + "nowifi-.mp3") << "no language chosen yet";
    // The current code is shortened for the lookup: "zh-Hant" becomes "zht" in the address and
    // selects the traditional Chinese text.
    LocalizationHelper::Code = "zh-Hant";
    EXPECT_EQ(tips.NoNetWorkSndPath(), kVoice + "nowifi-zht.mp3");
    EXPECT_EQ(tips.NoNetWorkWord(), "網路沒有了，讓爸爸媽媽來幫忙吧。");
    // Passed explicitly, "zh-Hant" matches no text and falls back to English, hence the comparison
    // with "en".
    EXPECT_EQ(tips.NoNetWorkWord("zh-Hant"), tips.NoNetWorkWord("en")) << "an explicit code is not converted";
    EXPECT_EQ(tips.UnEnoughSndPath("fr"), kVoice + "unenough-fr.mp3");
    EXPECT_EQ(tips.DownloadFailSndPath("ja"), kVoice + "downfail-ja.mp3");
    EXPECT_EQ(tips.DownloadingSndPath("ar"), kVoice + "downloading-ar.mp3");

    // Each row gives one language's four texts, compared exactly, down to the non-breaking space
    // in the French one. The "de" row covers a language without texts of its own: all four come
    // back in English.
    struct Case {
        std::string code, noNetwork, unEnough, downloadFail, downloading;
    } cases[] = {
        {"zh", "网络没有了，让爸爸妈妈来帮忙吧。", "下载空间不足！", "下载失败，稍后再试试吧!",
         "正在下载，请稍候。"},
        {"fr", "Tu n\u2019es pas connecté à Internet. Demande à ton papa ou ta maman de t\u2019aider.",
         "Mémoire disponible insuffisante\u00A0!",
         "Échec du téléchargement. Essaye à nouveau dans un moment.",
         "Téléchargement en cours, veuillez patienter."},
        {"ja", "インターネットに接続されていません。パパかママに見てもらいましょう。",
         "空き容量が不足しているみたい！", "ダウンロードできませんでした。後でもう一度試してください。",
         "ダンロード中です。ちょっと待ってね。"},
        {"pt", "Você não está conectado à Internet; peça ajuda ao Papai ou à Mamãe.",
         "Sem espaço de armazenamento!", "O download falhou; tente de novo mais tarde.",
         "Baixando, aguarde."},
        {"de", "You aren't connected to the Internet, please ask Dad or Mom for help.",
         "Insurfficient storage available!", "Download failed, please try again later.",
         "Downloading, please wait."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tips.NoNetWorkWord(c.code), c.noNetwork) << c.code;
        EXPECT_EQ(tips.UnEnoughWord(c.code), c.unEnough) << c.code;
        EXPECT_EQ(tips.DownloadFailWord(c.code), c.downloadFail) << c.code;
        EXPECT_EQ(tips.DownloadingWord(c.code), c.downloading) << c.code;
    }
}

TEST_F(TipsTest, ATipPlaysOnceAtATimeAndIsForgottenWhenItsClipEnds) {
    // No "unenough" clip is built, which gives the missing clip check below an address with
    // nothing behind it.
    Build({{"voice",
            {{kVoice + "nowifi-en.mp3", ResourcesTesting::Wav(1000, 500)},
             {kVoice + "downfail-en.mp3", ResourcesTesting::Wav(1000, 5000)}}}});
    auto& audio = Manager();
    // Must be set before any address is asked for, since the stored clips end in "-en.mp3".
    LocalizationHelper::Code = "en";
    auto tips = std::make_shared<SubAppDownloadTips>();
    const std::string noNetwork = tips->NoNetWorkSndPath();
    tips->PlayTipSound(noNetwork);
    // Asserted because at() below throws for an address that has no entry.
    ASSERT_TRUE(tips->IsSoundPlaying(noNetwork));
    const auto player = tips->SoundHandles->at(noNetwork);
    tips->PlayTipSound(noNetwork);
    EXPECT_EQ(tips->SoundHandles->size(), 1u);
    // The size alone would also pass if a new player had replaced the old one under the same
    // address.
    EXPECT_EQ(tips->SoundHandles->at(noNetwork), player) << "not started again while it plays";
    // Nothing stops the tip here; the end of the clip alone has to remove its entry.
    ASSERT_TRUE(Harness().StepUntil([&] { return !tips->IsSoundPlaying(noNetwork); }, 200));
    // This tip keeps playing and is the first of the two entries counted before StopTipAllSound.
    tips->PlayTipSound(noNetwork);
    EXPECT_TRUE(tips->IsSoundPlaying(noNetwork)) << "free to play again once its clip ended";

    // A missing clip plays nothing; a locked address never plays.
    tips->PlayTipSound(tips->UnEnoughSndPath());
    EXPECT_FALSE(tips->IsSoundPlaying(tips->UnEnoughSndPath()));
    // The presence of the address is the lock, whatever its value: a null entry is enough to
    // refuse the clip.
    const std::string fail = tips->DownloadFailSndPath();
    (*tips->SoundLocks)[fail] = nullptr;
    tips->PlayTipSound(fail);
    EXPECT_FALSE(tips->IsSoundPlaying(fail));
    EXPECT_TRUE(tips->IsSoundLock(fail));
    // With the lock still in place the next play would be refused and the map would hold one
    // entry, not two.
    tips->SoundLocks->clear();

    // Both stop at once and the map is empty.
    tips->PlayTipSound(fail);
    ASSERT_EQ(tips->SoundHandles->size(), 2u);
    // Copied out first, because the map no longer holds the player after the stop.
    const auto failPlayer = tips->SoundHandles->at(fail);
    tips->StopTipAllSound();
    EXPECT_TRUE(tips->SoundHandles->empty());
    EXPECT_NE(failPlayer->audioState, Orbina::Modules::Audio::AudioState::IsPlaying);

    // Forgotten without a stop: the clip plays on untracked.
    tips->PlayTipSound(fail);
    const auto untracked = tips->SoundHandles->at(fail);
    // With false only the entry goes. IsSoundPlaying answers from the map, so it turns false while
    // the player's own state stays IsPlaying.
    tips->StopTipSound(fail, false);
    EXPECT_FALSE(tips->IsSoundPlaying(fail));
    EXPECT_EQ(untracked->audioState, Orbina::Modules::Audio::AudioState::IsPlaying);
    (void)audio;
    // Both maps are null afterwards, so nothing may look into them past this point.
    tips->Dispose();
    EXPECT_EQ(tips->SoundHandles, nullptr);
    EXPECT_EQ(tips->SoundLocks, nullptr);
}

// The end of a clip removes the entry by address, without regard to which player the entry now
// holds.
TEST_F(TipsTest, TheEndOfAForgottenClipForgetsTheTipPlayedAgainAndStoppedTipsGoBackToThePool) {
    Build({{"voice",
            {{kVoice + "nowifi-en.mp3", ResourcesTesting::Wav(1000, 300)},
             {kVoice + "downfail-en.mp3", ResourcesTesting::Wav(1000, 5000)}}}});
    auto& audio = Manager();
    LocalizationHelper::Code = "en";
    auto tips = std::make_shared<SubAppDownloadTips>();
    const std::string key = tips->NoNetWorkSndPath();

    // Forgotten without a stop, then played again while the first clip still plays: the end of
    // the first clip forgets the key, and the second player plays on untracked.
    tips->PlayTipSound(key);
    const auto first = tips->SoundHandles->at(key);
    tips->StopTipSound(key, false);
    // Sets the two starts apart: both players use the same clip, so the first can end while the
    // second still plays.
    Step();
    tips->PlayTipSound(key);
    ASSERT_TRUE(tips->IsSoundPlaying(key));
    const auto second = tips->SoundHandles->at(key);
    ASSERT_NE(second, first);
    // Waits on the first player's own state, since the point is what its end does to an entry that
    // belongs to the second.
    ASSERT_TRUE(Harness().StepUntil(
        [&] { return first->audioState != Orbina::Modules::Audio::AudioState::IsPlaying; }, 200));
    EXPECT_FALSE(tips->IsSoundPlaying(key));
    EXPECT_EQ(second->audioState, Orbina::Modules::Audio::AudioState::IsPlaying);

    // Stopping every tip sends both players back to the audio pool.
    second->Stop();
    // Taken before the two tips start. An equal size afterwards means both players came from the
    // pool and returned; newly made ones would leave it larger.
    const auto pooled = audio._audioPlayManager->_sleepPool.size();
    tips->PlayTipSound(key);
    tips->PlayTipSound(tips->DownloadFailSndPath());
    // Keeps the loop at the end from passing with nothing to check.
    ASSERT_EQ(tips->SoundHandles->size(), 2u);
    std::vector<std::shared_ptr<Orbina::Modules::Audio::AudioPlay>> players;
    for (const auto& [address, player] : *tips->SoundHandles)
        players.push_back(player);
    tips->StopTipAllSound();
    EXPECT_TRUE(tips->SoundHandles->empty());
    const auto& pool = audio._audioPlayManager->_sleepPool;
    EXPECT_EQ(pool.size(), pooled);
    for (const auto& player : players) {
        // Looked up by pointer, as the size does not tell which players are in the pool.
        EXPECT_NE(std::find(pool.begin(), pool.end(), player), pool.end());
        EXPECT_EQ(player->GameObject().Lock()->Name(), "SleepObject");
    }
}

} // namespace
