/*
 * Builds small scenes for cutting bodies and compares the rings of points that the cuts leave.
 * SetUp creates the physics manager and then the slice manager; Sliceable assembles one object,
 * initialises its body in world_ and runs a frame, so the slicer it returns has already started. A
 * test then cuts through that slicer or through slices_, and reads the result with Outline and
 * Area, or with SameRing where the start point and direction may differ.
 */
#pragma once
// Scenes of sliceable bodies over a real physics world: a physics manager, a slice manager, and
// bodies made of edge-loop chain fixtures with a slicer, a mesh filter and a mesh renderer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/Geometric.h"
#include "geometry/slice/SliceManager.h"
#include "geometry/slice/SliceMeshRenderer.h"
#include "geometry/slice/Slicer2D.h"
#include "physics/api/HYAPIBody.h"
#include "physics/components/HYBody.h"
#include "physics/components/HYFixture.h"
#include "physics/components/HYManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "support/EngineHarness.h"

namespace SliceTesting {

using Orbina::Geometry::PlanePolygon;
using Orbina::Geometry::PlanePolygonPtr;
using Orbina::Modules::External::Slice2D::SliceManager;
using Orbina::Modules::External::Slice2D::SliceMeshRenderer;
using Orbina::Modules::External::Slice2D::Slicer2D;
namespace Physics = Orbina::Physics;

inline PlanePolygon Rect(float x0, float y0, float x1, float y1) {
    return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

// Measures a copy, so nothing PolyArea does to its argument can reach the caller's ring.
inline float Area(const PlanePolygon& p) {
    PlanePolygon copy = p;
    return Orbina::Modules::External::MathLib::Geometric::PolyArea(copy);
}

// The same closed ring, from any start point and in either direction.
inline bool SameRing(const PlanePolygon& a, const PlanePolygon& b) {
    // Points are matched one to one, so an extra point on a straight side makes two rings differ
    // even when they enclose the same shape.
    if (a.size() != b.size())
        return false;
    const std::size_t n = a.size();
    auto near = [](const Engine::Vector3& p, const Engine::Vector3& q) {
        return std::fabs(p.x - q.x) < 1e-4f && std::fabs(p.y - q.y) < 1e-4f;
    };
    for (std::size_t start = 0; start < n; ++start) {
        for (int dir : {1, -1}) {
            bool all = true;
            // Adding n keeps the index from going below zero on the backward walk: with n = 6,
            // start = 1, dir = -1 and i = 3 it is (1 + 6 - 3) % 6 = 4. Without it the unsigned sum
            // would wrap round.
            for (std::size_t i = 0; i < n && all; ++i)
                all = near(a[i], b[(start + n + dir * static_cast<std::ptrdiff_t>(i)) % n]);
            if (all)
                return true;
        }
    }
    // Two empty rings also end here, as there is no start point to try.
    return false;
}

class SliceScene : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        Engine::Time::SetFixedDeltaTime(1.0f / 60.0f);
        auto physics = Engine::GameObject::Create("HYManager").Lock();
        // The object stays inactive while the manager is added, so world_ is already set when the
        // object is switched on.
        physics->SetActive(false);
        world_ = physics->AddComponent<Physics::HYManager>().Lock();
        physics->SetActive(true);
        slices_ = Engine::GameObject::Create("SliceManager").Lock()->AddComponent<SliceManager>().Lock();
    }

    // A static body whose outline and holes are edge loops, drawn with a texture of that size; it
    // registers with the slice manager at its start (the next frame).
    std::shared_ptr<Slicer2D> Sliceable(const PlanePolygon& outline,
                                        const std::vector<PlanePolygon>& holes = {},
                                        Engine::Vector3 position = {}, int layer = 0, int width = 512,
                                        int height = 256) {
        auto object = Engine::GameObject::Create("piece").Lock();
        // The layer must be set before the frame below, because the slicer registers under its
        // layer's name when it starts.
        object->SetLayer(layer);
        object->Transform()->SetPosition(position);
        auto body = object->AddComponent<Physics::HYBody>().Lock();
        // The outline comes first in the list, and Outline later relies on that order when it
        // takes the front polygon.
        for (const PlanePolygon* points : Lists(outline, holes)) {
            auto chain = object->AddComponent<Physics::HYFixtureChainShape>().Lock();
            // The rings do not repeat their first point, so the loop flag supplies the closing
            // edge: four points give four native edges.
            chain->IsLoop = true;
            *chain->pointsList = *points;
        }
        object->AddComponent<Engine::MeshFilter>();
        auto renderer = object->AddComponent<Engine::MeshRenderer>().Lock();
        renderer->SetSharedMaterial(
            std::make_shared<Engine::Material>(Engine::Shader::Find("Unlit/Texture")));
        auto slicer = object->AddComponent<Slicer2D>().Lock();
        slicer->mainTexture = std::make_shared<Engine::Texture2D>(width, height);
        body->Initialise(*world_);
        Step();
        return slicer;
    }

    // The live slicers of the scene (pieces made by slicing included).
    static std::vector<std::shared_ptr<Slicer2D>> Slicers() {
        std::vector<std::shared_ptr<Slicer2D>> out;
        for (const auto& s : Engine::Object::FindObjectsOfType<Slicer2D>())
            out.push_back(s.Lock());
        return out;
    }
    // Returns a copy, which later cuts leave unchanged. The slicer must hold at least one polygon,
    // since front() of an empty list is undefined.
    static PlanePolygon Outline(const Slicer2D& slicer) { return *slicer.Polygons().front(); }
    // Counts native edges, not fixture components: a square with one chain gives 4.
    static int NativeFixtures(const Slicer2D& slicer) {
        return Physics::HYAPIBody::GetBodyFixturesCount(slicer.body->ThingPtr);
    }

    std::shared_ptr<Physics::HYManager> world_;
    std::shared_ptr<SliceManager> slices_;

private:
    // The pointers refer to the caller's arguments, so the list must not outlive them.
    static std::vector<const PlanePolygon*> Lists(const PlanePolygon& outline,
                                                  const std::vector<PlanePolygon>& holes) {
        std::vector<const PlanePolygon*> lists{&outline};
        for (const auto& h : holes)
            lists.push_back(&h);
        return lists;
    }
};

} // namespace SliceTesting
