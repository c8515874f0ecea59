/*
 * Checks how singletons are found, made, kept and replaced, for components living in the engine
 * and for plain objects. The probe types count their Init and Dispose calls, so the tests can tell
 * a reused instance from a fresh one. A parameterised test loads a scene with different contents
 * before the first Instance() call and checks which object comes back, where it hangs and that it
 * survives another load. The other tests cover later duplicates, destruction, coroutines run
 * through a singleton, and release of a plain one.
 */
#include "foundation/singletons/Singleton.h"
#include "foundation/singletons/CoroutineTool.h"
#include "foundation/singletons/MonoSingleton.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "support/EngineHarness.h"

using Orbina::Framework::Base::Singleton::MonoSingleton;
using Orbina::Framework::Base::Singleton::Singleton;
using Orbina::Testing::EngineTest;

namespace Probe {

class AudioDesk : public MonoSingleton<AudioDesk> {
public:
    AudioDesk() = default;
    // Passes only the base part on, so inits starts at 0 in a copy instead of taking over the
    // source's count.
    AudioDesk(const AudioDesk& other) : MonoSingleton(other) {}
    void Init() override {
        ++inits;
        ++totalInits;
    }
    void Dispose() override { ++totalDisposes; }

    int inits = 0;
    // Static totals run on across tests in the same process, so a test must compare them with a
    // value read earlier, not with a fixed number.
    static inline int totalInits = 0;
    static inline int totalDisposes = 0;
};

class Radio : public MonoSingleton<Radio> {};

class Catalogue : public Singleton<Catalogue> {
public:
    bool Init() override {
        ++inits;
        // Instance() still hands out the object although Init reports false.
        return false;
    }
    void Dispose() override { ++disposes; }
    int inits = 0;
    int disposes = 0;
};

} // namespace Probe

namespace {

using Probe::AudioDesk;

int BootCount() {
    int count = 0;
    for (const auto& scene : Engine::SceneManager::AllLoadedData()) {
        // Looks at root objects only: a "Boot" nested under another object is not counted.
        for (const auto& root : scene->roots) {
            count += root->Name() == "Boot" ? 1 : 0;
        }
    }
    return count;
}

// What the loaded scene holds before the first Instance().
struct DiscoveryCase {
    const char* what;
    std::function<void(Engine::Scene&)> build;
    // False also covers a scene whose component is inactive: Instance() then makes a new object.
    bool takesSceneComponent; // Instance() is the component the scene holds
    const char* parentName;   // the instance object's parent ("" for a root)
    // Counts scene objects as well as persistent ones. A scene's own "Boot" is not reused, so that
    // row ends with two: the scene's and the new persistent one.
    int boots;                // "Boot" objects afterwards
};

const DiscoveryCase kDiscoveryCases[] = {
    {"nothing: a new object under a new Boot", [](Engine::Scene&) {}, false, "Boot", 1},
    {"an active component: taken as it is",
     [](Engine::Scene&) { Engine::GameObject::Create("Desk")->AddComponent<AudioDesk>(); }, true, "", 0},
    {"a nested active component: taken",
     [](Engine::Scene&) {
         auto holder = Engine::GameObject::Create("Holder");
         auto child = Engine::GameObject::Create("Desk");
         child->Transform()->SetParent(holder->Transform());
         child->AddComponent<AudioDesk>();
     },
     true, "Holder", 0},
    {"only an inactive one: a new object",
     [](Engine::Scene&) {
         auto go = Engine::GameObject::Create("Desk");
         // Switched off before the component is added, so the component is not active at any
         // point.
         go->SetActive(false);
         go->AddComponent<AudioDesk>();
     },
     false, "Boot", 1},
    {"a persistent Boot already there: reused",
     [](Engine::Scene&) {
         Engine::Object::DontDestroyOnLoad(Engine::Ref<Engine::Object>(Engine::GameObject::Create("Boot")));
     },
     false, "Boot", 1},
    {"a scene's own Boot: not used, a persistent one is made",
     [](Engine::Scene&) { Engine::GameObject::Create("Boot"); }, false, "Boot", 2},
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// DiscoveryCase; without it a failure would not show the readable description.
void PrintTo(const DiscoveryCase& c, std::ostream* os) {
    *os << c.what;
}

class SingletonDiscoveryTest : public EngineTest, public ::testing::WithParamInterface<DiscoveryCase> {};

TEST_P(SingletonDiscoveryTest, InstanceFindsOrMakesTheComponent) {
    const auto& c = GetParam();
    Engine::SceneManager::RegisterScene("Level", c.build);
    Engine::SceneManager::LoadScene("Level");
    // Must be looked up before the first Instance() call, which may itself create an AudioDesk
    // that the search would then find.
    auto inScene = Engine::Object::FindObjectOfType<AudioDesk>();

    auto desk = AudioDesk::Instance();
    ASSERT_TRUE(desk);
    EXPECT_EQ(desk == inScene, c.takesSceneComponent);
    if (!c.takesSceneComponent) {
        EXPECT_EQ(desk->Name(), "AudioDesk");
    }
    auto parent = desk->Transform()->Parent();
    // A root object has no parent, which the table writes as an empty name.
    EXPECT_EQ(parent ? parent->Name() : std::string(), c.parentName);
    EXPECT_EQ(BootCount(), c.boots);
    EXPECT_EQ(desk->inits, 1);
    // Kept across scene loads (the whole hierarchy it lives in).
    EXPECT_EQ(desk->GameObject()->Scene().Name(), "DontDestroyOnLoad");
    EXPECT_TRUE(AudioDesk::Instance() == desk);

    // Surviving a scene load.
    Engine::SceneManager::RegisterScene("Next", [](Engine::Scene&) {});
    Engine::SceneManager::LoadScene("Next");
    // Destroyed objects go at the end of a frame, so a step is needed before survival means
    // anything.
    Step();
    EXPECT_TRUE(desk);
    EXPECT_TRUE(AudioDesk::Instance() == desk);
    EXPECT_EQ(desk->inits, 1);
}

// Cases are named by index because test names allow no spaces or punctuation, which the
// descriptions contain.
INSTANTIATE_TEST_SUITE_P(Cases, SingletonDiscoveryTest, ::testing::ValuesIn(kDiscoveryCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

class MonoSingletonTest : public EngineTest {};

TEST_F(MonoSingletonTest, TwoSingletonTypesShareOneBoot) {
    auto desk = AudioDesk::Instance();
    auto radio = Probe::Radio::Instance();
    EXPECT_EQ(radio->Name(), "Radio");
    EXPECT_EQ(BootCount(), 1);
    EXPECT_TRUE(desk->Transform()->Parent() == radio->Transform()->Parent());
}

TEST_F(MonoSingletonTest, ASceneWithItsOwnComponentLoadedLaterKeepsTheFirstInstance) {
    auto desk = AudioDesk::Instance();
    Engine::SceneManager::RegisterScene("WithDesk", [](Engine::Scene&) {
        Engine::GameObject::Create("SceneDesk")->AddComponent<AudioDesk>();
    });
    Engine::SceneManager::LoadScene("WithDesk");
    auto second = Engine::GameObject::Find("SceneDesk")->GetComponent<AudioDesk>();
    ASSERT_TRUE(second);
    // The component was initialised although Instance() did not hand it out: Init runs for every
    // AudioDesk, not just for the current instance.
    EXPECT_EQ(second->inits, 1);
    EXPECT_TRUE(AudioDesk::Instance() == desk);

    Engine::SceneManager::RegisterScene("Empty", [](Engine::Scene&) {});
    Engine::SceneManager::LoadScene("Empty");
    Step();
    EXPECT_TRUE(second) << "the scene's own component is kept across scene loads too";
    EXPECT_TRUE(AudioDesk::Instance() == desk);
}

TEST_F(MonoSingletonTest, DestroySelfDisposesAndTheNextInstanceIsFresh) {
    auto first = AudioDesk::Instance();
    // Read first because the total carries over from earlier tests.
    const int disposes = AudioDesk::totalDisposes;
    // Dispose runs at once, while the object itself lasts until the end of the frame. In between,
    // Instance() must already pass over it and make a new one.
    first->DestroySelf();
    EXPECT_EQ(AudioDesk::totalDisposes, disposes + 1);

    // In the same frame the old object still exists until the end of the frame; it is not handed
    // out again.
    auto second = AudioDesk::Instance();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second == first);
    EXPECT_EQ(second->inits, 1);
    Step();
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_TRUE(AudioDesk::Instance() == second);
    EXPECT_EQ(BootCount(), 1);
}

TEST_F(MonoSingletonTest, AnInstanceDestroyedByOthersIsReplaced) {
    auto first = AudioDesk::Instance();
    // Destroys the object without going through DestroySelf, so the singleton has to notice by
    // itself that its stored instance is gone.
    Engine::Object::Destroy(Engine::Ref<Engine::Object>(first->GameObject()));
    Step();
    auto second = AudioDesk::Instance();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second == first);
    EXPECT_EQ(second->inits, 1);
}

TEST_F(MonoSingletonTest, StartupIsAlreadyComplete) {
    EXPECT_TRUE(AudioDesk::Instance()->Startup().IsCompletedSuccessfully());
}

// Never ends by itself: each pass counts once and yields until the next frame. The counter is held
// by reference and must outlive the running coroutine.
Engine::Coroutine CountFrames(int& frames) {
    for (;;) {
        ++frames;
        co_yield nullptr;
    }
}

TEST_F(MonoSingletonTest, CoroutineToolRunsRoutinesForCodeThatIsNoComponent) {
    using Orbina::Framework::Base::Tools::CoroutineTool;
    int frames = 0;
    auto handle = CoroutineTool::Instance()->StartCoroutine(CountFrames(frames));
    // StartCoroutine runs the routine up to its first yield straight away, before any step.
    EXPECT_EQ(frames, 1);
    Step();
    // The baseline is taken after one step, so the check covers three ordinary frames with one
    // count each.
    const int before = frames;
    StepFrames(3);
    EXPECT_EQ(frames, before + 3);
    EXPECT_EQ(CoroutineTool::Instance()->Name(), "CoroutineTool");
    EXPECT_TRUE(handle.IsRunning());
}

TEST(PlainSingletonTest, MadeOnceReleasedWithoutDispose) {
    using Probe::Catalogue;
    auto first = Catalogue::Instance();
    EXPECT_EQ(first->inits, 1);
    EXPECT_EQ(Catalogue::Instance(), first);
    EXPECT_EQ(first->inits, 1);

    Catalogue::Release();
    auto second = Catalogue::Instance();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->inits, 1);
    // Read through the first pointer after the release: zero shows that Release lets go of the
    // instance without calling Dispose.
    EXPECT_EQ(first->disposes, 0);
    Catalogue::Release();
    // A second release finds no instance and must do nothing.
    Catalogue::Release();
}

} // namespace
