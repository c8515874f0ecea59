#pragma once
// An audio clip. There is no audio output, so a clip is its name, format and length: channels,
// sample rate and samples per channel, read from a WAV file's header.

#include <memory>
#include <string_view>

#include "platform/engine/Object.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine {

class AudioClip : public Object {
public:
    AudioClip(int channels, int frequency, int samples);

    // Reads a RIFF/WAVE file's "fmt " and "data" chunks (PCM or IEEE float). A file that is not
    // such a WAV file is a FormatException.
    static std::shared_ptr<AudioClip> FromWav(std::string_view bytes);

    int Channels() const { return channels_; }
    int Frequency() const { return frequency_; }
    // Samples per channel.
    int Samples() const { return samples_; }
    // Seconds: Samples() / Frequency() (0 for a frequency of 0).
    float Length() const;

private:
    int channels_;
    int frequency_;
    int samples_;
};

ORBINA_TYPE(AudioClip, "Vireo.AudioClip", "Vireo.CoreModule") {
    t.Base<Object>();
    t.Property<&AudioClip::Length>("length");
    t.Property<&AudioClip::Samples>("samples");
    t.Property<&AudioClip::Channels>("channels");
    t.Property<&AudioClip::Frequency>("frequency");
}

} // namespace Engine
