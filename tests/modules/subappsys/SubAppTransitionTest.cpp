// The module switch: the screen capture, the switch scene with its image, and a switch from one
// sub-app to another with the content store, the desktop host's records and the event bus.

#include "modules/subappsys/SubAppTransition.h"

#include <gtest/gtest.h>

#include "framework/resources/AddressablesManager.h"
#include "framework/resources/ResourcesFixture.h"
#include "hostbridge/events/CustomEventListener.h"
#include "hostbridge/events/NativePluginEventHandler.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Material.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Screen.h"
#include "platform/engine/TextAsset.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/host/DesktopHost.h"
#include "platform/java/Bridge.h"
#include "subapps/core/BuildInModule.h"
#include "subapps/core/SubAppInfo.h"
#include "subapps/core/SubAppSysUtility.h"
#include "subapps/core/SubAppSystem.h"
#include "support/RecordingPreloader.h"

namespace {

using Orbina::Modules::Addressable::AddressablesManager;
using Orbina::Modules::EventListener::CustomEventListener;
using Orbina::Modules::SubAppSys::SubAppInfo;
using Orbina::Modules::SubAppSys::SubAppSysUtility;
using Orbina::Modules::SubAppSys::SubAppTransition;
using namespace Orbina::SubAppSys;

// A sub-app the registry cannot create.
constexpr const char* kUnknown = "Ghost";

// Sub-apps whose one entry is the scene "Assets/<id>/Entry.scene".
class EntryLoader : public ISubAppLoader {
public:
    bool IsAsyncLoader() const override { return false; }
    std::shared_ptr<SubApp> Load(const std::string& id, SubAppLaunchMode mode) override {
        // Answers an unknown module with null instead of throwing, which is how the last case
        // drives a switch to a module without a sub-app.
        if (id == kUnknown)
            return nullptr;
        auto args = std::make_shared<SubAppLaunchArgs>();
        auto entry = std::make_shared<SubAppEntryData>();
        // The key has to match a scene given to Build: id "B" becomes "Assets/B/Entry.scene", the
        // same text the cases put in their catalogs and later compare EntryScene with.
        entry->resKey = "Assets/" + id + "/Entry.scene";
        args->SetEntries(std::make_shared<SubAppLaunchArgs::EntryList>(SubAppLaunchArgs::EntryList{entry}));
        return std::make_shared<SubApp>(id, mode, args, std::make_shared<SubAppVersionInfo>());
    }
    // Wraps the result of Load in a finished task, so waiting on a launch needs no extra frame for
    // the loader and both paths give the same sub-app.
    Runtime::Task<std::shared_ptr<SubApp>> LoadAsync(const std::string& id, SubAppLaunchMode mode) override {
        return Runtime::Task<>::FromResult(Load(id, mode));
    }
};

// Runs a real switch against process-wide state: the installed host, the configured sub-app
// system, the registered switch scene and the static fields of SubAppInfo. Whatever a case changes
// there outlives the fixture object, so a new static touched by a switch needs a matching reset in
// TearDown.
class ModuleSwitchTest : public ResourcesTesting::CatalogTest {
protected:
    void SetUp() override {
        host = Host::DesktopHost::Create();
        host->SetRecording(true);
        host->Install();
        (void)NativePluginEventHandler::Instance();
        // The shell receives the fixture's own preloader, not a fresh one, so that a case can read
        // the recorded preload and unload calls after the switch.
        SubAppSystem::Configure([this](SubAppSystem::IOCShell& shell) {
            shell.subAppLoader = std::make_shared<EntryLoader>();
            shell.subAppResPreloader = preloader;
        });
        // Width and height differ so that a capture with swapped sides would fail the size checks.
        Engine::Screen::SetResolution(64, 48);
        // The switch scene as the sample makes it: the component with its "Image" child.
        Engine::SceneManager::RegisterScene(SubAppInfo::kSwitchScene,
                                            [](Engine::Scene&) { MakeSwitchObject(false); });
    }
    void TearDown() override {
        // The bus, the loaded sub-apps and the switch's fields are the process's: a case's listener
        // captures its locals, and the next case's switch would call it.
        CustomEventListener::RemoveEventListener(SubAppTransition::kEnterEvent);
        SubAppSystem::Clear();
        // These four lines put back what the saved struct copied when the fixture was built; a
        // field added to one place has to be added to the other.
        SubAppInfo::NextModuleKey = saved.next;
        SubAppInfo::CurrentModuleKey = saved.current;
        SubAppInfo::EntryScene = saved.entryScene;
        SubAppInfo::ScreenTexture2D = saved.capture;
        Orbina::App::BuildInModulesCtrl::buildInModules.clear();
        // The content store's handle list is the process's: a switch's loads go with the test.
        AddressablesManager::ClearUp();
        CatalogTest::TearDown();
        Java::Bridge::SetBackend(nullptr);
    }
    // Builds the root with its "Image" child in place before the transition component is added, so
    // the component can find the child as soon as it exists. With inactive set, the root is
    // switched off before that point too, and the case can call ShowCapture by hand at a moment of
    // its choosing.
    static Engine::Ref<Engine::GameObject> MakeSwitchObject(bool inactive) {
        auto root = Engine::GameObject::Create("ModuleSwitch");
        if (inactive)
            root->SetActive(false);
        auto image = Engine::GameObject::Create("Image");
        image->Transform()->SetParent(root->Transform(), false);
        image->AddComponent<Engine::Image>();
        root->AddComponent<SubAppTransition>();
        return root;
    }

    // The switch's fields as the case found them.
    struct {
        // The initialisers run while the fixture is constructed, hence before SetUp, and copy the
        // values. The key is optional because no next module need be set, and the texture is held
        // by a shared pointer that keeps it alive for the length of the case.
        std::optional<std::string> next = SubAppInfo::NextModuleKey;
        std::string current = SubAppInfo::CurrentModuleKey;
        std::string entryScene = SubAppInfo::EntryScene;
        std::shared_ptr<Engine::Texture2D> capture = SubAppInfo::ScreenTexture2D;
    } saved;
    std::shared_ptr<Host::DesktopHost> host;
    // Shared with the sub-app system, which gets the pointer in SetUp; the case reads its calls
    // list through this one.
    std::shared_ptr<Orbina::Testing::RecordingPreloader> preloader =
        std::make_shared<Orbina::Testing::RecordingPreloader>();
};

TEST_F(ModuleSwitchTest, TheCaptureHasTheScreensSizeAndGoesToTheImagesOwnMaterial) {
    // GetCapture is a coroutine, started here with an empty owner, so no object has to exist for
    // it. The texture shows up in the static field some steps later, hence the bounded wait on the
    // next line.
    Engine::CoroutineRunner::Instance().Start(std::weak_ptr<void>(), SubAppInfo::GetCapture());
    ASSERT_TRUE(Harness().StepUntil([] { return SubAppInfo::ScreenTexture2D != nullptr; }, 5));
    // This local is a strong reference of its own. It counts as one in the use counts checked
    // further down.
    const auto capture = SubAppInfo::ScreenTexture2D;
    EXPECT_EQ(capture->Width(), 64);
    EXPECT_EQ(capture->Height(), 48);
    EXPECT_EQ(capture->format(), Engine::TextureFormat::RGB24);
    EXPECT_EQ(capture->mipmapCount(), 1);

    auto object = MakeSwitchObject(true).Lock();
    auto image =
        object->Transform()->Find("Image").Lock()->GameObject()->GetComponent<Engine::Image>().Lock();
    // A material without a shader is enough, as the case compares just its identity and its main
    // texture.
    auto own = std::make_shared<Engine::Material>(std::shared_ptr<Engine::Shader>());
    image->SetMaterial(own);
    object->GetComponent<SubAppTransition>().Lock()->ShowCapture();
    ASSERT_NE(image->material(), nullptr);
    // ShowCapture has to work on a copy: writing the texture to the original would change every
    // other image sharing that material, which the check on own's null texture guards.
    EXPECT_NE(image->material(), own) << "a copy of the image's material";
    EXPECT_EQ(image->material()->mainTexture(), capture);
    EXPECT_EQ(own->mainTexture(), nullptr);
    EXPECT_EQ(SubAppInfo::ScreenTexture2D, nullptr) << "the image holds the only reference";
    std::weak_ptr<Engine::Texture2D> weak = capture;
    // The weak pointer does not count itself, and the static field has been emptied, so two
    // references remain: the local capture and the copied material. A third would mean that the
    // switch still holds the full-screen texture somewhere.
    EXPECT_EQ(weak.use_count(), 2) << "the test's own and the image's material";
    // Putting the first material back drops the copy and with it the copy's texture reference,
    // which takes the count from 2 to 1.
    image->SetMaterial(own);
    EXPECT_EQ(weak.use_count(), 1) << "released with the image's material";

    // Without a capture the image keeps its material.
    object->GetComponent<SubAppTransition>().Lock()->ShowCapture();
    // The first ShowCapture emptied the static field, so this second call finds nothing to show
    // and must not make another copy.
    EXPECT_EQ(image->material(), own);
}

// Walks one whole switch: A is launched by hand, an asset is loaded on its behalf, then
// LoadModuleAsync takes the process to B. The enter event is the signal that the switch is
// through, and the state is checked after it.
TEST_F(ModuleSwitchTest, ASwitchFromAToBReleasesAAndAnnouncesB) {
    Build({{"scenes",
            {{"Assets/A/Entry.scene", R"({"roots":[{"name":"ARoot"}]})"},
             {"Assets/B/Entry.scene", R"({"roots":[{"name":"BRoot"}]})"},
             {"Assets/A/data.txt", "a's text"}}}});
    // Names A as the module to be left. The launch below goes straight to the sub-app system and
    // not through a switch, so the case sets the key itself.
    SubAppInfo::CurrentModuleKey = "A";
    ASSERT_NE(SubAppSystem::LaunchAsync("A", SubAppLaunchMode::Single).Result(), nullptr);
    auto text = AddressablesManager::LoadAssetAsync<Engine::TextAsset>(
        "Assets/A/data.txt", Orbina::Modules::Addressable::LoadType::Manual);
    ASSERT_TRUE(Harness().StepUntil([&] { return text.IsDone(); }, 50));
    // Exactly one handle must exist before the switch; otherwise the later check for an empty list
    // would prove nothing about release.
    ASSERT_EQ(AddressablesManager::AssetHandles().size(), 1u);
    // The listener writes to this local by reference, so it must be gone before the next case
    // runs; TearDown removes it.
    std::vector<std::string> entered;
    CustomEventListener::AddEventListener(
        SubAppTransition::kEnterEvent,
        [&](const std::optional<std::string>& id) { entered.push_back(id.value_or("")); });
    // A stored record list that is no list: the switch is not stuck on it.
    SubAppSysUtility::SetSharedPreferences(SubAppSysUtility::kStorageKey, "{oops");

    SubAppInfo::LoadModuleAsync(std::string("B"), "");
    ASSERT_TRUE(Harness().StepUntil([&] { return !entered.empty(); }, 100));
    // Comparing the whole list also catches a second announcement of B.
    EXPECT_EQ(entered, std::vector<std::string>{"B"});
    EXPECT_EQ(SubAppInfo::CurrentModuleKey, "B");
    EXPECT_EQ(SubAppInfo::EntryScene, "Assets/B/Entry.scene");
    EXPECT_TRUE(AddressablesManager::AssetHandles().empty()) << "A's assets released";
    // The first entry comes from the direct launch of A. The other two fix the order of the
    // switch: A is unloaded before B is preloaded, so the two do not hold their resources
    // together.
    EXPECT_EQ(preloader->calls, (std::vector<std::string>{"preload A", "unload A", "preload B"}));
    ASSERT_EQ(SubAppSystem::LoadedSubApps().size(), 1u);
    EXPECT_EQ(SubAppSystem::LoadedSubApps()[0]->Id(), "B");
    EXPECT_TRUE(Engine::GameObject::Find("BRoot").Lock() != nullptr);
    EXPECT_EQ(Engine::GameObject::Find("ModuleSwitch").Lock(), nullptr) << "the switch scene is gone";
    // Read back from the stored text, so these checks also show that the broken "{oops" was
    // replaced by a proper list with both modules in it.
    const auto records = SubAppSysUtility::ReadStorageData();
    ASSERT_NE(records->GetStorageInfo("A"), nullptr);
    EXPECT_EQ(records->GetStorageInfo("A")->isOpen, "0");
    EXPECT_EQ(records->GetStorageInfo("B")->isOpen, "1");
    EXPECT_FALSE(records->GetStorageInfo("B")->timestamp.empty());
}

// Runs three switches in a row, each starting from where the previous one ended: Main to B, B to
// Main, Main to Ghost. The order of the table matters, since the record checks at the end depend
// on which module was left and which was entered last.
TEST_F(ModuleSwitchTest, TheNamedSceneOrTheEntryOpensAndOnlyDownloadedModulesAreRecorded) {
    Build({{"scenes",
            {{"Assets/B/Entry.scene", R"({"roots":[{"name":"BRoot"}]})"},
             {"Assets/B/Other.scene", R"({"roots":[{"name":"BOther"}]})"},
             {"Assets/Main/Entry.scene", R"({"roots":[{"name":"MainRoot"}]})"}}}});
    // Being in the built-in list is what sets Main apart from B here: both load the same way
    // through EntryLoader, yet Main must leave no record.
    auto main = std::make_shared<Orbina::App::BuildInModule>();
    main->SubappID = "Main";
    main->FolderName = "V2dApp/Main";
    Orbina::App::BuildInModulesCtrl::buildInModules = {main};
    SubAppInfo::CurrentModuleKey = "Main";
    std::vector<std::string> entered;
    CustomEventListener::AddEventListener(
        SubAppTransition::kEnterEvent,
        [&](const std::optional<std::string>& id) { entered.push_back(id.value_or("")); });
    const struct {
        // An empty scene asks for the sub-app's own entry; a named one is opened in its place and
        // also becomes EntryScene.
        std::string next, scene;
        std::string root;       // the object of the scene opened; "" for none
        std::string entryScene; // EntryScene afterwards
    } switches[] = {
        {"B", "Assets/B/Other.scene", "BOther", "Assets/B/Other.scene"},
        {"Main", "", "MainRoot", "Assets/Main/Entry.scene"},
        // The registry makes no sub-app: no entry scene to open, the entry is announced all the same.
        {kUnknown, "", "", ""},
    };
    for (const auto& c : switches) {
        SCOPED_TRACE(c.next);
        // The list keeps growing over the three switches, so the wait looks for growth past this
        // size and not for a non-empty list.
        const auto before = entered.size();
        SubAppInfo::LoadModuleAsync(c.next, c.scene);
        ASSERT_TRUE(Harness().StepUntil([&] { return entered.size() > before; }, 100));
        EXPECT_EQ(entered.back(), c.next);
        EXPECT_EQ(SubAppInfo::CurrentModuleKey, c.next);
        EXPECT_EQ(SubAppInfo::EntryScene, c.entryScene);
        // Checks the three roots after each switch, so it proves both that the wanted scene opened
        // and that the one before it closed: after the switch to Main, BOther must be gone.
        for (const std::string root : {"BRoot", "BOther", "MainRoot"})
            EXPECT_EQ(Engine::GameObject::Find(root).Lock() != nullptr, root == c.root) << root;
        if (c.next == "B") {
            // EntryScene holds the named Other.scene at this point, while GetEntryScene asks the
            // loaded sub-app and still gives the entry from its launch arguments.
            EXPECT_EQ(SubAppInfo::GetEntryScene(std::nullopt), "Assets/B/Entry.scene") << "the current one";
            EXPECT_EQ(SubAppInfo::GetEntryScene(std::string("Nope")), "") << "not loaded";
        }
    }
    // Left and entered: the downloaded modules only; the built-in one keeps no record.
    const auto records = SubAppSysUtility::ReadStorageData();
    EXPECT_EQ(records->GetStorageInfo("Main"), nullptr);
    ASSERT_NE(records->GetStorageInfo("B"), nullptr);
    // B was left by the second switch and nothing entered it again, so it stays closed.
    EXPECT_EQ(records->GetStorageInfo("B")->isOpen, "0");
    ASSERT_NE(records->GetStorageInfo(kUnknown), nullptr);
    // Ghost was entered last. It gets an open record although no sub-app could be made for it, so
    // recording does not depend on a successful launch.
    EXPECT_EQ(records->GetStorageInfo(kUnknown)->isOpen, "1");
}

} // namespace
