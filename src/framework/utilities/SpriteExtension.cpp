/*
 * Overwrites one kind of per-vertex data on a target sprite with data read from a reference
 * sprite, which is left as it was. Blend weights are fitted to the target's vertex count, while
 * positions and tangents are handed over as they are. The attribute-driven method shares the blend
 * weight path with the two named ones.
 */
#include "framework/utilities/SpriteExtension.h"

#include <vector>

#include "platform/engine/VertexAttribute.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework {

namespace {

void Require(const SpriteExtension::SpritePtr& target, const SpriteExtension::SpritePtr& reference) {
    if (!target || !reference) {
        throw Runtime::NullReferenceException("No object: the sprite is null.");
    }
}

} // namespace

void SpriteExtension::InjectBoneWeights(const SpritePtr& target, const SpritePtr& reference) {
    InjectVertexBlendWeights(target, reference);
}

void SpriteExtension::InjectVertexBlendWeights(const SpritePtr& target, const SpritePtr& reference) {
    Require(target, reference);
    const std::vector<Engine::Vector4>& source = reference->GetVertexBlendWeights();
    const std::size_t count = static_cast<std::size_t>(target->GetVertexCount());
    // This must come before the loop, where an empty source would mean a modulo by zero. A target
    // without vertices passes and gets an empty list.
    if (count > 0 && source.empty()) {
        throw Runtime::InvalidOperationException("The reference sprite has no blend weights to inject.");
    }
    std::vector<Engine::Vector4> weights(count);
    for (std::size_t i = 0; i < count; ++i) {
        // With 3 source weights and 7 vertices the indices run 0, 1, 2, 0, 1, 2, 0; surplus source
        // weights are ignored.
        weights[i] = source[i % source.size()];
    }
    target->SetVertexBlendWeights(weights);
}

void SpriteExtension::InjectBoneVertexProperty(const SpritePtr& target, const SpritePtr& reference,
                                               int attribute) {
    Require(target, reference);
    // Tested before the cast, so the switch only sees defined enumeration values.
    const auto kind = Engine::IsVertexAttribute(attribute) ? static_cast<Engine::VertexAttribute>(attribute)
                                                           : Engine::VertexAttribute::Position;
    switch (kind) {
    case Engine::VertexAttribute::Position:
        target->SetVertexPositions(reference->GetVertexPositions());
        break;
    case Engine::VertexAttribute::Tangent:
        target->SetVertexTangents(reference->GetVertexTangents());
        break;
    case Engine::VertexAttribute::BlendWeight:
        InjectVertexBlendWeights(target, reference);
        break;
    default:
        break;
    }
}

} // namespace Orbina::Framework
