#pragma once
// Clip loading for the audio manager, each load awaited on the main thread: plain clips by key,
// language clips by key and the "Locale-" label of a language, and clip durations cached by key
// (whatever the language asked for).

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "framework/resources/AddressableAsset.h"
#include "platform/engine/AudioClip.h"

namespace Orbina::Modules::Audio {

class AudioClipManager {
public:
    std::map<std::string, float> audioDurationCache;

    void SetDefaultClip(std::shared_ptr<Engine::AudioClip> clip) { _defaultClip = std::move(clip); }
    const std::shared_ptr<Engine::AudioClip>& DefaultClip() const { return _defaultClip; }

    // The clip at that key; none when the store has none.
    std::shared_ptr<Engine::AudioClip>
    LoadClip(const std::string& key, Addressable::LoadType loadType = Addressable::LoadType::Follow) const;
    // The first clip with that key and the label of `lang` (the current language when empty or
    // none); the default clip, with a warning, when there is none.
    std::shared_ptr<Engine::AudioClip>
    LoadI18nClip(const std::string& key, const std::optional<std::string>& lang,
                 Addressable::LoadType loadType = Addressable::LoadType::Follow) const;
    // Seconds; 0 for a missing clip or the default clip.
    float GetDuration(const std::string& key, bool isI18n, const std::optional<std::string>& lang);

private:
    std::shared_ptr<Engine::AudioClip> _defaultClip;
};

} // namespace Orbina::Modules::Audio
