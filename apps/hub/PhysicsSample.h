#pragma once
// The sample physics scene: water poured into a basin with crates falling into it, stepped for a
// while and pictured.

#include <cstddef>
#include <filesystem>

namespace PhysicsSample {

// Builds the scene in the running player, steps it for `seconds` of game time at the player's
// frame interval and writes the screen to `png` (an unwritable file throws). Returns the number
// of particles in the picture.
std::size_t Run(const std::filesystem::path& png, double seconds);

} // namespace PhysicsSample
