/*
 * Cuts a body by comparing the clip with the body's outline and rebuilding its chain fixtures from
 * the polygons that remain. A world clip is first brought into local space; its relation to the
 * outline then leads to deletion, to a hole, to a split or to nothing. Holes and splits both end
 * in AddFixtures, which calls Initialize to find the outline again, and the renderer is redrawn
 * last. Old fixtures must be deleted before new ones are added, while the polygons taken from them
 * live on through shared pointers.
 */
#include "geometry/slice/Slicer2D.h"

#include <set>

#include "geometry/Geometric.h"
#include "geometry/slice/SliceManager.h"
#include "geometry/slice/SliceMeshRenderer.h"
#include "physics/components/HYManager.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Transform.h"

namespace Orbina::Modules::External::Slice2D {

using MathLib::Geometric;
using MathLib::PolyWithPoly;
using Physics::HYBody;
using Physics::HYFixtureChainShape;

// The component must be owned by a shared pointer when this is called. The result shares that
// ownership, so the manager's searches find the same slicer under the pointer it was registered
// with.
std::shared_ptr<Slicer2D> Slicer2D::Self() {
    return std::static_pointer_cast<Slicer2D>(shared_from_this());
}

std::vector<PlanePolygonPtr> Slicer2D::Polygons() const {
    std::vector<PlanePolygonPtr> lists;
    for (const auto& fixture : fixtures) {
        if (auto f = fixture.Lock())
            lists.push_back(f->GetPoints());
    }
    return lists;
}

bool Slicer2D::Slice(const PlanePolygon& clip) {
    if (disposed)
        return false;
    copy = std::make_shared<PlanePolygon>();
    copy->reserve(clip.size());
    auto transform = Transform().Lock();
    for (const Engine::Vector3& p : clip) {
        Engine::Vector3 local = transform->InverseTransformPoint(p);
        // The clip's own z is put back, so the object's depth does not enter the polygon; only x
        // and y matter for the cut.
        local.z = p.z;
        copy->push_back(local);
    }
    auto outline = fixtures.empty() ? nullptr : fixtures.front().Lock();
    if (!outline)
        return false;
    const bool result = Slice(outline->GetPoints(), copy);
    // Redrawn whatever the result was. After a deletion the reference may no longer lock, and
    // Render itself returns on a disposed slicer.
    if (auto r = renderer.Lock())
        r->Render();
    return result;
}

bool Slicer2D::Slice(const PlanePolygonPtr& cliped, const PlanePolygonPtr& clip) {
    holeList.clear();
    tmpHoleList.clear();
    switch (Geometric::GetPolyRelationShip(*cliped, *clip)) {
    case PolyWithPoly::BINCLUDEA:
        Delete();
        return false;
    case PolyWithPoly::AINCLUDEB:
        return Hole(clip);
    case PolyWithPoly::INTERSECT:
        break;
    default:
        return false;
    }
    // A strip from x 4 to 6 right across a 10 by 10 square leaves two pieces of 4 by 10: the first
    // goes to a new object, the second stays on this one.
    std::vector<PlanePolygonPtr> pieces = clipper.WeilerAtherton(cliped, clip, PolyCollectionType::ASUBB);
    if (pieces.empty())
        return false;
    const std::vector<PlanePolygonPtr> all = Polygons();
    // The first list is the outline, which the pieces replace, so only the holes after it are
    // taken; the check keeps begin() + 1 from being formed on an empty list.
    holeList.assign(all.begin() + (all.empty() ? 0 : 1), all.end());
    auto self = GameObject();
    bool result = false;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        PlanePolygonPtr piece = pieces[k];
        tmpHoleList.clear();
        for (const PlanePolygonPtr& hole : holeList) {
            switch (Geometric::GetPolyRelationShip(*piece, *hole)) {
            case PolyWithPoly::AINCLUDEB:
                tmpHoleList.push_back(hole);
                break;
            case PolyWithPoly::INTERSECT: {
                // A hole across the piece's edge takes a bite out of it; when that leaves no
                // polygon, the piece stays as it was, without that hole.
                auto bitten = clipper.WeilerAtherton(piece, hole, PolyCollectionType::ASUBB);
                if (!bitten.empty())
                    piece = bitten.front();
                break;
            }
            // Any other relation leaves the piece as it is. The holes are walked again for every
            // piece, so one lying outside this piece can still end up in another.
            default:
                break;
            }
        }
        tmpHoleList.push_back(piece);
        Engine::Ref<Engine::GameObject> target;
        // DeleteFixtures takes every chain fixture on the object, so it has to run before this
        // object's new ones are added. Waiting for the last piece leaves the source in place while
        // the others are modelled on it.
        if (k + 1 == pieces.size()) {
            DeleteFixtures();
            target = self;
        } else {
            target = CreateGameObject();
        }
        // Overwritten on each round, so the value returned is that of the last piece: whether this
        // object still has a polygon large enough to keep.
        result = AddFixtures(target, tmpHoleList);
    }
    return result;
}

// Carries the new hole in current and lets it grow as it meets the old ones: holes clear of it are
// kept, crossing ones are merged in, enclosed ones vanish. The body is then rebuilt from the kept
// holes, the grown hole and the old outline.
bool Slicer2D::Hole(const PlanePolygonPtr& clip) {
    PlanePolygonPtr current = std::make_shared<PlanePolygon>(*clip);
    std::vector<PlanePolygonPtr> kept;
    const std::vector<PlanePolygonPtr> all = Polygons();
    for (std::size_t i = 1; i < all.size(); ++i) {
        const PlanePolygonPtr& hole = all[i];
        switch (Geometric::GetPolyRelationShip(*current, *hole)) {
        case PolyWithPoly::NOINCLUDE:
            kept.push_back(hole);
            break;
        case PolyWithPoly::INTERSECT: {
            std::vector<PlanePolygonPtr> merged =
                clipper.WeilerAtherton(hole, current, PolyCollectionType::AUNIONB);
            if (merged.empty()) {
                current = hole;
            } else if (merged.size() == 1) {
                current = merged.front();
            } else {
                // The largest ring is the grown hole; the rings it encloses are body parts that
                // the hole now cuts off, each a piece of its own.
                std::size_t best = 0;
                // Collects former largest rings that cross the larger ring replacing them; these
                // are not made into pieces. With areas 3, 20 and 5, best ends at index 1, ring 2
                // becomes an object, and so does ring 0 unless it crosses ring 1.
                std::set<std::size_t> swallowed;
                for (std::size_t k = 1; k < merged.size(); ++k) {
                    const PolyWithPoly relation = Geometric::GetPolyRelationShip(*merged[k], *merged[best]);
                    if (Geometric::PolyArea(*merged[k]) > Geometric::PolyArea(*merged[best])) {
                        if (relation == PolyWithPoly::INTERSECT)
                            swallowed.insert(best);
                        best = k;
                    }
                }
                for (std::size_t k = 0; k < merged.size(); ++k) {
                    if (k != best && !swallowed.count(k))
                        AddFixtures(CreateGameObject(), {merged[k]});
                }
                current = merged[best];
            }
            break;
        }
        // An existing hole already encloses the cut, so it takes the cut's place and is compared
        // with the holes that follow.
        case PolyWithPoly::BINCLUDEA:
            current = hole;
            break;
        default: // the hole lies inside the clip: absorbed
            break;
        }
    }
    // The outline may go last, because Initialize finds it by enclosure and not by position.
    kept.push_back(current);
    if (!all.empty())
        kept.push_back(all.front());
    DeleteFixtures();
    return AddFixtures(GameObject(), kept);
}

bool Slicer2D::AddFixtures(const Engine::Ref<Engine::GameObject>& go,
                           const std::vector<PlanePolygonPtr>& poly) {
    auto object = go.Lock();
    if (!object)
        return false;
    auto owner = object->GetComponent<HYBody>().Lock();
    bool added = false;
    for (const PlanePolygonPtr& polygon : poly) {
        // Written as a negation so that an area that is not a number is dropped too. A 0.5 by 0.5
        // square has exactly 0.25 and is dropped; a hole that small simply closes while the
        // outline stays.
        if (!(Geometric::PolyArea(*polygon) > 0.25f))
            continue;
        auto fixture = object->AddComponent<HYFixtureChainShape>().Lock();
        fixture->IsLoop = true;
        fixture->IsEdge = true;
        fixture->DefinePoints(*polygon);
        if (owner)
            fixture->Initialise(*owner);
        added = true;
    }
    if (added) {
        // The slicer's fixture list is stale or empty at this point; Initialize refills it from
        // the components just added.
        if (auto slicer = object->GetComponent<Slicer2D>().Lock())
            slicer->Initialize();
        return true;
    }
    if (owner)
        owner->Delete();
    else
        Engine::Object::DestroyImmediate(Engine::Ref<Engine::Object>(object));
    return false;
}

Engine::Ref<Engine::GameObject> Slicer2D::CreateGameObject() {
    auto source = GameObject().Lock();
    auto transform = Transform().Lock();
    auto piece = Engine::GameObject::Create(source->Name()).Lock();
    piece->SetLayer(source->Layer());
    // The parent is set before position and rotation, since reparenting without keeping the world
    // placement would move the piece. The polygons are in the source's local space and need the
    // same placement to appear where they were cut.
    piece->Transform()->SetParent(transform->Parent(), false);
    piece->Transform()->SetPosition(transform->Position());
    piece->Transform()->SetRotation(transform->Rotation());

    auto pieceBody = piece->AddComponent<HYBody>().Lock();
    if (auto b = body.Lock()) {
        pieceBody->BodyType = b->BodyType;
        pieceBody->LinearDamping = b->LinearDamping;
        pieceBody->AngularDamping = b->AngularDamping;
        pieceBody->GravityScale = b->GravityScale;
        pieceBody->FixedRotation = b->FixedRotation;
    }
    if (auto manager = Engine::Object::FindObjectOfType<Physics::HYManager>())
        pieceBody->Initialise(*manager);
    // The order matters: SliceMeshRenderer's Awake sizes its box from the slicer's texture and
    // looks up the mesh renderer and filter, so the texture and the copied components have to be
    // there before it is added.
    piece->AddComponent<Slicer2D>().Lock()->mainTexture = mainTexture;
    Slicer2DComponents::Copy(*this, piece);
    piece->AddComponent<SliceMeshRenderer>();
    return piece;
}

void Slicer2D::DeleteFixtures() {
    for (const auto& fixture : GetComponents<HYFixtureChainShape>())
        fixture->Delete();
    fixtures.clear();
}

void Slicer2D::Delete() {
    for (const auto& fixture : fixtures) {
        if (auto f = fixture.Lock())
            f->Delete();
    }
    fixtures.clear();
    if (auto b = body.Lock())
        b->Delete();
}

void Slicer2D::Initialize() {
    body = GetComponent<HYBody>();
    const auto chains = GetComponents<HYFixtureChainShape>();
    fixtures.clear();
    if (chains.empty())
        return;
    // The candidate gives way to each chain that encloses it. For hole A, outline, hole B it moves
    // from 0 to 1 and stays there, so the list becomes outline, hole A, hole B. One pass is enough
    // when the outline encloses every hole.
    std::size_t candidate = 0;
    for (std::size_t i = 1; i < chains.size(); ++i) {
        if (Geometric::GetPolyRelationShip(*chains[candidate]->GetPoints(), *chains[i]->GetPoints()) ==
            PolyWithPoly::BINCLUDEA)
            candidate = i;
    }
    fixtures.push_back(chains[candidate]);
    for (std::size_t i = 0; i < chains.size(); ++i) {
        if (i != candidate)
            fixtures.push_back(chains[i]);
    }
}

void Slicer2D::Start() {
    Initialize();
    // The name is stored because OnDestroy must queue the removal under the key used here, even if
    // the object's layer has changed since.
    layerMask = Engine::LayerMask::LayerToName(GameObject()->Layer());
    smanager = Engine::Object::FindObjectOfType<SliceManager>();
    if (auto manager = smanager.Lock())
        manager->AddSlicer(layerMask, Self());
    auto added = GameObject()->AddComponent<SliceMeshRenderer>();
    renderer = added;
    if (auto r = added.Lock())
        r->Render();
}

void Slicer2D::OnDestroy() {
    // From here on Slice returns false, which matters because the manager still holds and calls
    // this slicer until its removal is carried out.
    disposed = true;
    if (auto manager = smanager.Lock())
        manager->AddRemoveSlicer(layerMask, Self());
}

} // namespace Orbina::Modules::External::Slice2D
