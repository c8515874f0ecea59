/*
 * Runs the play clock of audio sources. Play, Pause, UnPause and Stop change only flags and the
 * time; playback moves on through AdvanceAll, which walks the list in Live(). OnEnable and
 * OnDisable put a source on that list and take it off, with listed_ recording whether it is there.
 */
#include "platform/engine/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine {

namespace {

// The sources that are active and enabled, in the order they became so. Main thread only.
std::vector<AudioSource*>& Live() {
    static std::vector<AudioSource*> live;
    return live;
}

} // namespace

// playing_, paused_ and listed_ are left at their defaults, so a copy has the time but is stopped.
// Copying a true listed_ would make OnEnable skip the list, and the copy's clock would never run.
AudioSource::AudioSource(const AudioSource& other)
    : Behaviour(other), clip_(other.clip_), time_(other.time_), volume_(other.volume_), pitch_(other.pitch_),
      loop_(other.loop_), mute_(other.mute_), spatialBlend_(other.spatialBlend_),
      panStereo_(other.panStereo_), output_(other.output_) {}

AudioSource::~AudioSource() {
    // The list holds raw pointers, so a source still on it must be taken off before its memory
    // goes.
    if (listed_) {
        std::erase(Live(), this);
    }
}

void AudioSource::OnEnable() {
    if (!listed_) {
        Live().push_back(this);
        listed_ = true;
    }
}

void AudioSource::OnDisable() {
    if (listed_) {
        std::erase(Live(), this);
        listed_ = false;
    }
}

void AudioSource::Setclip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) {
        return;
    }
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::Settime(float seconds) {
    const float length = clip_ ? clip_->Length() : 0.0f;
    // Written as a negated test so that NaN also ends up at 0.
    if (!(seconds > 0.0f) || length <= 0.0f) {
        time_ = 0.0f;
        return;
    }
    // The largest float below the length is the limit: 10 seconds on a 2-second clip gives just
    // under 2, never the end itself.
    time_ = std::min(seconds, std::nextafter(length, 0.0f));
}

void AudioSource::Setvolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::Setpitch(float pitch) {
    pitch_ = std::clamp(pitch, -3.0f, 3.0f);
}

void AudioSource::SetspatialBlend(float blend) {
    spatialBlend_ = std::clamp(blend, 0.0f, 1.0f);
}

void AudioSource::SetpanStereo(float pan) {
    panStereo_ = std::clamp(pan, -1.0f, 1.0f);
}

void AudioSource::Play() {
    // Without a clip this stays false, so a clip set later needs another Play.
    playing_ = clip_ != nullptr;
    paused_ = false;
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0.0f;
}

void AudioSource::Pause() {
    // A stopped source is left alone, so paused_ is true only while playing_ is.
    if (playing_) {
        paused_ = true;
    }
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::Advance(float seconds) {
    if (!isPlaying() || !clip_) {
        return;
    }
    const double length = clip_->Length();
    if (length <= 0.0) {
        Stop();
        return;
    }
    double t = static_cast<double>(time_) + static_cast<double>(seconds) * pitch_;
    // A negative pitch runs the clock backwards, so the start of the clip is an end too.
    if (t >= length || t < 0.0) {
        if (!loop_) {
            Stop();
            return;
        }
        // fmod keeps the sign of t. For a length of 2, a t of 2.5 becomes 0.5, while -0.5 stays
        // -0.5 and the addition makes it 1.5.
        t = std::fmod(t, length);
        if (t < 0.0) {
            t += length;
        }
    }
    time_ = static_cast<float>(t);
}

void AudioSource::AdvanceAll(float seconds) {
    // A source that a callback takes away during the walk is not advanced after it went.
    const std::vector<AudioSource*> sources = Live();
    for (AudioSource* source : sources) {
        // Only the pointer's value is compared here; it may not be followed before the test, as
        // the source may have been destroyed since the list was copied.
        if (std::find(Live().begin(), Live().end(), source) != Live().end()) {
            source->Advance(seconds);
        }
    }
}

} // namespace Engine
