#pragma once
// An audio manager on its own object, with the mixer groups Master, Music, Sound and Voice, clips
// made in memory, and a catalog of clips built by the bundle tool when a test needs loads.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/resources/ResourcesFixture.h"
#include "modules/audio/AudioManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/PlayerPrefs.h"

namespace AudioTests {

using Orbina::Modules::Audio::AudioManager;
using Orbina::Modules::Audio::AudioPlay;
using Orbina::Modules::Audio::AudioState;
using Orbina::Modules::Audio::AudioType;

class AudioModuleTest : public ResourcesTesting::CatalogTest {
protected:
    void SetUp() override { Engine::PlayerPrefs::ResetForTests(); }

    // A clip of `seconds` at 1000 samples a second.
    static std::shared_ptr<Engine::AudioClip> Clip(const std::string& name, float seconds) {
        auto clip = std::make_shared<Engine::AudioClip>(1, 1000, static_cast<int>(seconds * 1000.0f + 0.5f));
        clip->SetName(name);
        return clip;
    }

    // The manager, woken on an object of its own (with the mixer unless withMixer is false).
    AudioManager& Manager(bool withMixer = true) {
        auto object = Engine::GameObject::Create("AudioManager").Lock();
        object->SetActive(false);
        auto manager = object->AddComponent<AudioManager>().Lock();
        if (withMixer)
            manager->_masterAudioMixer = Engine::Audio::AudioMixer::Create(
                "Mixer", {"Master", "Master/Music", "Master/Sound", "Master/Voice"}, {{"MusicVol", 0.0f}});
        manager->defaultClip = Clip("default", 0.25f);
        object->SetActive(true);
        manager_ = manager;
        return *manager;
    }

    int Children() const { return manager_->Transform()->ChildCount(); }

    std::shared_ptr<AudioManager> manager_;
};

} // namespace AudioTests
