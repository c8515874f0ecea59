#pragma once
// The channel and the state of an audio player.

#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::Audio {

// A channel's mixer group is the group at index value + 1 of the manager's groups.
enum class AudioType { Music = 0, Sound = 1, Voice = 2, None = 3 };
enum class AudioState { Idle = 0, IsPlaying = 1, Pause = 2, Stop = 3 };

ORBINA_TYPE(AudioType, "Orbina.Modules.Audio.AudioType", "orbina_modules_audio") {
    ORBINA_ENUM_VALUE(Music);
    ORBINA_ENUM_VALUE(Sound);
    ORBINA_ENUM_VALUE(Voice);
    ORBINA_ENUM_VALUE(None);
}
ORBINA_TYPE(AudioState, "Orbina.Modules.Audio.AudioState", "orbina_modules_audio") {
    ORBINA_ENUM_VALUE(Idle);
    ORBINA_ENUM_VALUE(IsPlaying);
    ORBINA_ENUM_VALUE(Pause);
    ORBINA_ENUM_VALUE(Stop);
}

} // namespace Orbina::Modules::Audio
