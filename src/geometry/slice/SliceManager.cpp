/*
 * Takes a clip polygon to the slicers listed under the wanted layer names and reports whether one
 * of them was cut. Both public cuts screen the clip once and then share one per-layer pass, which
 * slices first and only afterwards strikes off the slicers queued for removal. The two maps hold
 * shared pointers, so a queued slicer stays in memory at least until that pass or a clearing lets
 * go of it.
 */
#include "geometry/slice/SliceManager.h"

#include <algorithm>
#include <cmath>

#include "geometry/slice/Slicer2D.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"

namespace Orbina::Modules::External::Slice2D {

namespace {

bool Usable(const Geometry::PlanePolygon& clip) {
    if (clip.size() < 3)
        return false;
    return std::all_of(clip.begin(), clip.end(), [](const Engine::Vector3& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    });
}

} // namespace

void SliceManager::Awake() {
    if (Engine::Object::FindObjectsOfType<SliceManager>().size() > 1)
        Engine::Debug::LogError("There is more than one SliceManager in your scene. There can be only one!");
}

void SliceManager::OnDestroy() {
    ClearSlicer();
}

bool SliceManager::SliceLayer(const Geometry::PlanePolygon& clip, const std::string& name) {
    bool result = false;
    if (auto it = slicerDic.find(name); it != slicerDic.end()) {
        // The call stands left of the || so that it runs even when result is already true; the
        // other way round, the first hit would end the cutting.
        for (const auto& slicer : it->second)
            result = slicer->Slice(clip) || result;
    }
    if (auto it = removeDic.find(name); it != removeDic.end()) {
        // One erase is enough because AddSlicer keeps a slicer once per name; a queued slicer that
        // is not in the list is passed over.
        auto& slicers = slicerDic[name];
        for (const auto& gone : it->second) {
            if (auto found = std::find(slicers.begin(), slicers.end(), gone); found != slicers.end())
                slicers.erase(found);
        }
        it->second.clear();
    }
    return result;
}

bool SliceManager::Slice(const Geometry::PlanePolygon& clip, std::int32_t masks) {
    if (!Usable(clip))
        return false;
    bool result = false;
    for (int layer = 0; layer < 32; ++layer) {
        // Mask 5 (binary 101) reaches layers 0 and 2. The unsigned cast makes the shift bring in
        // zeros, also for a negative mask, where bit 31 is set.
        if ((static_cast<std::uint32_t>(masks) >> layer) & 1u)
            result = SliceLayer(clip, Engine::LayerMask::LayerToName(layer)) || result;
    }
    return result;
}

bool SliceManager::Slice(const Geometry::PlanePolygon& clip, const std::string& mask) {
    if (!Usable(clip))
        return false;
    return SliceLayer(clip, mask);
}

void SliceManager::AddSlicer(const std::string& mask, const std::shared_ptr<Slicer2D>& slicer) {
    auto& slicers = slicerDic[mask];
    if (std::find(slicers.begin(), slicers.end(), slicer) == slicers.end())
        slicers.push_back(slicer);
}

void SliceManager::AddRemoveSlicer(const std::string& mask, const std::shared_ptr<Slicer2D>& slicer) {
    removeDic[mask].push_back(slicer);
}

void SliceManager::ClearSlicer() {
    for (int layer = 0; layer < 32; ++layer) {
        const std::string name = Engine::LayerMask::LayerToName(layer);
        if (auto it = slicerDic.find(name); it != slicerDic.end())
            it->second.clear();
        if (auto it = removeDic.find(name); it != removeDic.end())
            it->second.clear();
    }
}

} // namespace Orbina::Modules::External::Slice2D
