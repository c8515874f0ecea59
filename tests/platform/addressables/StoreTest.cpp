// The store against catalogs the bundle tool builds at test time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <regex>

#include "StoreFixture.h"
#include "platform/engine/Application.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Sprite.h"
#include "platform/engine/TextAsset.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/VideoClip.h"
#include "platform/engine/addressables/AssetBundle.h"
#include "platform/engine/addressables/ComponentFactory.h"
#include "platform/engine/addressables/ContentCatalogData.h"
#include "platform/engine/animation/AnimationClip.h"
#include "platform/runtime/TypeRegistry.h"

namespace StoreTesting {

// The component that the descriptions below name. Its counter is static, so it outlives a test and
// has to be zeroed in SetUp; tests read it to tell whether an object was really woken or only
// described.
class Spinner : public Engine::Behaviour {
public:
    float speed = 0;
    std::string label;
    static inline int awakened = 0;
    void Awake() override { ++awakened; }
};

// The string given here is the one a description's "type" must match. The listed fields are those
// the descriptions set by name, so a new field used in a prefab has to be added here too.
ORBINA_TYPE(Spinner, "StoreTesting.Spinner", "addressables_tests") {
    ORBINA_FIELD(speed);
    ORBINA_FIELD(label);
}
ORBINA_DESCRIBABLE_COMPONENT(Spinner, "StoreTesting.Spinner");

using namespace Engine;
using namespace Engine::AddressableAssets;

// Each value is picked to be told from a default: three different coordinates, a fractional speed,
// a non-empty label and a child that starts inactive.
const char* kHero = R"({ "name": "Hero", "position": [1, 2, 3],
  "components": [ { "type": "StoreTesting.Spinner", "fields": { "speed": 2.5, "label": "hi" } } ],
  "children": [ { "name": "Hat", "active": false } ] })";
// The text holds no scene name. The tests expect "Level1", which comes from the file name it is
// written under.
const char* kLevel = R"({ "roots": [ { "name": "Floor" },
  { "name": "Wheel", "components": [ { "type": "StoreTesting.Spinner", "fields": { "speed": 9 } } ] } ] })";

// Uses the engine's own components instead of a test one. The green of 0.5 is neither end of its
// range, so the pixel check also covers how a colour is rounded to a byte.
const char* kEye = R"({ "name": "Eye", "tag": "MainCamera", "components": [ { "type": "Vireo.Camera",
  "fields": { "orthographicSize": 3, "clearFlags": "SolidColor", "backgroundColor": { "r": 1, "g": 0.5, "b": 0, "a": 1 } } },
  { "type": "Vireo.SpriteRenderer", "fields": { "sortingOrder": 4, "flipX": true } } ] })";

// Every test gets a fresh source tree from SetUp but no catalog: a test can add or change sources
// first and then call LoadMain, or run the tool itself when it needs the catalog unloaded or
// altered.
class StoreTest : public Orbina::Testing::EngineTest {
protected:
    fs::path Src() { return Harness().Root() / "src"; }
    // The output has to lie below the persistent folder, because the store refuses bundles and
    // catalogs outside the package, persistent and cache folders. The sources are read by the tool
    // alone and can stay outside.
    fs::path Out() { return Harness().PersistentPath() / "out"; }

    void SetUp() override {
        Spinner::awakened = 0;
        // The first folder below the source root names the bundle and the rest is the asset's
        // address: this file goes into "main.bundle" and is loaded as
        // "Assets/Main/Lua/Boot.lua.bytes".
        WriteFile(Src() / "main/Assets/Main/Lua/Boot.lua.bytes", "print('boot')");
        WriteFile(Src() / "main/Assets/Main/Lua/Util.lua.bytes", "return {}");
        WriteFile(Src() / "main/Assets/Main/UI/logo.png", Png(4, 3));
        WriteFile(Src() / "main/Assets/Main/Audio/click.wav", Wav(2, 8000, 4000));
        // The length is passed because the literal holds a zero byte: 5 + 1 + 4 = 10. Without it
        // the string would end after "VIDEO" and the test would not notice a reader that stops at
        // zeros.
        WriteFile(Src() / "main/Assets/Main/Video/intro.mp4", std::string("VIDEO\0DATA", 10));
        WriteFile(Src() / "main/Assets/Main/Prefabs/Hero.prefab", kHero);
        WriteFile(Src() / "main/Assets/Main/Anim/walk.anim",
                  R"({"length": 1.5, "loop": true, "events": [{"time": 0.5, "functionName": "DoAction"}]})");
        WriteFile(Src() / "main/Assets/Main/Prefabs/Eye.prefab", kEye);
        // A second source folder, so the scene is packed into a bundle apart from the plain
        // assets.
        WriteFile(Src() / "scenes/Assets/Main/Scenes/Level1.scene", kLevel);
        // A key ending in a slash labels what lies under that folder, so "lua" covers Boot and
        // Util, while "boot" covers Boot alone. The label tests depend on exactly this overlap.
        WriteFile(Src() / "labels.json",
                  R"({ "Assets/Main/Lua/": ["lua"], "Assets/Main/Lua/Boot.lua.bytes": ["boot"],
                       "Assets/Main/UI/logo.png": ["ui"] })");
    }
    // The store is the process's: its catalogs, bundles and operations go with the test.
    void TearDown() override { Addressables::Shutdown(); }

    // Builds the catalog (as zip bundles or folders) and loads it, resolving "#Main#".
    void LoadMain(bool folders = false) {
        ASSERT_EQ(RunTool(Src(), Out(), "Main", folders), 0);
        // The hook has to be in place before the first asset load, since the catalog names its
        // bundles by "#Main#" ids that are no paths. Loading the catalog itself goes by a plain
        // path.
        Addressables::SetInternalIdTransformFunc(KeyTransform({{"Main", Out().string()}}));
        auto catalog = Addressables::LoadContentCatalogAsync((Out() / "catalog_ab.json").string());
        catalog.WaitForCompletion();
        ASSERT_EQ(catalog.Status(), AsyncOperationStatus::Succeeded)
            << Runtime::ExceptionText(catalog.OperationException());
    }

    // Starts a load and steps the player until it is done or the bound of 10 is used up. The
    // handle is returned in whatever state it reached, so callers check Status before they use
    // Result. It carries one reference that the caller may release; what a test leaves is dropped
    // by Shutdown in TearDown.
    template <class T>
    AsyncOperationHandle<T> Load(const std::string& key) {
        auto h = Addressables::LoadAssetAsync<T>(key);
        Harness().StepUntil([&] { return h.IsDone(); }, 10);
        return h;
    }
};

TEST_F(StoreTest, DescriptionsNameTheEnginesCameraAndRenderers) {
    LoadMain();
    auto prefab = Load<GameObject>("Assets/Main/Prefabs/Eye.prefab");
    ASSERT_EQ(prefab.Status(), AsyncOperationStatus::Succeeded)
        << Runtime::ExceptionText(prefab.OperationException());
    // The loaded prefab is only a template. The copy is what enters the scene and gets to render.
    auto eye = Object::Instantiate(Ref<GameObject>(prefab.Result())).Lock();
    auto camera = eye->GetComponent<Camera>().Lock();
    ASSERT_TRUE(camera);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 3.0f);
    EXPECT_EQ(camera->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->backgroundColor, Color(1.0f, 0.5f, 0.0f, 1.0f));
    auto sprite = eye->GetComponent<SpriteRenderer>().Lock();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->sortingOrder, 4);
    EXPECT_TRUE(sprite->flipX);
    // The camera clears the screen only when a frame is drawn, so the pixel can't be read before
    // this step.
    Step();
    // The clear colour (1, 0.5, 0, 1) becomes (255, 128, 0, 255): 0.5 * 255 is 127.5, rounded up.
    EXPECT_EQ(RenderTexture::ScreenTarget()->PixelAt(0, 0), Color32(255, 128, 0, 255));
}

TEST_F(StoreTest, LoadsEachAssetKindThroughFrames) {
    LoadMain();
    // Called directly and not through Load, to see the state before any frame has run: a load just
    // started has status None and a null result, and one step completes it.
    auto text = Addressables::LoadAssetAsync<TextAsset>("Assets/Main/Lua/Boot.lua.bytes");
    EXPECT_EQ(text.Status(), AsyncOperationStatus::None);
    EXPECT_EQ(text.Result(), nullptr);
    Step();
    ASSERT_EQ(text.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(text.Result()->Text(), "print('boot')");
    // Both endings are dropped from the name, ".bytes" as well as ".lua".
    EXPECT_EQ(text.Result()->Name(), "Boot");
    EXPECT_FLOAT_EQ(text.PercentComplete(), 1.0f);

    auto texture = Load<Texture2D>("Assets/Main/UI/logo.png");
    ASSERT_EQ(texture.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(texture.Result()->Width(), 4);
    EXPECT_EQ(texture.Result()->Height(), 3);
    // Pixel (3, 2): row 2 from the top, column 3.
    const auto& px = texture.Result()->RawData();
    // The offset is (2 * 4 + 3) * 4 = 44, where Png wrote x = 3 and then y = 2. An image stored
    // bottom row first would have 0 in the second byte, so this pins the row order too.
    EXPECT_EQ(px[(2 * 4 + 3) * 4 + 0], 3);
    EXPECT_EQ(px[(2 * 4 + 3) * 4 + 1], 2);

    // The same address as the texture, asked for as another type: the requested type decides what
    // is made from the file. The values below are the defaults, as a plain PNG carries none: 100
    // pixels per unit and a centred pivot.
    auto sprite = Load<Sprite>("Assets/Main/UI/logo.png");
    ASSERT_EQ(sprite.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_FLOAT_EQ(sprite.Result()->Rect().width, 4);
    EXPECT_FLOAT_EQ(sprite.Result()->PixelsPerUnit(), 100);
    EXPECT_FLOAT_EQ(sprite.Result()->Pivot().x, 0.5f);

    auto clip = Load<AudioClip>("Assets/Main/Audio/click.wav");
    ASSERT_EQ(clip.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(clip.Result()->Channels(), 2);
    // 4000 frames at 8000 per second last 0.5 s. Counting samples instead of frames would give 1 s
    // for this stereo clip.
    EXPECT_FLOAT_EQ(clip.Result()->Length(), 0.5f);

    auto video = Load<VideoClip>("Assets/Main/Video/intro.mp4");
    ASSERT_EQ(video.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(video.Result()->Bytes(), std::string("VIDEO\0DATA", 10));

    // Asked for as the base type, an asset still comes out as its own kind, which the cast then
    // proves.
    auto any = Load<Object>("Assets/Main/Audio/click.wav");
    ASSERT_EQ(any.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_NE(std::dynamic_pointer_cast<AudioClip>(any.Result()), nullptr);

    auto walk = Load<Object>("Assets/Main/Anim/walk.anim");
    ASSERT_EQ(walk.Status(), AsyncOperationStatus::Succeeded);
    // The kind is checked by cast before the fields are read; the name is again the file name
    // without its ending.
    auto animation = std::dynamic_pointer_cast<AnimationClip>(walk.Result());
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->Name(), "walk");
    EXPECT_FLOAT_EQ(animation->length(), 1.5f);
    EXPECT_TRUE(animation->isLooping());
    ASSERT_EQ(animation->Markers().size(), 1u);
    EXPECT_EQ(animation->Markers()[0].functionName, "DoAction");
}

TEST_F(StoreTest, FolderBundlesLoadLikeZipBundles) {
    LoadMain(true);
    // Makes sure the tool really wrote a folder. Otherwise the load below could pass on a zip
    // bundle and prove nothing about folders. An id that is not found gives an empty path, which
    // fails here as well.
    ASSERT_TRUE(fs::is_directory(BundleFile(Out(), "main.bundle")));
    auto text = Addressables::LoadAssetAsync<TextAsset>("Assets/Main/Lua/Util.lua.bytes");
    // WaitForCompletion finishes the load within the call, with no frame stepped.
    EXPECT_EQ(text.WaitForCompletion()->Text(), "return {}");
}

TEST_F(StoreTest, PrefabIsATemplateThatInstantiatesWithItsFields) {
    LoadMain();
    auto h = Load<GameObject>("Assets/Main/Prefabs/Hero.prefab");
    ASSERT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << Runtime::ExceptionText(h.OperationException());
    // This shared pointer keeps the template's memory after the release further down, so that
    // IsDestroyed can still be asked of it.
    auto prefab = h.Result();
    EXPECT_EQ(prefab->Name(), "Hero");
    EXPECT_EQ(Spinner::awakened, 0) << "a template is never woken";
    EXPECT_FALSE(GameObject::Find("Hero")) << "a template is not found in the scenes";
    // Instantiating is what wakes the component, hence the count of 0 before and 1 after.
    auto copy = Object::Instantiate(Ref<GameObject>(prefab)).Lock();
    ASSERT_TRUE(copy);
    EXPECT_EQ(Spinner::awakened, 1);
    auto spinner = copy->GetComponent<Spinner>().Lock();
    ASSERT_TRUE(spinner);
    EXPECT_FLOAT_EQ(spinner->speed, 2.5f);
    EXPECT_EQ(spinner->label, "hi");
    // The y of the description's position [1, 2, 3]. A mix-up of the axes would give 1 or 3.
    EXPECT_FLOAT_EQ(copy->Transform().Lock()->LocalPosition().y, 2.0f);
    ASSERT_EQ(copy->Transform().Lock()->ChildCount(), 1);
    // "Hat" is described as inactive, and the copy has to keep that flag for its children too.
    EXPECT_FALSE(copy->Transform().Lock()->GetChild(0).Lock()->GameObject().Lock()->ActiveSelf());
    // The last release closes the bundle and destroys the template; the copy stays.
    Addressables::Release(h);
    EXPECT_TRUE(prefab->IsDestroyed());
    EXPECT_FALSE(copy->IsDestroyed());
}

TEST_F(StoreTest, PrefabNamingAnUnregisteredComponentFails) {
    // Written before LoadMain because the tool packs what it finds when it runs. It accepts the
    // unknown type; the error comes only when the prefab is loaded.
    WriteFile(Src() / "main/Assets/Main/Prefabs/Bad.prefab",
              R"({ "name": "Bad", "components": [ { "type": "Nowhere.Thing" } ] })");
    LoadMain();
    auto h = Load<GameObject>("Assets/Main/Prefabs/Bad.prefab");
    ASSERT_EQ(h.Status(), AsyncOperationStatus::Failed);
    // The text has to name the missing type, or whoever wrote the prefab could not tell which
    // component is at fault.
    EXPECT_NE(Runtime::ExceptionMessage(h.OperationException()).find("Nowhere.Thing"), std::string::npos);
}

TEST_F(StoreTest, SceneLoadsSingleAndAdditiveWithActivation) {
    LoadMain();
    // A scene built in code serves as the starting point. Its object "Starter" later shows whether
    // the single load really replaced what was there.
    SceneManager::RegisterScene("Start", [](Scene&) { GameObject::Create("Starter"); });
    SceneManager::LoadScene("Start");

    auto single = Addressables::LoadSceneAsync("Assets/Main/Scenes/Level1.scene");
    ASSERT_TRUE(Harness().StepUntil([&] { return single.IsDone(); }, 10));
    ASSERT_EQ(single.Status(), AsyncOperationStatus::Succeeded)
        << Runtime::ExceptionText(single.OperationException());
    auto scene = single.Result().Scene();
    ASSERT_TRUE(scene.IsValid());
    // Named after the file, without folder or ending.
    EXPECT_EQ(scene.Name(), "Level1");
    EXPECT_EQ(SceneManager::GetActiveScene(), scene);
    EXPECT_FALSE(GameObject::Find("Starter")) << "single mode replaced the start scene";
    auto wheel = GameObject::Find("Wheel").Lock();
    ASSERT_TRUE(wheel);
    // Proves that components are filled from a scene description just as they are from a prefab.
    EXPECT_FLOAT_EQ(wheel->GetComponent<Spinner>().Lock()->speed, 9.0f);

    // Additive, held back until activated.
    SceneManager::RegisterScene("Other", [](Scene&) {});
    // The `false` holds back activation. The load then counts as done once its data is ready, with
    // the scene not yet valid and the scene count still 1.
    auto held =
        Addressables::LoadSceneAsync("Assets/Main/Scenes/Level1.scene", LoadSceneMode::Additive, false, 50);
    ASSERT_TRUE(Harness().StepUntil([&] { return held.IsDone(); }, 10));
    EXPECT_EQ(held.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_FALSE(held.Result().Scene().IsValid()) << "waits for activation";
    EXPECT_EQ(SceneManager::SceneCount(), 1);
    // Activation is an operation of its own and needs frames too. Only after it does the same load
    // result hand out a valid scene and the count rise to 2.
    auto activation = held.Result().ActivateAsync();
    ASSERT_TRUE(Harness().StepUntil([&] { return activation->IsDone(); }, 10));
    EXPECT_EQ(SceneManager::SceneCount(), 2);
    EXPECT_TRUE(held.Result().Scene().IsValid());
    EXPECT_EQ(SceneManager::GetActiveScene(), scene) << "additive keeps the active scene";

    // Unloading also takes back the reference of the load, so `held` must not be released again
    // afterwards.
    auto unload = Addressables::UnloadSceneAsync(held);
    ASSERT_TRUE(Harness().StepUntil([&] { return unload.IsDone(); }, 10));
    EXPECT_EQ(unload.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(SceneManager::SceneCount(), 1);
    EXPECT_FALSE(held.IsValid()) << "the load's handle was released";
}

TEST_F(StoreTest, SceneWithTheNameOfABuiltInSceneIsRefused) {
    // A scene no other case loads through the store: the store remembers the names it registered.
    WriteFile(Src() / "scenes/Assets/Main/Scenes/Lobby.scene", kLevel);
    LoadMain();
    // Registered before the load, so the name is already taken by a scene the store did not make.
    // The store must not replace it.
    SceneManager::RegisterScene("Lobby", [](Scene&) {});
    auto h = Addressables::LoadSceneAsync("Assets/Main/Scenes/Lobby.scene");
    // The bounded wait matters: the status is checked below whether or not the load ended in time,
    // and only Failed passes.
    Harness().StepUntil([&] { return h.IsDone(); }, 10);
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed);
}

TEST_F(StoreTest, MissingAddressFailsWithAClearText) {
    LoadMain();
    // Three ways to miss: an unknown asset, a known address asked for as the wrong type (Boot is
    // text, not audio), and an unknown scene. Converting to untyped handles lets one loop check
    // them all.
    for (auto h :
         {AsyncOperationHandle<>(Addressables::LoadAssetAsync<TextAsset>("Assets/Nope.lua.bytes")),
          AsyncOperationHandle<>(Addressables::LoadAssetAsync<AudioClip>("Assets/Main/Lua/Boot.lua.bytes")),
          AsyncOperationHandle<>(Addressables::LoadSceneAsync("Assets/Nope.scene"))}) {
        ASSERT_TRUE(h.IsValid());
        // Done with no frame stepped: the key is looked up when the load is called, so a miss
        // fails at once.
        EXPECT_TRUE(h.IsDone());
        EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed);
        try {
            // Rethrowing checks the type as well as the text. An exception of another type leaves
            // the test body and fails the test.
            std::rethrow_exception(h.OperationException());
        } catch (const InvalidKeyException& e) {
            EXPECT_NE(e.Message().find("No asset found for the key \""), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find("in none of the loaded catalogs"), std::string::npos);
        }
        // A failed load holds a reference like any other and has to be given back.
        Addressables::Release(h);
        EXPECT_FALSE(h.IsValid());
    }
}

TEST_F(StoreTest, LoadsOfOneAddressShareAnOperationAndCountReferences) {
    LoadMain();
    auto a = Addressables::LoadAssetAsync<TextAsset>("Assets/Main/Lua/Boot.lua.bytes");
    auto b = Addressables::LoadAssetAsync<TextAsset>("Assets/Main/Lua/Boot.lua.bytes");
    // Both handles stand for one operation, so the count is 2, and completing it through `a`
    // completes it for `b`.
    EXPECT_TRUE(AsyncOperationHandle<>(a) == AsyncOperationHandle<>(b));
    EXPECT_EQ(a.ReferenceCount(), 2);
    auto asset = a.WaitForCompletion();
    Addressables::Release(a);
    // One of two references is gone, so 2 - 1 = 1 keeps the operation and its asset. The next
    // release brings it to 0, and that makes `a` invalid too, though it was `b` that was released.
    EXPECT_TRUE(b.IsValid());
    EXPECT_FALSE(asset->IsDestroyed());
    Addressables::Release(b);
    EXPECT_FALSE(a.IsValid());
    EXPECT_TRUE(asset->IsDestroyed()) << "the bundle closed with its last load";
    // Asking an invalid handle for its status throws, while releasing it again only logs an error.
    // Cleanup code can therefore release twice without an exception.
    EXPECT_THROW(a.Status(), Runtime::InvalidOperationException);
    Addressables::Release(a); // logged, harmless
    EXPECT_TRUE(HasLog("cannot release an operation handle that is not valid", LogType::Error));
    EXPECT_TRUE(ResourceManager::AssetOperationCache().empty());
}

TEST_F(StoreTest, ReleaseByResultObject) {
    LoadMain();
    auto h = Addressables::LoadAssetAsync<Texture2D>("Assets/Main/UI/logo.png");
    auto texture = h.WaitForCompletion();
    // Releases by the loaded object instead of the handle. The store finds the load that yielded
    // it, and the answer tells whether there was one: true the first time, false when no load is
    // left.
    EXPECT_TRUE(Addressables::Release(std::static_pointer_cast<Object>(texture)));
    EXPECT_FALSE(h.IsValid());
    EXPECT_FALSE(Addressables::Release(std::static_pointer_cast<Object>(texture)));
}

TEST_F(StoreTest, ReleaseByResultObjectCountsSharedLoadsAndSurvivesReloads) {
    LoadMain();
    const std::string address = "Assets/Main/Lua/Boot.lua.bytes";
    // Each round takes two references and releases three times by object. The first two succeed,
    // the third finds nothing. A second round shows that the table from objects to loads is clean
    // enough to be filled again.
    for (int round = 0; round < 2; ++round) { // the second round loads again what the first released
        auto first = Addressables::LoadAssetAsync<TextAsset>(address);
        auto second = Addressables::LoadAssetAsync<TextAsset>(address);
        auto asset = std::static_pointer_cast<Object>(first.WaitForCompletion());
        EXPECT_TRUE(Addressables::Release(asset));
        EXPECT_TRUE(second.IsValid()) << "one of the two references is left";
        EXPECT_TRUE(Addressables::Release(asset));
        EXPECT_FALSE(first.IsValid());
        EXPECT_FALSE(Addressables::Release(asset));
        EXPECT_TRUE(ResourceManager::AssetOperationCache().empty());
        EXPECT_TRUE(ResourceManager::LiveOperations().size() <= 1u) << "at most the catalog load stays";
    }
}

// Releasing assets together ends in the state that releasing them one by one leaves: a load held
// twice keeps a reference, an asset listed twice drops two, what no load yielded is logged. So does
// releasing them with the loads the caller kept, one of them not the asset's.
TEST_F(StoreTest, AssetsReleasedTogetherEndAsReleasedOneByOne) {
    LoadMain();
    const std::string boot = "Assets/Main/Lua/Boot.lua.bytes";
    const std::string util = "Assets/Main/Lua/Util.lua.bytes";
    const std::string logo = "Assets/Main/UI/logo.png";
    enum class Way { OneByOne, Together, ByKeptLoads };
    // Runs one round the given way and returns the final state as text, so the three ways can be
    // compared with a single equality. Each round loads the same five handles anew and starts with
    // an empty log, because errors are counted.
    auto stateAfter = [&](Way way) {
        Harness().ClearLog();
        // Five handles but three operations: boot with 2 references, util with 1 and the logo with
        // 2.
        std::vector<AsyncOperationHandle<>> handles{Load<TextAsset>(boot), Load<TextAsset>(boot),
                                                    Load<TextAsset>(util), Load<Texture2D>(logo),
                                                    Load<Texture2D>(logo)};
        std::vector<std::shared_ptr<Object>> assets;
        for (const auto& h : handles) {
            assets.push_back(h.Result());
        }
        // An object the store never loaded. Together with the null entry it should give two logged
        // errors whichever way is taken.
        auto stranger = std::make_shared<TextAsset>("not loaded");
        // Boot once (its second load stays), util once, the logo twice, and two never loaded.
        const std::vector<std::shared_ptr<Object>> listed{assets[0], assets[2], assets[3],
                                                          assets[3], stranger,  nullptr};
        // The loads kept with them: boot's through its second handle, the stranger's is util's.
        const std::vector<AsyncOperationHandle<>> kept{handles[1], handles[2], handles[3],
                                                       handles[4], handles[2], handles[0]};
        // The raw pointers are taken from `listed`, which keeps the objects alive during the call.
        if (way == Way::Together) {
            std::vector<const Object*> raw;
            for (const auto& a : listed) {
                raw.push_back(a.get());
            }
            Addressables::ReleaseAssets(raw);
        } else if (way == Way::ByKeptLoads) {
            // Pairs each object with the load at the same index in `kept`, so the two lists have
            // to stay in step. Index 4 pairs the stranger with util's load and index 5 pairs null
            // with boot's; neither may cost those loads a reference.
            std::vector<LoadedAsset> loads;
            for (std::size_t i = 0; i < listed.size(); ++i) {
                loads.push_back({listed[i].get(), kept[i].Internal()});
            }
            Addressables::ReleaseAssets(std::move(loads));
        } else {
            for (const auto& a : listed) {
                Addressables::Release(a);
            }
        }
        // Worked through: boot 2 - 1 leaves 1, seen by both of its handles; util 1 - 1 and the
        // logo 2 - 2 are released. No asset is destroyed, because boot keeps the bundle open. Two
        // operations stay cached, boot's and the bundle's.
        std::string state;
        for (std::size_t i = 0; i < handles.size(); ++i) {
            // The count is read from valid handles only; a released one is written as "released".
            state +=
                handles[i].IsValid() ? "live " + std::to_string(handles[i].ReferenceCount()) : "released";
            state += assets[i]->IsDestroyed() ? " destroyed; " : "; ";
        }
        state += std::to_string(Harness().CountLog(LogType::Error)) + " errors, " +
                 std::to_string(ResourceManager::AssetOperationCache().size()) + " cached";
        // What is left goes, so the next round starts from an empty store.
        Addressables::Release(handles[0]);
        EXPECT_TRUE(ResourceManager::AssetOperationCache().empty());
        return state;
    };
    // The one-by-one way is checked against a fixed text first. Comparing the other two with it
    // alone would also pass if all three were wrong alike.
    const std::string alone = stateAfter(Way::OneByOne);
    EXPECT_EQ(alone, "live 1; live 1; released; released; released; 2 errors, 2 cached")
        << "the boot load and its bundle stay, and the bundle keeps its assets";
    EXPECT_EQ(stateAfter(Way::Together), alone);
    EXPECT_EQ(stateAfter(Way::ByKeptLoads), alone);
}

// Two loads yield the same script (a single load and a label load's): releasing it with the older
// load kept drops the newer one's reference, as releasing it by the asset does.
TEST_F(StoreTest, AKeptLoadThatIsNotTheNewestOfItsAssetIsNotTheOneReleased) {
    LoadMain();
    // Both ways of releasing have to end the same, so the round runs once by the asset and once by
    // the older load.
    for (const bool byKeptLoad : {false, true}) {
        SCOPED_TRACE(byKeptLoad ? "by the kept load" : "by the asset");
        auto single = Load<TextAsset>("Assets/Main/Lua/Boot.lua.bytes");
        // The label "boot" is on one script only, so the group holds a single asset. It comes from
        // a load of the group's own, made after `single`.
        auto group = Addressables::LoadAssetsAsync<TextAsset>("boot");
        Harness().StepUntil([&] { return group.IsDone(); }, 10);
        ASSERT_EQ(group.Status(), AsyncOperationStatus::Succeeded);
        const std::shared_ptr<Object> asset = single.Result();
        ASSERT_EQ(group.Result().at(0), asset) << "one object, two loads";
        if (byKeptLoad) {
            // The pair names the older load although a newer one yielded the same object. The
            // checks below expect `single` to keep its reference all the same.
            Addressables::ReleaseAssets(std::vector<LoadedAsset>{{asset.get(), single.Internal()}});
        } else {
            Addressables::Release(asset);
        }
        // Had the older load been the one released, this handle would be invalid and the group's
        // load would be the one left.
        ASSERT_TRUE(single.IsValid());
        EXPECT_EQ(single.ReferenceCount(), 1);
        EXPECT_FALSE(asset->IsDestroyed());
        // The label load's own load is gone: the asset now has a single load left to release.
        EXPECT_TRUE(Addressables::Release(asset));
        EXPECT_FALSE(single.IsValid());
        // The group is an operation of its own and still has to be released, even though the load
        // inside it has already been given back.
        Addressables::Release(group);
        EXPECT_TRUE(ResourceManager::AssetOperationCache().empty());
    }
}

// A bundle of scripts marks every script it still holds destroyed when its last load goes, also
// after one was destroyed and loaded again or dropped as unused.
TEST_F(StoreTest, ABundleOfScriptsDestroysWhatItHoldsWhenItGoes) {
    const std::vector<std::string> paths{"Assets/Texts/A.lua.bytes", "Assets/Texts/B.lua.bytes",
                                         "Assets/Texts/C.lua.bytes"};
    // The new source folder "texts" becomes a bundle that holds scripts and nothing else.
    for (const auto& path : paths) {
        WriteFile(Src() / "texts" / path, "return '" + path + "'");
    }
    LoadMain();
    enum class Before { Nothing, ReloadADestroyedOne, DropAnUnusedOne };
    // Three histories for the same bundle: untouched, with script A destroyed and loaded again,
    // and with A dropped as unused. The enum value in the trace tells them apart when a check
    // fails.
    for (const Before before : {Before::Nothing, Before::ReloadADestroyedOne, Before::DropAnUnusedOne}) {
        SCOPED_TRACE(static_cast<int>(before));
        std::vector<AsyncOperationHandle<TextAsset>> loads;
        for (const auto& path : paths) {
            loads.push_back(Load<TextAsset>(path));
            ASSERT_EQ(loads.back().Status(), AsyncOperationStatus::Succeeded);
        }
        // Weak pointers, so the test itself keeps no script alive. The final check then accepts
        // both outcomes: already freed, or still in memory but marked destroyed.
        std::vector<std::weak_ptr<TextAsset>> texts;
        for (const auto& load : loads) {
            texts.push_back(load.Result());
        }
        if (before != Before::Nothing) {
            // B and C still hold the bundle open, so A stays loaded after its release and can be
            // destroyed or dropped separately.
            Addressables::Release(loads[0]);
            if (before == Before::ReloadADestroyedOne) {
                // Destroys the object while the bundle still knows it. The next load must not hand
                // out that dead object again, so a new one is made, and `texts` grows to four
                // entries to follow the old and the new.
                Object::DestroyImmediate(Ref<Object>(texts[0].lock()));
                loads[0] = Load<TextAsset>(paths[0]);
                ASSERT_NE(loads[0].Result(), texts[0].lock()) << "a new copy of the destroyed script";
                texts.push_back(loads[0].Result());
            } else {
                Addressables::UnloadUnusedAssets();
                // This handle was released above. Taking it out keeps the loop below from
                // releasing it twice.
                loads.erase(loads.begin());
            }
        }
        for (const auto& load : loads) {
            Addressables::Release(load);
        }
        EXPECT_TRUE(ResourceManager::AssetOperationCache().empty());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Each script ever seen is checked, including the replaced copy of A.
            auto text = texts[i].lock();
            EXPECT_TRUE(!text || text->IsDestroyed()) << i;
        }
    }
}

// A release of many scripts at once: a script held elsewhere survives it whole, a reload right
// after gets every text back, and nothing released stays in memory once the store has freed it.
TEST_F(StoreTest, ManyScriptsReleasedTogetherAreFreedAndLoadAgain) {
    constexpr int kScripts = 400; // enough for the bundle's index to be freed off the frame
    auto address = [](int i) {
        return "Assets/Many/S" + std::to_string(i) + ".lua.bytes";
    };
    for (int i = 0; i < kScripts; ++i) {
        WriteFile(Src() / "many" / address(i), "return " + std::to_string(i));
    }
    LoadMain();
    // Starts all 400 loads before waiting for any, so they run against one open bundle. Each call
    // adds one reference per script.
    auto loadAll = [&] {
        std::vector<AsyncOperationHandle<TextAsset>> handles;
        for (int i = 0; i < kScripts; ++i) {
            handles.push_back(Addressables::LoadAssetAsync<TextAsset>(address(i)));
        }
        for (auto& h : handles) {
            h.WaitForCompletion();
        }
        return handles;
    };
    auto first = loadAll();
    // Shares script 7's operation, which now has 2 references. It is the one load meant to survive
    // the mass release.
    auto held = Addressables::LoadAssetAsync<TextAsset>(address(7));
    // Collects the 399 scripts that should be freed. Script 7 is left out, since `held` keeps it.
    std::vector<std::weak_ptr<TextAsset>> gone;
    std::vector<const Object*> assets;
    for (const auto& h : first) {
        ASSERT_EQ(h.Status(), AsyncOperationStatus::Succeeded);
        assets.push_back(h.Result().get());
        if (h.Result() != held.Result()) {
            gone.push_back(h.Result());
        }
    }
    // One reference is dropped for each listed asset: 1 - 1 = 0 for most, 2 - 1 = 1 for script 7.
    Addressables::ReleaseAssets(assets);
    // first[7] equals `held` and is still valid, so it has to be excepted here and in the next
    // check.
    EXPECT_TRUE(
        std::none_of(first.begin(), first.end(), [&](const auto& h) { return h.IsValid() && h != held; }));
    // A released load that its handle still holds is held by nothing of the store's any more.
    EXPECT_TRUE(std::all_of(first.begin(), first.end(),
                            [&](const auto& h) { return h == held || h.Internal().use_count() == 1; }));
    ASSERT_TRUE(held.IsValid());
    EXPECT_EQ(held.ReferenceCount(), 1);
    EXPECT_FALSE(held.Result()->IsDestroyed());
    // Reads the text itself, not just the flag: freeing the neighbours must not touch the contents
    // of a script still in use.
    EXPECT_EQ(held.Result()->Text(), "return 7");

    // Loads again straight after the release, with no frame between, while the released scripts
    // may still be waiting to be freed. Every text has to match its number.
    auto second = loadAll();
    for (int i = 0; i < kScripts; ++i) {
        ASSERT_EQ(second[static_cast<std::size_t>(i)].Status(), AsyncOperationStatus::Succeeded);
        EXPECT_EQ(second[static_cast<std::size_t>(i)].Result()->Text(), "return " + std::to_string(i));
    }
    EXPECT_EQ(second[7].Result(), held.Result()) << "the held load is shared";
    // The loads left after the release are still found by their assets.
    EXPECT_TRUE(Addressables::Release(std::static_pointer_cast<Object>(second[0].Result())));
    EXPECT_FALSE(second[0].IsValid());

    // Drops the test's handles on the released loads, so that they can't keep any of the scripts
    // in memory. The weak pointers in `gone` then show whether the store let go.
    first.clear();
    Addressables::Shutdown(); // returns once the released scripts are freed
    EXPECT_TRUE(std::all_of(gone.begin(), gone.end(), [](const auto& w) { return w.expired(); }));
}

TEST_F(StoreTest, TypedConversionChecksTheResultType) {
    LoadMain();
    // A typed handle turns into an untyped one freely. The way back goes through Convert, which
    // compares the requested type with the actual result and throws if they differ, as for a
    // Texture2D when the load made a Sprite.
    AsyncOperationHandle<> untyped = Addressables::LoadAssetAsync<Sprite>("Assets/Main/UI/logo.png");
    untyped.WaitForCompletion();
    EXPECT_NE(untyped.Convert<Sprite>().Result(), nullptr);
    EXPECT_THROW(untyped.Convert<Texture2D>(), Runtime::InvalidCastException);
    EXPECT_NE(std::dynamic_pointer_cast<Sprite>(untyped.Result()), nullptr);
}

TEST_F(StoreTest, LabelsAndKeyListsMergeByMode) {
    LoadMain();
    // One row: the keys, how their matches are merged, and the expected asset names in sorted
    // order.
    struct Case {
        std::vector<std::string> keys;
        MergeMode mode;
        std::vector<std::string> names; // empty: the load fails
    };
    // UseFirst takes the first key that matches anything, so "missing" is passed over. Union lists
    // an asset once even if two keys match it: boot and lua give Boot and Util, not Boot twice. A
    // missing key fails a union, and an intersection with nothing in common fails too.
    const Case cases[] = {
        {{"lua"}, MergeMode::UseFirst, {"Boot", "Util"}},
        {{"missing", "lua"}, MergeMode::UseFirst, {"Boot", "Util"}},
        {{"lua", "boot"}, MergeMode::Intersection, {"Boot"}},
        {{"boot", "lua"}, MergeMode::Union, {"Boot", "Util"}},
        {{"lua", "Assets/Main/Video/intro.mp4"}, MergeMode::Union, {"Boot", "Util", "intro"}},
        {{"lua", "missing"}, MergeMode::Union, {}},
        {{"boot", "Assets/Main/Lua/Util.lua.bytes"}, MergeMode::Intersection, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> seen;
        // The callback is handed each asset as well as the result, and a failed load must never
        // call it. It writes to `seen`, which therefore has to live until the load is done.
        auto h = Addressables::LoadAssetsAsync<Object>(
            c.keys, [&](const std::shared_ptr<Object>& o) { seen.push_back(o->Name()); }, c.mode);
        Harness().StepUntil([&] { return h.IsDone(); }, 10);
        if (c.names.empty()) {
            EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed);
            EXPECT_TRUE(seen.empty());
        } else {
            ASSERT_EQ(h.Status(), AsyncOperationStatus::Succeeded)
                << Runtime::ExceptionText(h.OperationException());
            std::vector<std::string> names;
            for (const auto& o : h.Result()) {
                names.push_back(o->Name());
            }
            // Sorted before comparing, so the test claims which assets come, not in what order.
            std::sort(names.begin(), names.end());
            std::sort(seen.begin(), seen.end());
            EXPECT_EQ(names, c.names);
            EXPECT_EQ(seen, c.names) << "the callback saw each asset";
        }
        // Failed rows are released too; the count of live operations after the loop depends on it.
        Addressables::Release(h);
    }
    EXPECT_TRUE(ResourceManager::LiveOperations().size() == 1) << "only the catalog load stays";
}

TEST_F(StoreTest, TransformHookResolvesCatalogKeys) {
    // Runs the tool without LoadMain, because this test needs the catalog in place and no hook
    // set.
    ASSERT_EQ(RunTool(Src(), Out(), "Main"), 0);
    auto catalog = ContentCatalogData::FromJson(ReadFile(Out() / "catalog_ab.json"));
    const std::string bundleId = catalog->InternalIds.front();
    // The id is the key between '#' marks, then the bundle name with a digest of 16 hex digits.
    EXPECT_TRUE(std::regex_match(bundleId, std::regex("#Main#/main_[0-9a-f]{16}\\.bundle"))) << bundleId;
    // Without a hook the keyed id is no path: the load fails naming it.
    auto locator = catalog->CreateLocator();
    // The catalog was parsed directly and not loaded through the store, so its providers and
    // locator have to be added by hand before any address resolves.
    for (const auto& p : catalog->ResourceProviderData) {
        ResourceManager::AddResourceProvider(p.CreateInstance());
    }
    Addressables::AddResourceLocator(locator);
    auto h = Addressables::LoadAssetAsync<TextAsset>("Assets/Main/Lua/Boot.lua.bytes");
    h.WaitForCompletion();
    ASSERT_EQ(h.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(Runtime::ExceptionMessage(h.OperationException()).find(bundleId), std::string::npos);
    // Gives the failed load back before the same address is loaded again, so that the second load
    // can't share its operation.
    Addressables::Release(h);

    std::vector<std::string> asked;
    // Records each id the store asks about, which lets the test check both which ids pass through
    // the hook and in what order.
    Addressables::SetInternalIdTransformFunc(InternalIdTransform([&](const ResourceLocation& l) {
        asked.push_back(l.InternalId());
        if (l.Data() && l.InternalId().rfind("#Main#", 0) == 0) {
            // Dropping the 6 characters of "#Main#" leaves "/main_<digest>.bundle", which already
            // begins with the slash that joins it to the folder.
            return Out().string() + l.InternalId().substr(6);
        }
        return l.InternalId();
    }));
    auto again = Addressables::LoadAssetAsync<TextAsset>("Assets/Main/Lua/Boot.lua.bytes");
    EXPECT_EQ(again.WaitForCompletion()->Text(), "print('boot')");
    // Exactly two questions: the bundle first, as the asset depends on it, then the asset itself.
    // The hook sees asset ids too and has to return them unchanged.
    EXPECT_EQ(asked, (std::vector<std::string>{bundleId, "Assets/Main/Lua/Boot.lua.bytes"}));
    auto hook = Addressables::InternalIdTransformFunc();
    EXPECT_TRUE(hook == ResourceManager::InternalIdTransformFunc()) << "the hook keeps its identity";
}

TEST_F(StoreTest, UnknownProviderKindIsRefused) {
    ASSERT_EQ(RunTool(Src(), Out(), "Main"), 0);
    std::string text = ReadFile(Out() / "catalog_ab.json");
    auto at = text.find("\"m_ObjectType\": \"SceneProvider\"");
    // Guards the replacement: if the tool ever writes this entry differently, the test stops here
    // instead of trying to replace text at an invalid position.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("\"m_ObjectType\": \"SceneProvider\"").size(),
                 "\"m_ObjectType\": \"System.IO.File\"");
    WriteFile(Out() / "bad.json", text);
    auto h = Addressables::LoadContentCatalogAsync((Out() / "bad.json").string());
    h.WaitForCompletion();
    ASSERT_EQ(h.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(Runtime::ExceptionMessage(h.OperationException())
                  .find("Unknown resource provider kind \"System.IO.File\""),
              std::string::npos);
    // The catalog's other providers are valid, yet none may stay behind. A catalog is added whole
    // or not at all.
    EXPECT_TRUE(Addressables::ResourceLocators().empty()) << "nothing of a refused catalog is added";
    EXPECT_TRUE(ResourceManager::ResourceProviders().empty());
}

TEST_F(StoreTest, MalformedCatalogsFailTheLoad) {
    // No JSON at all, JSON without the expected members, and an entry whose m_InternalId of 3
    // points past an empty id list. The last is well-formed and can only be caught by checking the
    // index.
    const std::string bad[] = {"not json", "{}",
                               R"({"m_ResourceProviderData":[],"m_InternalIds":[],"m_Entries":[
        {"m_Keys":["a"],"m_InternalId":3,"m_Provider":"p","m_ResourceType":"TextAsset"}]})"};
    int i = 0;
    for (const auto& text : bad) {
        auto path = Harness().Root() / ("bad" + std::to_string(i++) + ".json");
        WriteFile(path, text);
        auto h = Addressables::LoadContentCatalogAsync(path.string());
        h.WaitForCompletion();
        EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed) << text;
    }
    // A file that does not exist ends as a failed load as well, not as an exception out of the
    // call.
    auto missing = Addressables::LoadContentCatalogAsync((Harness().Root() / "none.json").string());
    missing.WaitForCompletion();
    EXPECT_EQ(missing.Status(), AsyncOperationStatus::Failed);
}

TEST_F(StoreTest, BundleSizeIsAWholeByteCountOrTheCatalogIsRefused) {
    // The size is pasted in as raw JSON, so a row can also hold a quoted string or a number in
    // exponent form.
    auto catalog = [](const std::string& size) {
        return R"({"m_ResourceProviderData":[],"m_InternalIds":["b.bundle"],"m_Entries":[
            {"m_Keys":["b"],"m_InternalId":0,"m_Provider":"AssetBundleProvider","m_ResourceType":"AssetBundle",
             "m_Data":{"m_BundleName":"b","m_BundleSize":)" +
               size + "}}]}";
    };
    // What counts is the value, not the spelling: 1.0e3 is the whole number 1000. The last row is
    // 2^53, up to which a double holds every whole number exactly.
    for (const auto& [size, bytes] : std::vector<std::pair<std::string, std::int64_t>>{
             {"0", 0}, {"1234", 1234}, {"1.0e3", 1000}, {"9007199254740992", 9007199254740992}}) {
        EXPECT_EQ(ContentCatalogData::FromJson(catalog(size))->Entries[0].Data->BundleSize, bytes) << size;
    }
    // Out of range both ways, negative, fractional, one more than the largest signed 64-bit value
    // (2^63), and text instead of a number. Each must be refused, not rounded or cut to fit.
    for (const char* size : {"1e300", "-1e300", "-1", "12.5", "9223372036854775808", "\"12\""}) {
        EXPECT_THROW(ContentCatalogData::FromJson(catalog(size)), Runtime::FormatException) << size;
    }
}

TEST_F(StoreTest, LocatorsCanBeMadeAddedRemovedAndCleared) {
    LoadMain();
    ASSERT_EQ(Addressables::ResourceLocators().size(), 1u);
    auto main = Addressables::ResourceLocators().front();
    EXPECT_EQ(main->LocatorId(), "Main");
    auto extra = std::make_shared<ResourceLocationMap>("Extra");
    // Builds by hand what a catalog entry would give. The options object matters: KeyTransform
    // resolves only locations that carry data, so without it the "#Main#" id would never become a
    // path.
    auto bundle = std::make_shared<ResourceLocation>(
        BundleId(Out(), "main.bundle"), "AssetBundleProvider", "main.bundle", "AssetBundle",
        std::vector<ResourceLocationPtr>{}, std::make_shared<AssetBundleRequestOptions>());
    // The address is an alias, while the internal id is still the path inside the bundle. The
    // bundle is listed as a dependency, so it is opened before the asset is read from it.
    extra->Add("boot-alias", std::make_shared<ResourceLocation>(
                                 "Assets/Main/Lua/Boot.lua.bytes", "BundledAssetProvider", "boot-alias",
                                 "TextAsset", std::vector<ResourceLocationPtr>{bundle}));
    Addressables::AddResourceLocator(extra);
    EXPECT_EQ(Addressables::LoadAssetAsync<TextAsset>("boot-alias").WaitForCompletion()->Text(),
              "print('boot')");
    // From here only the alias resolves. Util was known to the removed locator alone, so its load
    // fails at once, without a frame.
    Addressables::RemoveResourceLocator(main);
    auto gone = Addressables::LoadAssetAsync<TextAsset>("Assets/Main/Lua/Util.lua.bytes");
    EXPECT_EQ(gone.Status(), AsyncOperationStatus::Failed);
    Addressables::ClearResourceLocators();
    EXPECT_TRUE(Addressables::ResourceLocators().empty());
    // The alias loaded earlier in this test, and that load was not released. The key must still
    // fail now, as no locator knows it any more.
    EXPECT_EQ(Addressables::LoadAssetAsync<TextAsset>("boot-alias").Status(), AsyncOperationStatus::Failed);
}

TEST_F(StoreTest, ReleasingARunningLoadEndsItAndLiveOperationsAreListed) {
    LoadMain();
    auto h = Addressables::LoadAssetAsync<TextAsset>("Assets/Main/Lua/Boot.lua.bytes");
    // Taken before the release, because the handle can't be asked for it afterwards. An awaiter in
    // this position must be let go and not wait for ever.
    auto task = h.Task();
    auto cache = ResourceManager::AssetOperationCache();
    ASSERT_EQ(cache.size(), 2u) << "the asset load and its bundle load";
    // No frame has run, so the load is still in progress. Its release ends it, and the bundle load
    // that was started for it goes too, which empties the cache.
    Addressables::Release(h);
    EXPECT_TRUE(task.IsCompleted());
    // The task completes by throwing a cancellation, so an awaiter can't mistake the ended load
    // for one that gave an asset.
    EXPECT_THROW(task.Result(), Runtime::OperationCanceledException);
    EXPECT_TRUE(ResourceManager::AssetOperationCache().empty());
    // Runs on for two frames, so that anything still scheduled for the ended load would get its
    // chance to act on it.
    StepFrames(2);
}

TEST_F(StoreTest, LiveOperationsKeepTheirOrderThroughReleasesInAnyOrder) {
    // Enough operations that releasing most of them makes the store pack what it keeps.
    std::vector<AsyncOperationHandle<TextAsset>> made;
    // Completed operations need no catalog or files. The number in the name makes the order
    // visible.
    for (int i = 0; i < 300; ++i) {
        made.push_back(ResourceManager::CreateCompletedOperation<TextAsset>(nullptr, nullptr,
                                                                            "made " + std::to_string(i)));
    }
    std::vector<int> order(made.size());
    std::iota(order.begin(), order.end(), 0);
    // A fixed seed gives the same order on each run, so a failure can be repeated.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    auto names = [] {
        std::vector<std::string> listed;
        for (const auto& h : ResourceManager::LiveOperations()) {
            listed.push_back(h.DebugName());
        }
        return listed;
    };
    std::vector<std::string> kept;
    for (int i : order) {
        // Releases 240 of the 300 and keeps every fifth, in shuffled order.
        if (i % 5 != 0) {
            Addressables::Release(made[static_cast<std::size_t>(i)]);
        }
    }
    // Built in creation order: "made 0", "made 5", "made 10" and so on. The listing has to match
    // this, whatever order the releases came in.
    for (int i = 0; i < 300; i += 5) {
        kept.push_back("made " + std::to_string(i));
    }
    EXPECT_EQ(names(), kept);
    // Later operations follow the kept ones; a released one is gone at once.
    auto later = ResourceManager::CreateCompletedOperation<TextAsset>(nullptr, nullptr, "later");
    Addressables::Release(made[5]);
    // Index 1 is "made 5", the operation just released. The later one is expected at the end, not
    // in the gap.
    kept.erase(kept.begin() + 1);
    kept.push_back("later");
    EXPECT_EQ(names(), kept);
    Addressables::Release(later);
    for (int i = 0; i < 300; i += 5) {
        // made[5] is already gone, and releasing an invalid handle would log an error.
        if (made[static_cast<std::size_t>(i)].IsValid()) {
            Addressables::Release(made[static_cast<std::size_t>(i)]);
        }
    }
    // Empty, without the one entry other tests see, because this test loads no catalog.
    EXPECT_TRUE(ResourceManager::LiveOperations().empty());
}

// Awaits the scene load as the launcher does; `alive` lives as long as the routine's frame.
Runtime::Task<> AwaitScene(AsyncOperationHandle<SceneInstance> load, std::shared_ptr<int> alive,
                           std::string* outcome) {
    // Either way the routine ends normally and leaves its outcome as text, so the test can tell a
    // load that finished from one that failed.
    try {
        co_await load.Task();
        *outcome = "loaded";
    } catch (const std::exception& e) {
        *outcome = e.what();
    }
    (void)alive;
}

TEST_F(StoreTest, ASceneLoadStillRunningWhenTheEngineStopsFailsAndLetsItsAwaiterGo) {
    LoadMain();
    // Neither load gets a frame, so both are still running when the player restarts. They differ
    // in that WaitForCompletion can finish the asset load by itself.
    auto scene = Addressables::LoadSceneAsync("Assets/Main/Scenes/Level1.scene");
    auto asset = Addressables::LoadAssetAsync<TextAsset>("Assets/Main/Lua/Util.lua.bytes");
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> frame = alive;
    std::string outcome;
    // Moving `alive` in leaves the routine's frame as its only owner. The weak pointer then
    // expires exactly when that frame is destroyed, which shows that no suspended routine was
    // leaked.
    auto waiting = AwaitScene(scene, std::move(alive), &outcome);
    ASSERT_FALSE(scene.IsDone());
    ASSERT_FALSE(asset.IsDone());

    // Stops the engine under the running loads. The scene load can't go on without it, so it has
    // to fail and wake its awaiter.
    Harness().RestartPlayer();
    EXPECT_EQ(scene.Status(), AsyncOperationStatus::Failed);
    EXPECT_THAT(outcome,
                ::testing::HasSubstr("The engine stopped before \"Scene Assets/Main/Scenes/Level1.scene\""));
    EXPECT_TRUE(waiting.IsCompleted());
    EXPECT_TRUE(frame.expired()) << "the awaiting routine's frame is gone";
    // A load that WaitForCompletion can finish is left running.
    EXPECT_FALSE(asset.IsDone());
    // Finishes after the restart, which shows that the asset load was left intact and not merely
    // still listed.
    asset.WaitForCompletion();
    EXPECT_EQ(asset.Status(), AsyncOperationStatus::Succeeded);
    Addressables::Release(scene);
    Addressables::Release(asset);
}

TEST_F(StoreTest, UnloadUnusedAssetsDropsObjectsNoLoadHolds) {
    LoadMain();
    auto keep = Addressables::LoadAssetAsync<TextAsset>("Assets/Main/Lua/Boot.lua.bytes");
    auto drop = Addressables::LoadAssetAsync<TextAsset>("Assets/Main/Lua/Util.lua.bytes");
    auto kept = keep.WaitForCompletion();
    // Held weakly, since a shared pointer here would keep the object in memory and hide whether it
    // was freed.
    std::weak_ptr<TextAsset> dropped = drop.WaitForCompletion();
    Addressables::Release(drop); // the bundle stays open for `keep`
    // Releasing the load alone does not destroy the asset as long as its bundle is open.
    EXPECT_FALSE(dropped.lock()->IsDestroyed());
    auto op = Addressables::UnloadUnusedAssets();
    EXPECT_TRUE(op->IsDone());
    // Freed or merely marked destroyed are both right. The script still held by `keep` must be
    // neither.
    EXPECT_TRUE(dropped.expired() || dropped.lock()->IsDestroyed());
    EXPECT_FALSE(kept->IsDestroyed());
}

TEST_F(StoreTest, BundlesAreReadFromInsideThePackageArchives) {
    ASSERT_EQ(RunTool(Src(), Out(), "Main"), 0);
    // base.apk holds the catalog; a split package holds the bundle.
    auto pkg = Harness().PackagePath();
    // Two staging folders, one for each archive, laid out as the entries are to be named inside.
    fs::create_directories(pkg / "stage/assets/Main");
    fs::create_directories(pkg / "split/assets/Main");
    fs::copy_file(Out() / "catalog_ab.json", pkg / "stage/assets/Main/catalog_ab.json");
    const fs::path bundle = BundleFile(Out(), "main.bundle");
    fs::copy_file(bundle, pkg / "split/assets/Main" / bundle.filename());
    // Zipped from within the staging folder, so that entry names start with "assets/" and hold no
    // outer path.
    ASSERT_EQ(std::system(("cd '" + (pkg / "stage").string() + "' && zip -qr ../base.apk assets").c_str()),
              0);
    ASSERT_EQ(
        std::system(("cd '" + (pkg / "split").string() + "' && zip -qr ../split_config.apk assets").c_str()),
        0);
    Engine::Application::SetPackageDataPath("jar:file://" + (pkg / "base.apk").string() + "!/assets");
    // The root names base.apk for the bundle too, although the bundle lies in the split package.
    // The store has to look through the other package as well when the named one lacks the entry.
    std::string root = "jar:file://" + (pkg / "base.apk").string() + "!/assets/Main";
    Addressables::SetInternalIdTransformFunc(KeyTransform({{"Main", root}}));
    auto catalog = Addressables::LoadContentCatalogAsync(root + "/catalog_ab.json");
    catalog.WaitForCompletion();
    ASSERT_EQ(catalog.Status(), AsyncOperationStatus::Succeeded)
        << Runtime::ExceptionText(catalog.OperationException());
    auto text = Addressables::LoadAssetAsync<TextAsset>("Assets/Main/Lua/Boot.lua.bytes");
    ASSERT_NE(text.WaitForCompletion(), nullptr) << Runtime::ExceptionText(text.OperationException());
    EXPECT_EQ(text.Result()->Text(), "print('boot')");
}

TEST_F(StoreTest, LocationsOutsideThePackagePersistentAndCacheFoldersAreRefused) {
    ASSERT_EQ(RunTool(Src(), Out(), "Main"), 0);
    const fs::path outside = Harness().Root() / "outside";
    // Two more builds outside the permitted folders, one as folders and one as zips. Both are
    // valid bundles, so a refusal can only come from where they lie.
    ASSERT_EQ(RunTool(Src(), outside, "Main", true), 0);
    ASSERT_EQ(RunTool(Src(), outside / "zips", "Main"), 0);
    const fs::path main = BundleFile(Out(), "main.bundle");
    const fs::path outsideFolder = BundleFile(outside, "main.bundle");
    const fs::path outsideZip = BundleFile(outside / "zips", "main.bundle");
    const std::string cwd = fs::current_path().string();
    // The installed package, and any other archive holding the same entry.
    auto pkg = Harness().PackagePath();
    fs::create_directories(pkg / "stage/assets/Main");
    fs::copy_file(main, pkg / "stage/assets/Main" / main.filename());
    // A second copy at the root of the archive, next to "assets". It lets the cases below name an
    // entry that does exist in the package but lies outside its assets.
    fs::copy_file(main, pkg / "stage" / main.filename());
    ASSERT_EQ(std::system(("cd '" + (pkg / "stage").string() + "' && zip -qr ../base.apk .").c_str()), 0);
    // An archive with the right layout in the wrong place: only the installed package may be read
    // through a jar address.
    ASSERT_EQ(std::system(("cd '" + (pkg / "stage").string() + "' && zip -qr '" +
                           (outside / "any.zip").string() + "' assets")
                              .c_str()),
              0);
    Engine::Application::SetPackageDataPath("jar:file://" + (pkg / "base.apk").string() + "!/assets");
    // Links: a bundle folder pointing out, one pointing at a bundle inside.
    fs::create_directory_symlink(outsideFolder, Out() / "linked-out.bundle");
    // A link whose target is inside is allowed, and the one above, whose target is outside, is
    // refused. So what decides is where the link leads, not where it lies.
    fs::create_symlink(main, Out() / "linked-in.bundle");
    fs::copy_file(main, Harness().CachePath() / "main.bundle");

    struct Case {
        std::string location;
        bool allowed;
    };
    // Refused rows reach outside by plain path, file address, "..", relative path, link, foreign
    // archive, or an entry beside or climbing out of "assets". Allowed rows include detours that
    // end inside, such as "../out/.", which leads back to the same folder. A check on the spelling
    // alone would get some of them wrong.
    const std::vector<Case> cases{
        {(outsideFolder).string(), false},
        {(outsideZip).string(), false},
        {"file://" + (outsideZip).string(), false},
        {(Out() / "../../outside/zips" / outsideZip.filename()).string(), false},
        {fs::relative(outsideZip, cwd).string(), false},
        {(Out() / "linked-out.bundle").string(), false},
        {"jar:file://" + (outside / "any.zip").string() + "!/assets/Main/" + main.filename().string(), false},
        {"jar:file://" + (pkg / "base.apk").string() + "!/" + main.filename().string(), false},
        {"jar:file://" + (pkg / "base.apk").string() + "!/assets/../" + main.filename().string(), false},
        {(main).string(), true},
        {"file://" + (main).string(), true},
        {(Out() / "../out/." / main.filename()).string(), true},
        {(Out() / "linked-in.bundle").string(), true},
        {(Harness().CachePath() / "main.bundle").string(), true},
        {"jar:file://" + (pkg / "base.apk").string() + "!/assets/Main/" + main.filename().string(), true},
        {"jar:file://" + (pkg / "stage/../base.apk").string() + "!/assets/Main/" + main.filename().string(),
         true},
    };
    auto catalog = Addressables::LoadContentCatalogAsync((Out() / "catalog_ab.json").string());
    catalog.WaitForCompletion();
    ASSERT_EQ(catalog.Status(), AsyncOperationStatus::Succeeded);
    // The hook sends the bundle to the row's location and leaves the asset's id alone, so each row
    // differs in the bundle's place only.
    for (const auto& c : cases) {
        // Whatever the transform answers.
        Addressables::SetInternalIdTransformFunc(InternalIdTransform(
            [&](const ResourceLocation& l) { return l.Data() ? c.location : l.InternalId(); }));
        auto h = Addressables::LoadAssetAsync<TextAsset>("Assets/Main/Lua/Boot.lua.bytes");
        h.WaitForCompletion();
        if (c.allowed) {
            EXPECT_EQ(h.Status(), AsyncOperationStatus::Succeeded)
                << c.location << ": " << Runtime::ExceptionText(h.OperationException());
        } else {
            ASSERT_EQ(h.Status(), AsyncOperationStatus::Failed) << c.location;
            // The type of the error is checked, since a bundle that was merely not found would
            // fail the load too.
            EXPECT_NE(Runtime::ExceptionText(h.OperationException()).find("UnauthorizedAccessException"),
                      std::string::npos)
                << c.location << ": " << Runtime::ExceptionText(h.OperationException());
        }
        // Closes the bundle before the next row. Otherwise the next load could share the open one
        // and never look at the new location.
        Addressables::Release(h);
    }

    // Catalogs alike.
    for (const auto& path : {(outside / "catalog_ab.json").string(),
                             (Harness().PersistentPath() / "../outside/catalog_ab.json").string(),
                             "file://" + (outside / "catalog_ab.json").string()}) {
        // A path given straight to the store passes no hook, yet it has to obey the same rule,
        // whether written plainly, with ".." or as a file address.
        auto refused = Addressables::LoadContentCatalogAsync(path);
        refused.WaitForCompletion();
        ASSERT_EQ(refused.Status(), AsyncOperationStatus::Failed) << path;
        EXPECT_NE(Runtime::ExceptionMessage(refused.OperationException())
                      .find("lies outside the installed package"),
                  std::string::npos)
            << path;
    }
}

TEST_F(StoreTest, ToolRefusesBadNamesAndBundlesRefuseClimbingEntries) {
    // The id becomes the key between '#' marks, so a '#' inside it would end the key early:
    // "#a#b#" would be read as "a".
    EXPECT_NE(RunTool(Src(), Out(), "../up"), 0);
    EXPECT_NE(RunTool(Src(), Out(), "a#b"), 0);
    // A refused run has to leave no catalog behind. This is checked before the valid run below
    // writes one.
    EXPECT_FALSE(fs::exists(Out() / "catalog_ab.json"));
    ASSERT_EQ(RunTool(Src(), Out(), "Main"), 0);
    auto bundle = AssetBundle::LoadFromFile(BundleFile(Out(), "main.bundle").string());
    EXPECT_TRUE(bundle->Contains("Assets/Main/Lua/Boot.lua.bytes"));
    // Two kinds of error: a name that climbs or is absolute is a bad argument, whatever exists on
    // disk, while a proper name that the bundle lacks is a missing file.
    EXPECT_THROW(bundle->ReadBytes("../catalog_ab.json"), Runtime::ArgumentException);
    EXPECT_THROW(bundle->ReadBytes("/etc/passwd"), Runtime::ArgumentException);
    EXPECT_THROW(bundle->ReadBytes("Assets/none"), Runtime::FileNotFoundException);
}

} // namespace StoreTesting
