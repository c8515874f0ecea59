#pragma once
// The texture quality settings the host would apply: whether textures stream their mip levels,
// how many levels streaming may drop from a texture, and the global texture limit (mip levels
// skipped on every texture; 0 is full quality). Stored only: the software rasteriser always
// samples the full texture. Thread-safe.

namespace Engine {

class QualitySettings {
public:
    // Off by default.
    static bool StreamingMipmapsActive();
    static void SetStreamingMipmapsActive(bool active);
    // 2 by default.
    static int StreamingMipmapsMaxLevelReduction();
    static void SetStreamingMipmapsMaxLevelReduction(int levels);
    // 0 by default.
    static int MasterTextureLimit();
    static void SetMasterTextureLimit(int levels);
};

} // namespace Engine
