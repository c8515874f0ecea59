/*
 * Holds a mixer as a flat list of groups and a map of exposed values; the tree exists only in the
 * slashes of the group paths. The mixer owns its groups, while each group points back weakly, so
 * the two do not keep each other alive.
 */
#include "platform/engine/AudioMixer.h"

namespace Engine::Audio {

AudioMixerGroup::AudioMixerGroup(std::string path, std::weak_ptr<AudioMixer> mixer)
    : path_(std::move(path)), mixer_(std::move(mixer)) {
    // Works on path_, since the parameter has been moved from. "Master/Music" is named "Music"; a
    // path without a slash is its own name.
    const auto slash = path_.rfind('/');
    SetName(slash == std::string::npos ? path_ : path_.substr(slash + 1));
}

std::shared_ptr<AudioMixer> AudioMixer::Create(std::string name, const std::vector<std::string>& groupPaths,
                                               const std::map<std::string, float>& exposed) {
    // The constructor is private, which rules out make_shared. The shared pointer must exist
    // before the groups, as each takes a weak pointer from it.
    std::shared_ptr<AudioMixer> mixer(new AudioMixer());
    mixer->SetName(std::move(name));
    for (const auto& path : groupPaths) {
        mixer->groups_.push_back(std::make_shared<AudioMixerGroup>(path, mixer));
    }
    mixer->exposed_ = exposed;
    return mixer;
}

std::vector<std::shared_ptr<AudioMixerGroup>>
AudioMixer::FindMatchingGroups(const std::string& subPath) const {
    std::vector<std::shared_ptr<AudioMixerGroup>> found;
    for (const auto& group : groups_) {
        const std::string& path = group->Path();
        // The length test makes the index below valid, and the slash test keeps "Master/Music2"
        // from counting as below "Master/Music".
        const bool below = path.size() > subPath.size() && path.compare(0, subPath.size(), subPath) == 0 &&
                           path[subPath.size()] == '/';
        if (subPath.empty() || path == subPath || below) {
            found.push_back(group);
        }
    }
    return found;
}

bool AudioMixer::SetFloat(const std::string& name, float value) {
    auto it = exposed_.find(name);
    // Looks up with find, as operator[] would add an unknown name and so expose it.
    if (it == exposed_.end()) {
        return false;
    }
    it->second = value;
    return true;
}

std::optional<float> AudioMixer::GetFloat(const std::string& name) const {
    auto it = exposed_.find(name);
    return it == exposed_.end() ? std::nullopt : std::optional<float>(it->second);
}

} // namespace Engine::Audio
