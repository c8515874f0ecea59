/*
 * Pins down the order and timing of component callbacks, and how objects are destroyed, copied and
 * looked up. Most tests build small hierarchies, advance the engine with Step or StepFrames, and
 * compare the shared call list with an exact sequence. They often clear that list after the setup,
 * so that only the calls of the step under test remain. Small helper behaviours spawn, disable,
 * throw or hold references to provoke the harder cases.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "LifecycleRecorder.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Object.h"
#include "platform/engine/Time.h"
#include "platform/runtime/Exceptions.h"
#include "support/EngineHarness.h"

namespace EngineTests {
namespace {

using ::testing::ElementsAre;
using namespace Engine;

// A frame too short to take a fixed step.
constexpr float kShortFrame = 0.001f;

class LifecycleTest : public Orbina::Testing::EngineTest {
protected:
    // A fresh list for each test, since the fixture is built anew every time. It is handed to the
    // recorders and cleared between stages.
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
};

TEST_F(LifecycleTest, AddedToActiveObjectWakesAtOnceAndStartsOnceBeforeItsFirstUpdate) {
    auto go = GameObject::Create("a");
    go->AddComponent<Recorder>(calls, "a");
    EXPECT_THAT(*calls, ElementsAre("a.Awake", "a.OnEnable"));

    calls->clear();
    Step(0.02f);
    // No FixedUpdate is recorded in the first frame. In the second it comes ahead of Update, and
    // Start does not return.
    EXPECT_THAT(*calls, ElementsAre("a.Start", "a.Update", "a.LateUpdate"));

    calls->clear();
    Step(0.02f);
    EXPECT_THAT(*calls, ElementsAre("a.FixedUpdate", "a.Update", "a.LateUpdate"));
}

TEST_F(LifecycleTest, ObjectActivatedLaterWakesThenAndStartsOnce) {
    auto go = GameObject::Create("late");
    go->SetActive(false);
    go->AddComponent<Recorder>(calls, "late");
    StepFrames(2);
    // A behaviour added to an inactive object gets no callback at all, not even Awake, however
    // many frames pass.
    EXPECT_TRUE(calls->empty());

    go->SetActive(true);
    EXPECT_THAT(*calls, ElementsAre("late.Awake", "late.OnEnable"));
    StepFrames(3);
    EXPECT_THAT(TagsOf(*calls, "Start"), ElementsAre("late"));
    EXPECT_EQ(TagsOf(*calls, "Update").size(), 3u);

    calls->clear();
    // Switching off and on again repeats OnDisable and OnEnable but neither Awake nor Start. The
    // short frame keeps FixedUpdate out of the expected list.
    go->SetActive(false);
    go->SetActive(true);
    Step(kShortFrame);
    EXPECT_THAT(*calls, ElementsAre("late.OnDisable", "late.OnEnable", "late.Update", "late.LateUpdate"));
}

TEST_F(LifecycleTest, ChildOfInactiveParentWakesWhenTheParentIsActivated) {
    auto parent = GameObject::Create("parent");
    auto child = GameObject::Create("child");
    child->Transform()->SetParent(parent->Transform());
    // The parent is switched off before the component is added, so the child never counts as
    // active in the hierarchy although its own flag stays true.
    parent->SetActive(false);
    child->AddComponent<Recorder>(calls, "child");
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_TRUE(calls->empty());

    parent->SetActive(true);
    EXPECT_THAT(*calls, ElementsAre("child.Awake", "child.OnEnable"));
}

TEST_F(LifecycleTest, DisablingBeforeTheFirstFrameHoldsStartUntilEnabledAgain) {
    auto go = GameObject::Create("a");
    auto rec = go->AddComponent<Recorder>(calls, "a");
    // Awake and OnEnable have already run inside AddComponent, but Start was still due. Disabling
    // now holds it back, and the frame that follows records nothing more.
    rec->SetEnabled(false);
    Step();
    EXPECT_THAT(*calls, ElementsAre("a.Awake", "a.OnEnable", "a.OnDisable"));

    calls->clear();
    rec->SetEnabled(true);
    Step();
    Step();
    // Two frames ran after enabling, yet Start appears once.
    EXPECT_THAT(TagsOf(*calls, "Start"), ElementsAre("a"));
    EXPECT_THAT(TagsOf(*calls, "OnEnable"), ElementsAre("a"));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    auto go = GameObject::Create("doomed");
    auto rec = go->AddComponent<Recorder>(calls, "doomed");
    // A second reference to the same object, to show that a Ref does not keep its target alive: it
    // reads as null once the object is destroyed.
    Ref<GameObject> keep = go;
    Step(kShortFrame);
    calls->clear();

    // Destroy only marks the object. It still gets Update and LateUpdate in the coming frame, and
    // the teardown callbacks follow those.
    Object::Destroy(go);
    EXPECT_TRUE(keep);
    EXPECT_TRUE(calls->empty());
    Step(kShortFrame);
    EXPECT_THAT(*calls,
                ElementsAre("doomed.Update", "doomed.LateUpdate", "doomed.OnDisable", "doomed.OnDestroy"));
    EXPECT_FALSE(keep);
    EXPECT_TRUE(keep == nullptr);
    EXPECT_FALSE(rec);

    calls->clear();
    Step();
    EXPECT_TRUE(calls->empty());
}

TEST_F(LifecycleTest, DestroyWithDelayWaitsForScaledTime) {
    auto go = GameObject::Create("later");
    Object::Destroy(go, 0.1f);
    // Four frames of 0.02 reach 0.08, short of the 0.1 delay; two more reach 0.12, past it. The
    // checks avoid the fifth frame, where the sum would land on the limit itself and depend on
    // float rounding.
    StepFrames(4, 0.02f);
    EXPECT_TRUE(go);
    StepFrames(2, 0.02f);
    EXPECT_FALSE(go);
}

TEST_F(LifecycleTest, DestroyImmediateRunsDisableAndDestroyForTheWholeTreeBeforeReturning) {
    auto parent = GameObject::Create("p");
    auto child = GameObject::Create("c");
    child->Transform()->SetParent(parent->Transform());
    parent->AddComponent<Recorder>(calls, "p");
    child->AddComponent<Recorder>(calls, "c");
    calls->clear();

    Object::DestroyImmediate(parent);
    // Teardown makes two passes over the tree, parent before child in each: everything is disabled
    // first, and only then does the first OnDestroy run.
    EXPECT_THAT(*calls, ElementsAre("p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"));
    EXPECT_FALSE(parent);
    EXPECT_FALSE(child);
}

TEST_F(LifecycleTest, NeverWokenBehaviourGetsNoDestroyCallback) {
    auto go = GameObject::Create("sleeping");
    // Deactivated before the component is added, so Awake never runs. OnDisable and OnDestroy are
    // then left out too.
    go->SetActive(false);
    go->AddComponent<Recorder>(calls, "s");
    Object::DestroyImmediate(go);
    EXPECT_TRUE(calls->empty());
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesTheObject) {
    auto go = GameObject::Create("host");
    auto rec = go->AddComponent<Recorder>(calls, "r");
    calls->clear();
    Object::DestroyImmediate(rec);
    EXPECT_THAT(*calls, ElementsAre("r.OnDisable", "r.OnDestroy"));
    EXPECT_TRUE(go);
    EXPECT_FALSE(go->GetComponent<Recorder>());
}

TEST_F(LifecycleTest, DestroyingTheTransformIsRefused) {
    auto go = GameObject::Create("host");
    // The refusal is a logged error, not an exception, and the transform stays usable.
    Object::DestroyImmediate(go->Transform());
    EXPECT_TRUE(go->Transform());
    EXPECT_TRUE(HasLog("Can't destroy Transform component of 'host'", LogType::Error));
}

// Adds a recorder to a new object from inside its own Update, once.
class Spawner : public Behaviour {
public:
    explicit Spawner(std::shared_ptr<Calls> calls) : calls_(std::move(calls)) {}
    void Update() override {
        // Without the flag, each Update would create one more object.
        if (!spawned_) {
            spawned_ = true;
            GameObject::Create("spawned")->AddComponent<Recorder>(calls_, "spawned");
        }
    }

private:
    std::shared_ptr<Calls> calls_;
    bool spawned_ = false;
};

TEST_F(LifecycleTest, BehaviourAddedDuringUpdateWaitsForTheNextFrame) {
    GameObject::Create("spawner")->AddComponent<Spawner>(calls);
    Step(kShortFrame);
    // The new behaviour wakes at once, in the middle of the Update phase, but takes no part in the
    // rest of that frame: not even its LateUpdate runs. Start comes with the next frame.
    EXPECT_THAT(*calls, ElementsAre("spawned.Awake", "spawned.OnEnable"));
    calls->clear();
    Step(kShortFrame);
    EXPECT_THAT(*calls, ElementsAre("spawned.Start", "spawned.Update", "spawned.LateUpdate"));
}

// Disables another behaviour from its Update.
class Disabler : public Behaviour {
public:
    Ref<Behaviour> target;
    void Update() override {
        // The target is unset during the first frame of the test, so the reference is checked
        // before use; going through an empty Ref throws.
        if (target) {
            target->SetEnabled(false);
        }
    }
};

TEST_F(LifecycleTest, BehaviourDisabledDuringAPhaseIsSkippedForTheRestOfIt) {
    auto go = GameObject::Create("a");
    // The order of the two AddComponent calls matters: the disabler updates first, so the victim
    // is switched off before its own turn.
    auto disabler = go->AddComponent<Disabler>();
    auto rec = go->AddComponent<Recorder>(calls, "victim");
    // This frame gets the victim's Start out of the way while the disabler still has no target.
    // The next frame then shows only OnDisable, with both Update and LateUpdate skipped.
    Step(kShortFrame);
    calls->clear();
    disabler->target = rec;
    Step(kShortFrame);
    EXPECT_THAT(*calls, ElementsAre("victim.OnDisable"));
}

class Thrower : public Behaviour {
public:
    void Update() override { throw std::runtime_error("update went wrong"); }
};

TEST_F(LifecycleTest, ExceptionInOneUpdateIsLoggedAndTheOthersStillRun) {
    GameObject::Create("first")->AddComponent<Recorder>(calls, "first");
    // The throwing behaviour sits between two recorders, so "last" shows that the phase goes on
    // past the failure. It throws again in the second frame, hence two logged exceptions: a
    // failure does not disable the behaviour.
    GameObject::Create("bad")->AddComponent<Thrower>();
    GameObject::Create("last")->AddComponent<Recorder>(calls, "last");
    StepFrames(2);
    EXPECT_THAT(TagsOf(*calls, "Update"), ElementsAre("first", "last", "first", "last"));
    EXPECT_THAT(TagsOf(*calls, "LateUpdate"), ElementsAre("first", "last", "first", "last"));
    EXPECT_EQ(Harness().CountLog(LogType::Exception), 2);
    EXPECT_TRUE(HasLog("update went wrong", LogType::Exception));
}

class ThrowingAwake : public Behaviour {
public:
    void Awake() override { throw std::runtime_error("awake failed"); }
};

TEST_F(LifecycleTest, ExceptionInAwakeIsLoggedAndAddComponentReturns) {
    auto go = GameObject::Create("a");
    auto c = go->AddComponent<ThrowingAwake>();
    // The component stays attached and its reference valid even though its Awake failed.
    EXPECT_TRUE(c);
    EXPECT_TRUE(HasLog("awake failed", LogType::Exception));
}

TEST_F(LifecycleTest, RefReadsNullAfterDestroyAndThrowsOnAccess) {
    auto go = GameObject::Create("a");
    Ref<GameObject> other = go;
    // References of different static types compare by the object they point to.
    Ref<Object> asObject = go;
    EXPECT_TRUE(other == go);
    EXPECT_TRUE(asObject == go);
    EXPECT_FALSE(other == GameObject::Create("b"));

    Object::DestroyImmediate(go);
    EXPECT_TRUE(other == nullptr);
    EXPECT_TRUE(nullptr == other);
    // Get() and comparisons tolerate a destroyed target and report null, whereas -> and * throw.
    EXPECT_EQ(other.Get(), nullptr);
    EXPECT_THROW(other->Name(), Runtime::NullReferenceException);
    EXPECT_THROW((void)*other, Runtime::NullReferenceException);
    Ref<GameObject> empty;
    EXPECT_TRUE(empty == other); // both read as null
    EXPECT_THROW(empty->SetActive(true), Runtime::NullReferenceException);
}

TEST_F(LifecycleTest, InstanceIdsAreUniqueAndStable) {
    auto a = GameObject::Create("a");
    int id = a->GetInstanceID();
    auto b = Object::Instantiate(a);
    EXPECT_NE(b->GetInstanceID(), id);
    EXPECT_NE(a->Transform()->GetInstanceID(), b->Transform()->GetInstanceID());
    Object::DestroyImmediate(a);
    auto c = GameObject::Create("c");
    // Ids keep rising after an object is destroyed; the id freed by a is not handed to c.
    EXPECT_GT(c->GetInstanceID(), b->GetInstanceID());
    EXPECT_EQ(b->GetInstanceID(), b->GetInstanceID());
}

// A component with references inside and outside its hierarchy.
class Linker : public Behaviour {
public:
    int value = 0;
    // Inside a component, the types are named with their namespace: the members GameObject() and
    // Transform() hide them.
    Ref<Engine::Transform> child;
    Ref<Engine::GameObject> outside;
    Ref<Linker> peer;
    // A plain field, so copying carries its value along. This lets a test count wakes before and
    // after the copy.
    int awakes = 0;
    void Awake() override { ++awakes; }
    // Called for a copy so that its references can be redirected. Each Ref field has to be listed
    // here: one that is left out would go on pointing into the original hierarchy. A target
    // outside the copied tree is left as it is.
    void RemapReferences(const RemapTable& table) override {
        table.Remap(child);
        table.Remap(outside);
        table.Remap(peer);
    }
};

TEST_F(LifecycleTest, InstantiateCopiesTheHierarchyAndRemapsReferencesIntoTheCopy) {
    auto outside = GameObject::Create("outside");
    auto root = GameObject::Create("root");
    root->SetLayer(4);
    root->SetTag("Player");
    auto child = GameObject::Create("child");
    child->Transform()->SetParent(root->Transform());
    child->Transform()->SetLocalPosition(Vector3(1, 2, 3));
    auto childLinker = child->AddComponent<Linker>();
    auto linker = root->AddComponent<Linker>();
    linker->value = 42;
    linker->child = child->Transform();
    linker->outside = outside;
    linker->peer = childLinker;
    // The two linkers point at each other, so neither can be resolved by copying in one direction;
    // both copies must exist before the references are remapped.
    childLinker->peer = linker;

    auto copy = Object::Instantiate(root);
    ASSERT_TRUE(copy);
    // Only the root of the copy gets the "(Clone)" suffix; the child keeps its name.
    EXPECT_EQ(copy->Name(), "root(Clone)");
    EXPECT_EQ(copy->Layer(), 4);
    EXPECT_TRUE(copy->CompareTag("Player"));
    ASSERT_EQ(copy->Transform()->ChildCount(), 1);
    auto copiedChild = copy->Transform()->GetChild(0);
    EXPECT_EQ(copiedChild->Name(), "child");
    EXPECT_EQ(copiedChild->LocalPosition(), Vector3(1, 2, 3));

    auto copiedLinker = copy->GetComponent<Linker>();
    ASSERT_TRUE(copiedLinker);
    EXPECT_FALSE(copiedLinker == linker);
    EXPECT_EQ(copiedLinker->value, 42);
    EXPECT_TRUE(copiedLinker->child == copiedChild);
    // This object is not part of the copied tree, so the copy shares it with the template.
    EXPECT_TRUE(copiedLinker->outside == outside);
    auto copiedChildLinker = copiedChild->GetComponent<Linker>();
    EXPECT_TRUE(copiedLinker->peer == copiedChildLinker);
    EXPECT_TRUE(copiedChildLinker->peer == copiedLinker);
    // Fields are copied as they were (awakes was 1) and the copy wakes once on its own.
    EXPECT_EQ(copiedLinker->awakes, 2);
    EXPECT_EQ(linker->awakes, 1);
    // The template is untouched.
    EXPECT_TRUE(linker->child == child->Transform());
}

TEST_F(LifecycleTest, InstantiateUnderAParentKeepsLocalPlacementAndOfAComponentReturnsTheCopy) {
    auto parent = GameObject::Create("parent");
    parent->Transform()->SetPosition(Vector3(10, 0, 0));
    auto templ = GameObject::Create("templ");
    templ->Transform()->SetPosition(Vector3(1, 0, 0));
    auto linker = templ->AddComponent<Linker>();
    linker->value = 7;

    // Passing a component copies the object it sits on and returns the matching component of the
    // copy.
    auto copy = Object::Instantiate(linker, parent->Transform());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->value, 7);
    EXPECT_TRUE(copy->Transform()->Parent() == parent->Transform());
    // The template's local position (1, 0, 0) is kept under a parent at (10, 0, 0), so the copy
    // ends up at (11, 0, 0) in the world.
    EXPECT_EQ(copy->Transform()->Position(), Vector3(11, 0, 0));
}

TEST_F(LifecycleTest, InstantiateOfAnInactiveTemplateGivesAnInactiveCopyThatWakesWhenActivated) {
    auto templ = GameObject::Create("t");
    templ->SetActive(false);
    templ->AddComponent<Linker>();
    auto copy = Object::Instantiate(templ);
    EXPECT_FALSE(copy->ActiveSelf());
    // The template never woke, so the copied counter is 0, and activation brings it to 1.
    EXPECT_EQ(copy->GetComponent<Linker>()->awakes, 0);
    copy->SetActive(true);
    EXPECT_EQ(copy->GetComponent<Linker>()->awakes, 1);
}

TEST_F(LifecycleTest, InstantiateOfNullThrows) {
    Ref<GameObject> none;
    EXPECT_THROW(Object::Instantiate(none), Runtime::ArgumentException);
}

class NoCopy : public Behaviour {
public:
    NoCopy() = default;
    // With no copy constructor the class can still be added to an object. The refusal comes at run
    // time, when something tries to copy it.
    NoCopy(const NoCopy&) = delete;
};

TEST_F(LifecycleTest, InstantiateOfAComponentWithoutCopyIsNotSupported) {
    auto templ = GameObject::Create("t");
    templ->AddComponent<NoCopy>();
    EXPECT_THROW(Object::Instantiate(templ), Runtime::NotSupportedException);
}

TEST_F(LifecycleTest, ComponentQueries) {
    auto root = GameObject::Create("root");
    auto mid = GameObject::Create("mid");
    auto leaf = GameObject::Create("leaf");
    mid->Transform()->SetParent(root->Transform());
    leaf->Transform()->SetParent(mid->Transform());
    auto a = leaf->AddComponent<Linker>();
    auto b = leaf->AddComponent<Linker>();
    auto top = root->AddComponent<Recorder>(calls, "top");

    EXPECT_TRUE(leaf->GetComponent<Linker>() == a);
    EXPECT_EQ(leaf->GetComponents<Linker>().size(), 2u);
    // A query by base class finds the two linkers; the transform is not counted as a Behaviour.
    EXPECT_EQ(leaf->GetComponents<Behaviour>().size(), 2u);
    EXPECT_TRUE(root->GetComponentInChildren<Linker>() == a);
    EXPECT_EQ(root->GetComponentsInChildren<Linker>().size(), 2u);
    EXPECT_TRUE(a->GetComponentInParent<Recorder>() == top);
    EXPECT_TRUE(a->GetComponent<Transform>() == leaf->Transform());
    EXPECT_TRUE(a->GameObject() == leaf);
    EXPECT_EQ(a->Name(), "leaf");

    mid->SetActive(false);
    // The leaf's own flag is still set, but its parent is off, which is enough to hide it from the
    // default search. Passing true includes such objects.
    EXPECT_FALSE(root->GetComponentInChildren<Linker>());
    EXPECT_TRUE(root->GetComponentInChildren<Linker>(true) == a);
    EXPECT_TRUE(a->GetComponentInParent<Recorder>() == top); // the root is still active
    root->SetActive(false);
    EXPECT_FALSE(a->GetComponentInParent<Recorder>());
    EXPECT_TRUE(a->GetComponentInParent<Recorder>(true) == top);
}

TEST_F(LifecycleTest, FindObjectOfTypeSkipsInactiveObjectsUnlessAsked) {
    auto inactive = GameObject::Create("inactive");
    inactive->SetActive(false);
    auto hidden = inactive->AddComponent<Linker>();
    EXPECT_FALSE(Object::FindObjectOfType<Linker>());
    EXPECT_TRUE(Object::FindObjectOfType<Linker>(true) == hidden);

    auto shown = GameObject::Create("active")->AddComponent<Linker>();
    EXPECT_TRUE(Object::FindObjectOfType<Linker>() == shown);
    EXPECT_EQ(Object::FindObjectsOfType<Linker>().size(), 1u);
    EXPECT_EQ(Object::FindObjectsOfType<Linker>(true).size(), 2u);

    Object::DontDestroyOnLoad(shown);
    // An object moved out of scene unloading is still found by type.
    EXPECT_TRUE(Object::FindObjectOfType<Linker>() == shown);
}

TEST_F(LifecycleTest, GameObjectFindByNameAndPathOverActiveObjects) {
    auto root = GameObject::Create("root");
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b");
    a->Transform()->SetParent(root->Transform());
    b->Transform()->SetParent(a->Transform());
    auto kept = GameObject::Create("kept");
    Object::DontDestroyOnLoad(kept);

    EXPECT_TRUE(GameObject::Find("b") == b);
    // A path without a leading slash may begin at any level, while a leading slash ties it to a
    // root object. So "/a/b" fails because a has a parent, and "root/b" fails because it skips a
    // level.
    EXPECT_TRUE(GameObject::Find("a/b") == b);
    EXPECT_TRUE(GameObject::Find("/root/a/b") == b);
    EXPECT_FALSE(GameObject::Find("/a/b"));
    EXPECT_FALSE(GameObject::Find("root/b"));
    EXPECT_TRUE(GameObject::Find("kept") == kept);
    EXPECT_FALSE(GameObject::Find("missing"));

    a->SetActive(false);
    // Switching off a also hides b below it, by plain name as well as by path.
    EXPECT_FALSE(GameObject::Find("b"));
    EXPECT_FALSE(GameObject::Find("a/b"));
}

TEST_F(LifecycleTest, LayersAndTags) {
    struct Case {
        int layer;
        const char* name;
    };
    for (auto c : {Case{0, "Default"}, Case{1, "TransparentFX"}, Case{2, "Ignore Raycast"}, Case{4, "Water"},
                   Case{5, "UI"}}) {
        EXPECT_EQ(LayerMask::LayerToName(c.layer), c.name);
        EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer);
    }
    // An unnamed layer and a number outside the range both give an empty name. In the other
    // direction, an unknown or empty name gives -1.
    EXPECT_EQ(LayerMask::LayerToName(3), "");
    EXPECT_EQ(LayerMask::LayerToName(32), "");
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);
    EXPECT_EQ(LayerMask::NameToLayer("Cards"), -1);
    LayerMask::SetLayerName(8, "Cards");
    EXPECT_EQ(LayerMask::NameToLayer("Cards"), 8);
    EXPECT_THROW(LayerMask::SetLayerName(32, "x"), Runtime::ArgumentOutOfRangeException);

    auto go = GameObject::Create("g");
    EXPECT_EQ(go->Layer(), 0);
    EXPECT_EQ(go->Tag(), "Untagged");
    go->SetLayer(31);
    // Unlike SetLayerName, an out-of-range value here does not throw: it logs an error and the
    // object stays on layer 31.
    go->SetLayer(32);
    EXPECT_EQ(go->Layer(), 31);
    EXPECT_TRUE(HasLog("layer needs to be in the range [0...31]", LogType::Error));
}

TEST_F(LifecycleTest, ACopiedComponentHasTheSourcesFieldsAndWakesAsANewOne) {
    // This local list hides the fixture's member of the same name.
    auto calls = std::make_shared<Calls>();
    auto source = Engine::GameObject::Create("source").Lock();
    auto original = source->AddComponent<Recorder>(calls, "a").Lock();
    original->SetEnabled(false);
    auto target = Engine::GameObject::Create("target").Lock();
    // Drops the callbacks of the source, so that what remains in the list comes from the copy
    // alone.
    calls->clear();
    // The call returns a less specific type, so the result is cast back; the cast yields null if
    // the copy were not a Recorder.
    auto copy = std::dynamic_pointer_cast<Recorder>(target->AddComponentCopy(*original).Lock());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->Tag(), "a");
    EXPECT_FALSE(copy->Enabled());
    EXPECT_EQ(copy->GameObject().Lock(), target);
    EXPECT_EQ(*calls, (Calls{"a.Awake"})); // disabled, like its source: woken, not enabled
    EXPECT_EQ(target->GetComponents<Recorder>().size(), 1u);
    // A transform cannot be added to another object this way, and the attempt throws.
    EXPECT_THROW(target->AddComponentCopy(*source->Transform().Lock()), Runtime::InvalidOperationException);
}

} // namespace
} // namespace EngineTests
