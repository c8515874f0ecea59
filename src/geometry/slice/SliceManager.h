#pragma once
// The scene's registry of sliceable bodies, by the name of their object's layer, and the entry point
// scripts call to cut: one clip polygon (world space, only x and y count) goes to every slicer of the
// chosen layers. A slicer destroyed meanwhile only waits in its layer's removal list, which the next
// pass over that layer empties after slicing, so the lists walked never change under the walk.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geometry/PlanePolygon.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::External::Slice2D {

class Slicer2D;

class SliceManager : public Engine::Behaviour {
public:
    // Set in the scene editor; changes nothing in the results.
    bool isDebug = false;
    std::map<std::string, std::vector<std::shared_ptr<Slicer2D>>> slicerDic;
    std::map<std::string, std::vector<std::shared_ptr<Slicer2D>>> removeDic;

    // Slices with every slicer of every layer whose bit is set in masks, layers 0 to 31 in order;
    // true when any slice did. Every slicer is called, also after a true. A clip of fewer than 3
    // points, or with a coordinate that is not finite, slices nothing (false).
    bool Slice(const Geometry::PlanePolygon& clip, std::int32_t masks);
    // The same for the slicers of one layer name.
    bool Slice(const Geometry::PlanePolygon& clip, const std::string& mask);
    // Registers a slicer under a layer name, once.
    void AddSlicer(const std::string& mask, const std::shared_ptr<Slicer2D>& slicer);
    // Queues a destroyed slicer for removal after the next pass over its layer.
    void AddRemoveSlicer(const std::string& mask, const std::shared_ptr<Slicer2D>& slicer);
    // Empties every slicer and removal list of the 32 layer names (the entries stay).
    void ClearSlicer();

    void Awake() override;
    void OnDestroy() override;

private:
    bool SliceLayer(const Geometry::PlanePolygon& clip, const std::string& name);
};

ORBINA_TYPE(SliceManager, "Orbina.Modules.External.Slice2D.SliceManager", "orbina_geometry_slice") {
    ORBINA_FIELD(isDebug);
    t.Method<static_cast<bool (SliceManager::*)(const Geometry::PlanePolygon&, std::int32_t)>(
        &SliceManager::Slice)>("Slice");
    t.Method<static_cast<bool (SliceManager::*)(const Geometry::PlanePolygon&, const std::string&)>(
        &SliceManager::Slice)>("Slice");
    ORBINA_METHOD(ClearSlicer);
}

} // namespace Orbina::Modules::External::Slice2D
