#pragma once
// The kinds of in-memory download results.

#include <cstdint>

namespace Orbina::DownLoad::Default {

enum class DLType : std::int32_t { Bytes = 0, String = 1, Texture = 2, Audio = 3 };

} // namespace Orbina::DownLoad::Default
