#pragma once
// Makes a physics body cuttable. The body is the object's HYBody with edge-loop chain fixtures in
// the object's local space: the one whose polygon holds all others is the outline, the others are
// holes. A slice subtracts a clip polygon from it: a clip over the whole body deletes it, a clip
// inside the outline becomes a hole (merging with the holes it touches), and a clip across the
// outline cuts it into pieces, each a body of its own. The last piece keeps this object; the others
// become new objects modelled on it (Slicer2DComponents::Copy). Pieces of area 0.25 or less are
// dropped, and an object left with none loses its body and is destroyed.
//
// The working lists are members reused by every call and hold nothing between calls; one slice
// runs to completion before the next (main thread only).

#include <memory>
#include <string>
#include <vector>

#include "geometry/PlanePolygon.h"
#include "geometry/WeilerAthertonClipper.h"
#include "physics/components/HYBody.h"
#include "physics/components/HYFixture.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Texture.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Modules::External::Slice2D {

class SliceManager;
class SliceMeshRenderer;

class Slicer2D : public Engine::Behaviour {
public:
    // The texture drawn on the body; every piece gets it.
    std::shared_ptr<Engine::Texture> mainTexture;
    // The name of the object's layer, taken at start: the key the slicer is registered under.
    std::string layerMask;
    Engine::Ref<Physics::HYBody> body;
    Engine::Ref<SliceManager> smanager;
    Engine::Ref<SliceMeshRenderer> renderer;
    // Set when the component is destroyed.
    bool disposed = false;
    // The outline first, then the holes in component order.
    std::vector<Engine::Ref<Physics::HYFixtureChainShape>> fixtures;

    Slicer2D() = default;
    // A copy has the settings and references, and working storage of its own.
    Slicer2D(const Slicer2D& other)
        : Engine::Behaviour(other), mainTexture(other.mainTexture), layerMask(other.layerMask),
          body(other.body), smanager(other.smanager), renderer(other.renderer), disposed(other.disposed),
          fixtures(other.fixtures) {}

    // Subtracts a world-space clip; true when the body was cut or holed and still exists.
    bool Slice(const PlanePolygon& clip);
    // The same on a local-space outline and clip (either list may be reversed in place).
    bool Slice(const PlanePolygonPtr& cliped, const PlanePolygonPtr& clip);
    // Turns a clip inside the outline into a hole, merged with the holes it crosses.
    bool Hole(const PlanePolygonPtr& clip);
    // Edge-loop chain fixtures on the object's body, one per polygon larger than 0.25; without
    // any, the body is deleted with its object.
    bool AddFixtures(const Engine::Ref<Engine::GameObject>& go, const std::vector<PlanePolygonPtr>& poly);
    // A new piece object modelled on this one: placement, body settings, texture, components.
    Engine::Ref<Engine::GameObject> CreateGameObject();
    // Deletes every fixture and the body (the object goes at once).
    void Delete();
    // Finds the body and orders the chain fixtures, outline first.
    void Initialize();

    void Start() override;
    void OnDestroy() override;

    // The outline's and holes' live point lists, in the order of fixtures.
    std::vector<PlanePolygonPtr> Polygons() const;

private:
    // Deletes every fixture of this object and empties fixtures.
    void DeleteFixtures();
    std::shared_ptr<Slicer2D> Self();

    PlanePolygonPtr copy;
    std::vector<PlanePolygonPtr> holeList;
    std::vector<PlanePolygonPtr> tmpHoleList;
    WeilerAthertonClipper clipper;
};

// Copies the components of a slicer's object onto a new piece object.
class Slicer2DComponents {
public:
    Slicer2DComponents() = delete;

    static void Copy(Slicer2D& slicer, const Engine::Ref<Engine::GameObject>& gObject);
};

ORBINA_TYPE(Slicer2D, "Orbina.Modules.External.Slice2D.Slicer2D", "orbina_geometry_slice") {
    ORBINA_FIELD(mainTexture);
    ORBINA_FIELD(layerMask);
    ORBINA_FIELD(disposed);
    t.Method<static_cast<bool (Slicer2D::*)(const PlanePolygon&)>(&Slicer2D::Slice)>("Slice");
    ORBINA_METHOD(Delete);
    ORBINA_METHOD(Initialize);
}

ORBINA_TYPE(Slicer2DComponents, "Orbina.Modules.External.Slice2D.Slicer2DComponents",
            "orbina_geometry_slice") {}

} // namespace Orbina::Modules::External::Slice2D
