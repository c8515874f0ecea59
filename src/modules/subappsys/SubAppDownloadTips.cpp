/*
 * Supplies the text and voice-clip address of a download tip for a language, and keeps one player
 * per clip address. Text and address resolve the language through the same helper, so an absent or
 * empty code means the current one for both. PlayTipSound enters a player in SoundHandles, and the
 * entry goes again through the player's finish callback, a stop call or Dispose. SoundLocks is
 * only read for the decision to play. After Dispose both maps are null: texts and addresses still
 * work, but nothing plays until SoundHandles is set again.
 */
#include "modules/subappsys/SubAppDownloadTips.h"

#include <array>
#include <vector>

#include "modules/audio/AudioManager.h"
#include "modules/localization/LocalizationHelper.h"

namespace Orbina::Modules::SubAppSys {

namespace {

// The four texts of one language: no network, not enough storage, download failed, downloading.
using Texts = std::array<const char*, 4>;
// The values index Texts, so their order must match the order of the four strings in each table
// row and in kEnglish.
enum Tip { kNoNetWork, kUnEnough, kDownloadFail, kDownloading };

// Built on the first call and shared afterwards. The rows hold pointers to string literals, so
// nothing in them needs freeing.
const std::map<std::string, Texts, std::less<>>& TipTexts() {
    static const std::map<std::string, Texts, std::less<>> texts{
        {"zh",
         {"网络没有了，让爸爸妈妈来帮忙吧。", "下载空间不足！", "下载失败，稍后再试试吧!",
          "正在下载，请稍候。"}},
        {"zht",
         {"網路沒有了，讓爸爸媽媽來幫忙吧。", "下載空間不足！", "下載失敗，稍後再試試吧!",
          "正在下載，請稍候。"}},
        {"ar",
         {"أنت غير متصل بالإنترنت، يرجى طلب مساعدة الأب أو الأم.", "لا توجد مساحة كافية للتخزين!",
          "فشل التنزيل، يرجى إعادة المحاولة لاحقًا.", "جارٍ التنزيل، يُرجى الانتظار."}},
        {"fr",
         {"Tu n’es pas connecté à Internet. Demande à ton papa ou ta maman de t’aider.",
          "Mémoire disponible insuffisante\u00A0!",
          "Échec du téléchargement. Essaye à nouveau dans un moment.",
          "Téléchargement en cours, veuillez patienter."}},
        {"id",
         {"Kamu tidak terhubung ke Internet, mintalah bantuan Ayah atau Ibu.", "Penyimpanan tidak mencukupi!",
          "Gagal mengunduh, coba lagi nanti.", "Sedang mengunduh, silakan menunggu."}},
        {"ja",
         {"インターネットに接続されていません。パパかママに見てもらいましょう。",
          "空き容量が不足しているみたい！", "ダウンロードできませんでした。後でもう一度試してください。",
          "ダンロード中です。ちょっと待ってね。"}},
        {"ko",
         {"인터넷 연결이 안 돼 있다면 아빠나 엄마에게 물어보세요.", "저장 공간이 부족합니다!",
          "다운로드 실패. 나중에 다시 시도하세요.", "다운로드 중입니다. 잠시 기다리세요."}},
        {"pt",
         {"Você não está conectado à Internet; peça ajuda ao Papai ou à Mamãe.",
          "Sem espaço de armazenamento!", "O download falhou; tente de novo mais tarde.",
          "Baixando, aguarde."}},
        {"ru",
         {"Нет подключения к Интернету. Попроси маму или папу помочь.",
          "Недостаточно места для хранения данных!",
          "Не удалось выполнить загрузку. Попробуй еще раз чуть позже.", "Выполняется загрузка, подожди."}},
        {"es",
         {"No estás conectado a Internet, pide ayuda a Papá o a Mamá.",
          "¡No hay suficiente espacio disponible!", "La descarga falló, intenta nuevamente más tarde.",
          "Descargando. Espera."}},
        {"th",
         {"เธอไม่ได้เชื่อมต่ออินเทอร์เน็ต ลองขอคุณพ่อคุณแม่ช่วยดูสิ", "พื้นที่ในการจัดเก็บไม่เพียงพอ!", "ดาวน์โหลดไม่ได้ ไว้ลองใหม่นะ",
          "กำลังดาวน์โหลด กรุณารอสักครู่"}},
        {"vi",
         {"Bạn chưa kết nối Internet, hãy nhờ Cha hoặc Mẹ giúp đỡ.", "Không có đủ bộ nhớ!",
          "Không tải xuống được, vui lòng thử lại sau.", "Đang tải về, vui lòng đợi."}},
    };
    return texts;
}

// English, for every other code:
const Texts kEnglish{"You aren't connected to the Internet, please ask Dad or Mom for help.",
                     "Insurfficient storage available!", "Download failed, please try again later.",
                     "Downloading, please wait."};

// The current language's short form ("" before any is chosen) unless a code is given.
std::string CodeOr(const SubAppDownloadTips::Lang& lang) {
    // An empty code counts as none given, so "" and std::nullopt both lead to the current
    // language.
    if (lang && !lang->empty())
        return *lang;
    return Localization::LocalizationHelper::FormatCode(Localization::LocalizationHelper::Code).value_or("");
}

std::string Word(const SubAppDownloadTips::Lang& lang, Tip tip) {
    const auto& texts = TipTexts();
    const auto found = texts.find(CodeOr(lang));
    // The match is exact: "fr" with kUnEnough takes index 1 of the French row, while "FR" or ""
    // misses the table and takes index 1 of kEnglish.
    return found == texts.end() ? kEnglish[tip] : found->second[tip];
}

} // namespace

// Both maps exist from construction on, so scripts can fill SoundLocks at once. The prefix must
// keep its final slash, because GetAudioPath joins the parts without a separator.
SubAppDownloadTips::SubAppDownloadTips()
    : SoundHandles(std::make_shared<PlayerMap>()), SoundLocks(std::make_shared<PlayerMap>()),
      AudioPrefix("Assets/GameEngine/Framework/Audio/Voice/") {}

std::string SubAppDownloadTips::GetAudioPath(const std::string& audioFlag, const Lang& lang) const {
    // The text table plays no part here: "nowifi-" with "de" ends in "nowifi-de.mp3", although the
    // text for "de" is the English one. Before any language is chosen the name ends in
    // "nowifi-.mp3".
    return AudioPrefix + audioFlag + CodeOr(lang) + ".mp3";
}

std::string SubAppDownloadTips::NoNetWorkSndPath(const Lang& lang) const {
    return GetAudioPath("nowifi-", lang);
}
std::string SubAppDownloadTips::UnEnoughSndPath(const Lang& lang) const {
    return GetAudioPath("unenough-", lang);
}
std::string SubAppDownloadTips::DownloadFailSndPath(const Lang& lang) const {
    return GetAudioPath("downfail-", lang);
}
std::string SubAppDownloadTips::DownloadingSndPath(const Lang& lang) const {
    return GetAudioPath("downloading-", lang);
}

std::string SubAppDownloadTips::NoNetWorkWord(const Lang& lang) const {
    return Word(lang, kNoNetWork);
}
std::string SubAppDownloadTips::UnEnoughWord(const Lang& lang) const {
    return Word(lang, kUnEnough);
}
std::string SubAppDownloadTips::DownloadFailWord(const Lang& lang) const {
    return Word(lang, kDownloadFail);
}
std::string SubAppDownloadTips::DownloadingWord(const Lang& lang) const {
    return Word(lang, kDownloading);
}

bool SubAppDownloadTips::IsSoundPlaying(const std::string& key) const {
    // Presence of the key is the whole test; the player itself is not asked. That is why every way
    // a clip can end has to remove its entry.
    return SoundHandles && SoundHandles->count(key) != 0;
}

bool SubAppDownloadTips::IsSoundLock(const std::string& key) const {
    return SoundLocks && SoundLocks->count(key) != 0;
}

void SubAppDownloadTips::PlayTipSound(const std::string& key) {
    // IsSoundPlaying answers false when the map is null, so the separate test of SoundHandles is
    // what protects the write into it further down.
    if (IsSoundPlaying(key) || IsSoundLock(key) || !SoundHandles)
        return;
    const auto audio = Audio::AudioManager::GetInstance();
    if (!audio)
        return;
    const auto clip =
        audio->GetAudioClip(key, false, std::nullopt, false, Audio::AudioManager::LoadType::Follow);
    if (!clip)
        return;
    const auto player = audio->PlaySound(clip, 1, -1.0f, -1.0f, 0.0f, 0.0f);
    // Only a real player is entered. A null entry would have no finish callback to remove it and
    // would block this key until a stop call.
    if (!player)
        return;
    (*SoundHandles)[key] = player;
    // Also run when anything stops the player early, so the key never outlives its clip.
    player->SetFinishCallback(
        [tips = weak_from_this(), key] {
            // The weak reference lets the tips object die while a clip still plays; the callback
            // then does nothing. It passes false because the player is already finishing and only
            // the entry has to go.
            if (const auto self = tips.lock())
                self->StopTipSound(key, false);
        },
        true);
}

void SubAppDownloadTips::StopTipSound(const std::string& key, bool isStop) {
    if (!SoundHandles)
        return;
    const auto found = SoundHandles->find(key);
    if (found == SoundHandles->end())
        return;
    if (isStop) {
        // Stop can run the finish callback, which calls back into StopTipSound and erases this
        // entry. The local copy keeps the player alive through that, and "found" must not be used
        // after it.
        const auto player = found->second;
        if (player)
            player->Stop(true);
    }
    // Erasing by key is harmless when the callback has already removed the entry, whereas erasing
    // by iterator would not be.
    SoundHandles->erase(key);
}

void SubAppDownloadTips::StopTipAllSound() {
    if (!SoundHandles)
        return;
    // The players are collected first because each Stop can erase from SoundHandles through the
    // finish callback, which would invalidate a loop running over the map itself.
    std::vector<std::shared_ptr<Audio::AudioPlay>> players;
    for (const auto& [key, player] : *SoundHandles)
        players.push_back(player);
    for (const auto& player : players)
        if (player)
            player->Stop(true);
    // Tested again because code run by the stops may have disposed this object and set the map
    // pointer to null.
    if (SoundHandles)
        SoundHandles->clear();
}

// Calls no Stop on the players, so silencing them is a matter for StopTipAllSound before this
// call. A finish callback that arrives later finds SoundHandles null and returns.
void SubAppDownloadTips::Dispose() {
    // The maps are shared, so they are emptied before the pointers are dropped; another holder of
    // the same map then sees no stale entries.
    if (SoundHandles)
        SoundHandles->clear();
    if (SoundLocks)
        SoundLocks->clear();
    SoundHandles = nullptr;
    SoundLocks = nullptr;
    SoundHandle = nullptr;
}

} // namespace Orbina::Modules::SubAppSys
