#pragma once
// The spoken and written tips of the download manager: no network, not enough storage, download
// failed, download under way. Each tip has a text per language and a voice clip per language in
// the framework's addressable content; a tip's clip plays once and is not started again while it
// still plays. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "modules/audio/AudioPlay.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::SubAppSys {

class SubAppDownloadTips : public std::enable_shared_from_this<SubAppDownloadTips> {
public:
    using PlayerMap = std::map<std::string, std::shared_ptr<Audio::AudioPlay>>;
    using Lang = std::optional<std::string>;

    SubAppDownloadTips();

    // The tip clips now playing, by clip address.
    std::shared_ptr<PlayerMap> SoundHandles;
    // Clip addresses that are never started (scripts fill it).
    std::shared_ptr<PlayerMap> SoundLocks;
    // A player reference for scripts; only Dispose clears it.
    std::shared_ptr<Audio::AudioPlay> SoundHandle;

    // Clip addresses of the tips for a language; no language means the current one.
    std::string NoNetWorkSndPath(const Lang& lang = std::nullopt) const;
    std::string UnEnoughSndPath(const Lang& lang = std::nullopt) const;
    std::string DownloadFailSndPath(const Lang& lang = std::nullopt) const;
    std::string DownloadingSndPath(const Lang& lang = std::nullopt) const;
    // Texts of the tips for a language code (exact, case-sensitive); English for any code outside
    // the table. No language means the current one.
    std::string NoNetWorkWord(const Lang& lang = std::nullopt) const;
    std::string UnEnoughWord(const Lang& lang = std::nullopt) const;
    std::string DownloadFailWord(const Lang& lang = std::nullopt) const;
    std::string DownloadingWord(const Lang& lang = std::nullopt) const;

    // Plays the clip at that address once on the sound channel, unless it plays or is locked.
    void PlayTipSound(const std::string& key);
    bool IsSoundPlaying(const std::string& key) const;
    bool IsSoundLock(const std::string& key) const;
    // Forgets a playing tip clip, stopping it first when isStop.
    void StopTipSound(const std::string& key, bool isStop = true);
    void StopTipAllSound();
    void Dispose();

private:
    std::string GetAudioPath(const std::string& audioFlag, const Lang& lang = std::nullopt) const;

    std::string AudioPrefix;
};

ORBINA_TYPE(SubAppDownloadTips, "Orbina.Modules.SubAppSys.SubAppDownloadTips", "orbina_modules_subappsys") {
    ORBINA_FIELD(SoundHandles);
    ORBINA_FIELD(SoundLocks);
    ORBINA_FIELD(SoundHandle);
    ORBINA_METHOD(NoNetWorkSndPath).Defaults({nullptr});
    ORBINA_METHOD(UnEnoughSndPath).Defaults({nullptr});
    ORBINA_METHOD(DownloadFailSndPath).Defaults({nullptr});
    ORBINA_METHOD(DownloadingSndPath).Defaults({nullptr});
    ORBINA_METHOD(NoNetWorkWord).Defaults({nullptr});
    ORBINA_METHOD(UnEnoughWord).Defaults({nullptr});
    ORBINA_METHOD(DownloadFailWord).Defaults({nullptr});
    ORBINA_METHOD(DownloadingWord).Defaults({nullptr});
    ORBINA_METHOD(PlayTipSound);
    ORBINA_METHOD(IsSoundPlaying);
    ORBINA_METHOD(IsSoundLock);
    ORBINA_METHOD(StopTipSound).Defaults({true});
    ORBINA_METHOD(StopTipAllSound);
    ORBINA_METHOD(Dispose);
}

} // namespace Orbina::Modules::SubAppSys
