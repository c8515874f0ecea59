/*
 * Checks how SceneManager loads, activates and unloads scenes, and in what order its events and
 * the objects' own callbacks arrive. The fixture registers three small scenes whose builder
 * functions create one object apiece, and subscribes handlers that turn manager events into
 * strings in one list. Component callbacks go to a second list and the active scene seen during
 * Awake to a third, so a test triggers a load and then compares whole sequences. Synchronous loads
 * take effect inside the call, while asynchronous ones need a later Step. Tests clear the lists
 * after their setup loads when only the next operation matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LifecycleRecorder.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "support/EngineHarness.h"

namespace EngineTests {
namespace {

using ::testing::ElementsAre;
using namespace Engine;

// Registration order fixes the build indices the tests expect: First is 0 and Second is 1. The
// calls and activeAtAwake lists sit behind shared pointers because components hold on to them,
// while events is written only by the fixture's own handlers.
class SceneTest : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override {
        // Each scene holds one object named after it, with a recorder, and records the active
        // scene's name at the time its objects wake.
        for (const char* name : {"First", "Second", "Extra"}) {
            // The builder runs when the scene is loaded, not here, so it reads calls and
            // activeAtAwake through this at that time. Capturing the bare name pointer is fine
            // because it points to a string literal.
            SceneManager::RegisterScene(name, [this, name](Scene& scene) {
                // While the builder runs the scene must not yet count as loaded; that state comes
                // only after its objects exist.
                EXPECT_FALSE(scene.IsLoaded());
                auto go = GameObject::Create(std::string(name) + "Object");
                go->AddComponent<Recorder>(calls, name);
                go->AddComponent<ActiveSceneProbe>(activeAtAwake);
            });
        }
        SceneManager::SceneLoaded().Add(loadedHandler);
        SceneManager::SceneUnloaded().Add(unloadedHandler);
        SceneManager::ActiveSceneChanged().Add(activeHandler);
    }
    // The events are static and outlive the fixture, and the handlers capture this. Left
    // subscribed, they would write into a destroyed fixture during the next test's loads.
    void TearDown() override {
        SceneManager::SceneLoaded().Remove(loadedHandler);
        SceneManager::SceneUnloaded().Remove(unloadedHandler);
        SceneManager::ActiveSceneChanged().Remove(activeHandler);
    }

    // Captures which scene is active at the moment of Awake, something the events list can't show
    // because it holds no entry for waking objects.
    class ActiveSceneProbe : public Behaviour {
    public:
        explicit ActiveSceneProbe(std::shared_ptr<std::vector<std::string>> out) : out_(std::move(out)) {}
        void Awake() override { out_->push_back(SceneManager::GetActiveScene().Name()); }

    private:
        std::shared_ptr<std::vector<std::string>> out_;
    };

    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    std::shared_ptr<std::vector<std::string>> activeAtAwake = std::make_shared<std::vector<std::string>>();
    std::vector<std::string> events;
    // The delegates are members rather than temporaries so that TearDown can pass Remove the same
    // objects that SetUp passed to Add.
    Runtime::Delegate<void(Scene, LoadSceneMode)> loadedHandler{[this](Scene s, LoadSceneMode m) {
        events.push_back("loaded " + s.Name() + (m == LoadSceneMode::Single ? " single" : " additive"));
    }};
    Runtime::Delegate<void(Scene)> unloadedHandler{[this](Scene s) {
        events.push_back("unloaded " + s.Name());
    }};
    Runtime::Delegate<void(Scene, Scene)> activeHandler{[this](Scene from, Scene to) {
        events.push_back("active " + from.Name() + "->" + to.Name());
    }};
};

TEST_F(SceneTest, SingleLoadReplacesTheOtherScenesAndRaisesTheEventsInOrder) {
    SceneManager::LoadScene("First");
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "First");
    EXPECT_EQ(SceneManager::GetActiveScene().BuildIndex(), 0);
    EXPECT_TRUE(GameObject::Find("FirstObject"));
    // The new scene is already active when its objects wake, so anything they create in Awake
    // would belong to it and not to the scene being replaced.
    EXPECT_THAT(*activeAtAwake, ElementsAre("First"));
    // Lets the first scene's objects run their Start before the lists are cleared, so the
    // sequences below hold nothing left over from the first load.
    Step();
    events.clear();
    calls->clear();

    SceneManager::LoadScene("Second");
    EXPECT_THAT(events, ElementsAre("unloaded First", "active First->Second", "loaded Second single"));
    // No Start appears here because LoadScene wakes and enables the objects at once but Start
    // waits for a frame, and no Step follows this load.
    EXPECT_THAT(*calls, ElementsAre("First.OnDisable", "First.OnDestroy", "Second.Awake", "Second.OnEnable"));
    EXPECT_FALSE(GameObject::Find("FirstObject"));
    EXPECT_EQ(SceneManager::SceneCount(), 1);
    EXPECT_EQ(SceneManager::GetSceneAt(0).Name(), "Second");
    EXPECT_EQ(SceneManager::GetActiveScene().BuildIndex(), 1);
    EXPECT_FALSE(SceneManager::GetSceneByName("First").IsValid());
}

// The call is made on the child, yet the parent changes scene too, since a hierarchy can't be
// split between scenes. Of the recorders, only the one tagged First may report OnDestroy after the
// load.
TEST_F(SceneTest, ObjectsKeptAcrossLoadsSurviveASingleLoad) {
    SceneManager::LoadScene("First");
    auto kept = GameObject::Create("kept");
    kept->AddComponent<Recorder>(calls, "kept");
    auto child = GameObject::Create("keptChild");
    child->Transform()->SetParent(kept->Transform());
    Object::DontDestroyOnLoad(child); // moves the whole root
    EXPECT_EQ(kept->Scene().Name(), "DontDestroyOnLoad");
    calls->clear();

    SceneManager::LoadScene("Second");
    EXPECT_TRUE(kept);
    EXPECT_TRUE(child);
    EXPECT_TRUE(GameObject::Find("keptChild") == child);
    EXPECT_EQ(TagsOf(*calls, "OnDestroy"), std::vector<std::string>{"First"});
    // The scene that holds the kept objects is left out of the count, so only Second is counted.
    EXPECT_EQ(SceneManager::SceneCount(), 1);
}

TEST_F(SceneTest, AdditiveLoadKeepsTheActiveSceneAndSceneListing) {
    SceneManager::LoadScene("First");
    events.clear();
    SceneManager::LoadScene("Extra", LoadSceneMode::Additive);
    // There is no "active" entry: an additive load raises only the loaded event and leaves First
    // active.
    EXPECT_THAT(events, ElementsAre("loaded Extra additive"));
    EXPECT_EQ(SceneManager::SceneCount(), 2);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "First");
    EXPECT_EQ(SceneManager::GetSceneAt(1).Name(), "Extra");
    // With two scenes loaded the valid indices are 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW(SceneManager::GetSceneAt(2), Runtime::ArgumentOutOfRangeException);
    auto extra = SceneManager::GetSceneByName("Extra");
    ASSERT_TRUE(extra.IsLoaded());
    ASSERT_EQ(extra.RootCount(), 1);
    EXPECT_EQ(extra.GetRootGameObjects()[0]->Name(), "ExtraObject");

    EXPECT_TRUE(SceneManager::SetActiveScene(extra));
    EXPECT_EQ(events.back(), "active First->Extra");
    // New objects go to whichever scene is active, which is why the switch to Extra shows up in
    // where "made" lands.
    EXPECT_EQ(GameObject::Create("made")->Scene().Name(), "Extra");
    EXPECT_FALSE(SceneManager::SetActiveScene(Scene()));
}

TEST_F(SceneTest, UnknownSceneIsLoggedAndNothingHappens) {
    SceneManager::LoadScene("First");
    events.clear();
    SceneManager::LoadScene("Nowhere");
    EXPECT_TRUE(HasLog("Scene 'Nowhere' couldn't be loaded", LogType::Error));
    // The asynchronous form reports an unknown name by returning null, so callers must test the
    // operation before using it.
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "First");
    EXPECT_TRUE(GameObject::Find("FirstObject"));
}

// The call only queues the work: until the next Step the operation is not done and First stays
// active. That one Step then does the unload, the activation, the loaded event and the completion
// callback, which fires once.
TEST_F(SceneTest, AsyncLoadCompletesOnALaterFrame) {
    SceneManager::LoadScene("First");
    Step();
    events.clear();
    auto op = SceneManager::LoadSceneAsync("Second");
    ASSERT_NE(op, nullptr);
    int completed = 0;
    op->Completed().Add([&completed](AsyncOperation&) { ++completed; });
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "First");

    Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Second");
    EXPECT_THAT(events, ElementsAre("unloaded First", "active First->Second", "loaded Second single"));
    // The new scene's objects start in that same frame.
    EXPECT_THAT(TagsOf(*calls, "Start"), ElementsAre("First", "Second"));
}

// Operations finish in the order they were queued. The held load stops at 0.9 progress and blocks
// the one behind it, even though that one never had activation turned off. Once released, a single
// Step completes both, taking the count from 1 to 3.
TEST_F(SceneTest, AsyncLoadWithoutActivationWaitsAndHoldsUpLaterOperations) {
    SceneManager::LoadScene("First");
    auto held = SceneManager::LoadSceneAsync("Extra", LoadSceneMode::Additive);
    held->SetAllowSceneActivation(false);
    auto behind = SceneManager::LoadSceneAsync("Second", LoadSceneMode::Additive);
    StepFrames(3);
    EXPECT_FALSE(held->IsDone());
    EXPECT_FLOAT_EQ(held->Progress(), 0.9f);
    EXPECT_FALSE(behind->IsDone());
    EXPECT_EQ(SceneManager::SceneCount(), 1);

    held->SetAllowSceneActivation(true);
    Step();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(behind->IsDone());
    EXPECT_EQ(SceneManager::SceneCount(), 3);
}

TEST_F(SceneTest, UnloadSceneAsyncDestroysItsObjectsOnALaterFrameAndMovesTheActiveScene) {
    SceneManager::LoadScene("First");
    SceneManager::LoadScene("Extra", LoadSceneMode::Additive);
    events.clear();
    calls->clear();
    auto op = SceneManager::UnloadSceneAsync("First");
    ASSERT_NE(op, nullptr);
    // The object is still there straight after the call, because destruction waits for the next
    // frame.
    EXPECT_TRUE(GameObject::Find("FirstObject"));
    Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_FALSE(GameObject::Find("FirstObject"));
    EXPECT_THAT(events, ElementsAre("unloaded First", "active First->Extra"));
    EXPECT_EQ(TagsOf(*calls, "OnDestroy"), std::vector<std::string>{"First"});

    // Extra is now the only scene left, and at least one must stay loaded, so the request is
    // refused with an error and a null operation. Asking again for First also gives null, as it is
    // no longer loaded.
    EXPECT_EQ(SceneManager::UnloadSceneAsync("Extra"), nullptr);
    EXPECT_TRUE(HasLog("Unloading the last loaded scene", LogType::Error));
    EXPECT_EQ(SceneManager::UnloadSceneAsync("First"), nullptr);
}

// Objects always need a scene, so one created before any load goes to an unregistered scene with
// build index -1. The single load destroys it and the reference then tests false.
TEST_F(SceneTest, ObjectsMadeBeforeAnyLoadGoToAnUntitledSceneThatASingleLoadReplaces) {
    auto early = GameObject::Create("early");
    EXPECT_EQ(early->Scene().Name(), "Untitled");
    EXPECT_EQ(early->Scene().BuildIndex(), -1);
    SceneManager::LoadScene("First");
    EXPECT_FALSE(early);
}

TEST_F(SceneTest, RegistrationChecksItsArguments) {
    EXPECT_THROW(SceneManager::RegisterScene("", [](Scene&) {}), Runtime::ArgumentException);
    EXPECT_THROW(SceneManager::RegisterScene("x", nullptr), Runtime::ArgumentNullException);
    EXPECT_TRUE(SceneManager::IsRegistered("First"));
    // The rejected call with a null builder must leave no entry behind under "x".
    EXPECT_FALSE(SceneManager::IsRegistered("x"));
}

TEST_F(SceneTest, AScenesPathIsTheOneItWasRegisteredWithOrElseItsName) {
    SceneManager::RegisterScene(
        "Stored", [](Scene&) {}, "Assets/Scenes/Stored.scene");
    SceneManager::RegisterScene("Plain", [](Scene&) {});
    SceneManager::LoadScene("Stored");
    EXPECT_EQ(SceneManager::GetActiveScene().Path(), "Assets/Scenes/Stored.scene");
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Stored");
    SceneManager::LoadScene("Plain");
    EXPECT_EQ(SceneManager::GetActiveScene().Path(), "Plain");
    // A default-constructed Scene refers to no scene and has an empty path instead of throwing.
    EXPECT_EQ(Scene().Path(), "");
}

} // namespace
} // namespace EngineTests
