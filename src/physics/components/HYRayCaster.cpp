#include "physics/components/HYRayCaster.h"

#include "physics/api/HYAPIRaycast.h"
#include "physics/api/HYNativeBuffers.h"
#include "physics/components/HYManager.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Physics {

void HYRayCaster::Start() {
    if (!lpman)
        lpman = Engine::Object::FindObjectOfType<HYManager>();
}

std::vector<HYRayCastHit> HYRayCaster::RaycastWorld() {
    if (!lpman)
        lpman = Engine::Object::FindObjectOfType<HYManager>();
    // A cast without both end points (never set, or destroyed) has no ray: it fails as any missing
    // reference does, instead of reading an object that is not there.
    if (!Engine::IsObjectAlive(StartPoint.get()) || !Engine::IsObjectAlive(EndPoint.get()))
        throw Runtime::NullReferenceException("The ray caster needs both a start point and an end point.");
    const Engine::Vector3 start = StartPoint->Transform()->Position();
    const Engine::Vector3 end = EndPoint->Transform()->Position();
    const HYNativeRaycast cast = HYNativeBuffers::ReadRaycast(
        HYAPIRaycast::RaycastWorld(lpman->worldPtr, start.x, start.y, end.x, end.y,
                                   static_cast<std::int32_t>(Mode), QueryParticleSystem));
    std::vector<HYRayCastHit> hits;
    hits.reserve(cast.hits.size());
    for (const HYNativeRaycastHit& h : cast.hits)
        hits.push_back({h.isParticle ? HYRayCastHitType::HYParticle : HYRayCastHitType::HYFixture,
                        h.parentIndex,
                        {h.point.x, h.point.y, 0.0f},
                        {h.normal.x, h.normal.y, 0.0f},
                        h.index,
                        h.fraction});
    return hits;
}

} // namespace Orbina::Physics
