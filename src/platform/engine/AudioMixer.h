#pragma once
// An audio mixer: named groups in a tree ("Master", "Master/Music", ...) and exposed float
// parameters. There is no sound output, so a mixer only answers what it holds.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine::Audio {

class AudioMixer;

class AudioMixerGroup : public Object {
public:
    AudioMixerGroup(std::string path, std::weak_ptr<AudioMixer> mixer);

    // The group's place in its mixer's tree, e.g. "Master/Music"; Name() is the last part.
    const std::string& Path() const { return path_; }
    std::shared_ptr<AudioMixer> audioMixer() const { return mixer_.lock(); }

private:
    std::string path_;
    std::weak_ptr<AudioMixer> mixer_;
};

class AudioMixer : public Object {
public:
    // A mixer with groups of these paths (each "Parent/Child" under its parent, in this order)
    // and these exposed parameters with their starting values.
    static std::shared_ptr<AudioMixer> Create(std::string name, const std::vector<std::string>& groupPaths,
                                              const std::map<std::string, float>& exposed = {});

    // The groups whose path is `subPath` or lies below it ("Master" finds "Master" and
    // "Master/Music"), in the order they were made; every group for "".
    std::vector<std::shared_ptr<AudioMixerGroup>> FindMatchingGroups(const std::string& subPath) const;
    // Sets an exposed parameter; false (nothing set) for a name that is not exposed.
    bool SetFloat(const std::string& name, float value);
    // The exposed parameter's value; nothing for a name that is not exposed.
    std::optional<float> GetFloat(const std::string& name) const;

private:
    AudioMixer() = default;

    std::vector<std::shared_ptr<AudioMixerGroup>> groups_;
    std::map<std::string, float> exposed_;
};

ORBINA_TYPE(AudioMixerGroup, "Vireo.Audio.AudioMixerGroup", "Vireo.AudioModule") {
    ORBINA_GETTER(audioMixer);
}
ORBINA_TYPE(AudioMixer, "Vireo.Audio.AudioMixer", "Vireo.AudioModule") {
    ORBINA_METHOD(FindMatchingGroups);
    ORBINA_METHOD(SetFloat);
}

} // namespace Engine::Audio
