/*
 * Gives a new piece the components of the object it was cut from, apart from those the slicing
 * code builds for it. Component types are looked up by registered name and checked against a skip
 * set; the rest are copied and then stripped of the native pointers that belong to the source. A
 * second pass, after everything has been added, carries over which behaviours are enabled.
 */
#include <set>
#include <string>
#include <typeinfo>

#include "framework/behaviours/LuaBehaviour.h"
#include "geometry/slice/Slicer2D.h"
#include "physics/components/HYAccelerators.h"
#include "physics/components/HYCorporeal.h"
#include "physics/components/HYParticleDestroyer.h"
#include "physics/components/HYParticleGroup.h" // HYSpawner.h names the group kind without defining it
#include "physics/components/HYParticleSystem.h"
#include "physics/components/HYSpawner.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/ui/Joint2D.h"

namespace Orbina::Modules::External::Slice2D {

namespace {

// typeid on a reference gives the component's actual class, not Component. A class the registry
// does not know gets an empty name, which is not in the skip set, so it is copied.
std::string FullNameOf(const Engine::Component& component) {
    const Runtime::TypeInfo* type = Runtime::TypeRegistry::Find(typeid(component));
    return type ? type->FullName() : std::string();
}

// The body, slicer and slice renderer are added by CreateGameObject and the chain fixtures by
// AddFixtures; copying them as well would double them. Names are compared exactly, so a derived
// class needs an entry of its own to be skipped.
const std::set<std::string>& Skipped() {
    static const std::set<std::string> names{
        "Vireo.Transform",
        "Vireo.EdgeCollider2D",
        "Vireo.BoxCollider2D",
        "Vireo.CapsuleCollider2D",
        "Vireo.CircleCollider2D",
        "Vireo.PolygonCollider2D",
        "Orbina.Physics.HYBody",
        "Orbina.Physics.HYFixtureChainShape",
        "Orbina.Physics.HYFixturePoly",
        "Orbina.Modules.External.Slice2D.Slicer2D",
        "Orbina.Modules.External.Slice2D.SliceMeshRenderer",
    };
    return names;
}

} // namespace

void Slicer2DComponents::Copy(Slicer2D& slicer, const Engine::Ref<Engine::GameObject>& gObject) {
    auto source = slicer.GameObject().Lock();
    auto target = gObject.Lock();
    if (!source || !target)
        return;
    for (const auto& ref : source->GetComponents<Engine::Component>()) {
        auto component = ref.Lock();
        if (!component)
            continue;
        if (Skipped().count(FullNameOf(*component)))
            continue;
        // A spring joint is created new and takes over only the connected body; its other settings
        // are not carried across.
        if (auto spring = std::dynamic_pointer_cast<Engine::SpringJoint2D>(component)) {
            target->AddComponent<Engine::SpringJoint2D>()->connectedBody = spring->connectedBody;
            continue;
        }
        auto copy = target->AddComponentCopy(*component).Lock();
        // The copy is a new component: it holds no native physics object or shape of the source's.
        if (auto thing = std::dynamic_pointer_cast<Physics::HYThing>(copy))
            thing->ThingPtr = nullptr;
        // These tests are separate ifs, not an else chain, so a component that belongs to several
        // of the kinds gets every reset that applies to it.
        if (auto corporeal = std::dynamic_pointer_cast<Physics::HYCorporeal>(copy))
            corporeal->SubPtrs.reset();
        if (auto accelerator = std::dynamic_pointer_cast<Physics::HYParticleAccelerator>(copy))
            accelerator->shape = nullptr;
        if (auto destroyer = std::dynamic_pointer_cast<Physics::HYParticleDestroyer>(copy))
            destroyer->Shape = nullptr;
        if (auto system = std::dynamic_pointer_cast<Physics::HYParticleSystem>(copy))
            system->PartSysPtr = nullptr;
        if (auto spawner = std::dynamic_pointer_cast<Physics::HYParticleSpawner>(copy))
            spawner->lastgroup = nullptr;
        if (auto lua = std::dynamic_pointer_cast<Framework::Lunexs::Views::LuaBehaviour>(copy))
            lua->ReSetLua("");
        if (auto meshRenderer = std::dynamic_pointer_cast<Engine::MeshRenderer>(copy)) {
            // The values come from the source's mesh renderer as GetComponent finds it. Passing on
            // the shared material makes both objects refer to the same one.
            if (auto original = source->GetComponent<Engine::MeshRenderer>().Lock()) {
                meshRenderer->sortingLayerName = original->sortingLayerName;
                meshRenderer->sortingLayerID = original->sortingLayerID;
                meshRenderer->sortingOrder = original->sortingOrder;
                meshRenderer->SetSharedMaterial(original->sharedMaterial());
            }
        }
    }
    // Matches by exact class, and the first source behaviour of that class decides: several copies
    // of one class all take the state of the first. A behaviour with no counterpart keeps its
    // state. The piece's own Slicer2D is already present and takes the source slicer's state,
    // while its SliceMeshRenderer is added only after this call.
    const auto sourceBehaviours = source->GetComponentsInChildren<Engine::Behaviour>();
    for (const auto& ref : target->GetComponentsInChildren<Engine::Behaviour>()) {
        auto behaviour = ref.Lock();
        for (const auto& other : sourceBehaviours) {
            auto o = other.Lock();
            if (o && typeid(*o) == typeid(*behaviour)) {
                behaviour->SetEnabled(o->Enabled());
                break;
            }
        }
    }
}

} // namespace Orbina::Modules::External::Slice2D
