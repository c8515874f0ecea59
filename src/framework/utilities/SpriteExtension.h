#pragma once
// Extension operations that scripts call to move per-vertex data from a reference sprite onto a
// target sprite (skinned sprites share the weights and shape of a prepared one). A missing sprite
// is a NullReferenceException. Main thread only.

#include <memory>

#include "platform/engine/Sprite.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework {

class SpriteExtension {
public:
    SpriteExtension() = delete;
    using SpritePtr = std::shared_ptr<Engine::Sprite>;

    // The same as InjectVertexBlendWeights.
    static void InjectBoneWeights(const SpritePtr& target, const SpritePtr& reference);
    // One blend weight per target vertex: the reference's in order, starting again from its first
    // when it has fewer. A reference without blend weights for a target with vertices is an
    // InvalidOperationException.
    static void InjectVertexBlendWeights(const SpritePtr& target, const SpritePtr& reference);
    // Copies one channel by its attribute number: position (0, and any number the vertex-attribute
    // enumeration does not define) copies the reference's positions, tangent (2) its tangents,
    // blend weight (12) runs InjectVertexBlendWeights; every other attribute does nothing. Positions
    // and tangents need as many vertices on both sprites (ArgumentException).
    static void InjectBoneVertexProperty(const SpritePtr& target, const SpritePtr& reference, int attribute);
};

ORBINA_TYPE(SpriteExtension, "Orbina.Framework.SpriteExtension", "orbina_framework_utilities") {
    using X = SpriteExtension;
    using S = Runtime::MemberFlags;
    t.Method<&X::InjectBoneWeights>("InjectBoneWeights", S::Static);
    t.Method<&X::InjectVertexBlendWeights>("InjectVertexBlendWeights", S::Static);
    t.Method<&X::InjectBoneVertexProperty>("InjectBoneVertexProperty", S::Static);
}

} // namespace Orbina::Framework
