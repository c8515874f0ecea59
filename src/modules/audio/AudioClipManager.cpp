/*
 * Loads audio clips by key, either directly or narrowed to a language, and reports their lengths.
 * GetDuration goes through one of the two loaders on a cache miss and remembers the result by key.
 */
#include "modules/audio/AudioClipManager.h"

#include <typeinfo>

#include "foundation/app/info/Info.h"
#include "framework/resources/AddressablesManager.h"
#include "modules/localization/LocalizationHelper.h"
#include "platform/engine/Debug.h"

namespace Orbina::Modules::Audio {

using Addressable::AddressablesManager;
using Localization::LocalizationHelper;

std::shared_ptr<Engine::AudioClip> AudioClipManager::LoadClip(const std::string& key,
                                                              Addressable::LoadType loadType) const {
    // An asset of another type turns into null in the cast, so callers have to check the result.
    return std::dynamic_pointer_cast<Engine::AudioClip>(
        AddressablesManager::LoadAsset(key, typeid(Engine::AudioClip), loadType));
}

std::shared_ptr<Engine::AudioClip> AudioClipManager::LoadI18nClip(const std::string& key,
                                                                  const std::optional<std::string>& lang,
                                                                  Addressable::LoadType loadType) const {
    // A missing or empty language falls back to the application's current one.
    const std::string code = lang && !lang->empty() ? *lang : App::Info::Lang;
    const std::string culture = LocalizationHelper::UnFormatCode(code).value_or("");
    const std::string label = std::string(LocalizationHelper::k_AssetLabelPrefix) + culture;
    // Intersection keeps only assets that carry both the key and the language label; a union would
    // also return the same key in other languages.
    const auto found =
        AddressablesManager::LoadAssets({key, label}, nullptr, typeid(Engine::AudioClip),
                                        AddressablesManager::MergeMode::Intersection, loadType);
    for (const auto& asset : found) {
        if (auto clip = std::dynamic_pointer_cast<Engine::AudioClip>(asset)) {
            return clip;
        }
    }
    // Reached when nothing matched or no match was an audio clip; the default clip returned here
    // may itself be null.
    Engine::Debug::LogWarning("Could not find the audio name " + label + " " + key);
    return _defaultClip;
}

float AudioClipManager::GetDuration(const std::string& key, bool isI18n,
                                    const std::optional<std::string>& lang) {
    if (auto it = audioDurationCache.find(key); it != audioDurationCache.end()) {
        return it->second;
    }
    const auto clip = isI18n ? LoadI18nClip(key, lang) : LoadClip(key);
    // The localized loader answers a miss with the default clip, so that clip is recognised by
    // name and counted as 0 seconds instead of lending its own length to the key.
    const bool isDefault = clip && _defaultClip && clip->Name() == _defaultClip->Name();
    const float duration = clip && !isDefault ? clip->Length() : 0.0f;
    // Zero results are stored too, so a key that gave no clip is not loaded again by later calls.
    audioDurationCache[key] = duration;
    return duration;
}

} // namespace Orbina::Modules::Audio
