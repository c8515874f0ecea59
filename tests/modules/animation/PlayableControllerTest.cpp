// Clips played by key on a controller's graph, switched at the next frame preparation, and a main
// controller driving its variants from a sync asset.

#include <gtest/gtest.h>

#include "AnimationModuleSupport.h"
#include "modules/animation/AnimationPlayableController.h"
#include "modules/animation/AnimationPlayableUtil.h"
#include "modules/animation/AnimationPreviewPlayable.h"

namespace AnimationModuleTests {
namespace {

using namespace Orbina::Modules::AnimationPlayable;
using namespace Orbina::AnimationPreview;
using Engine::LogType;
using Engine::Playables::AnimationClipPlayable;
using Engine::Playables::PlayableGraph;

// The clip an animator's graph shows, or "" (also without a graph).
std::string Shown(const AnimationPlayableController& c) {
    if (!c.graph.IsValid()) {
        return "";
    }
    // An output that has not switched to a clip yet gives null here, so the name is read only when
    // there is a clip and the tests can compare plain strings.
    auto clip = c.graph.GetOutput(0).ActiveClip();
    return clip ? clip->Name() : "";
}

// Unlike Shown this does not check the graph, so call it only after CreatePlayableGraph.
double ShownTime(const AnimationPlayableController& c) {
    return c.graph.GetOutput(0).ActiveTime();
}

class PlayableControllerTest : public AnimationModuleTest {
protected:
    // The graph is left unbuilt on purpose: tests call CreatePlayableGraph themselves, since the
    // state before it matters too. The dictionary has to be filled first, because building the
    // graph loads its first entry.
    void SetUp() override {
        BuildClips({"a", "b", "va", "vb", "la", "lb"});
        hero = Animated("Hero");
        controller = hero->AddComponent<AnimationPlayableController>().Lock();
        controller->animKeyDic->Set("a", ClipKey("a"));
        controller->animKeyDic->Set("b", ClipKey("b"));
        // "missing" is not among the clips built above, so "z" is a name the dictionary knows but
        // whose clip fails to load. That is a different failure from a name that is not in the
        // dictionary.
        controller->animKeyDic->Set("z", ClipKey("missing"));
    }
    // The result of Find is dereferenced unchecked, so the name must belong to a clip the player
    // has already loaded: "a" after the graph is built, others after a request.
    AnimationClipPlayable Node(const std::string& name) const {
        return *controller->playAnimationPlayable->clipPlayableDic().Find(name);
    }

    std::shared_ptr<Engine::GameObject> hero;
    std::shared_ptr<AnimationPlayableController> controller;
};

TEST_F(PlayableControllerTest, TheGraphLoadsTheFirstKeyedClipButShowsNothingUntilAsked) {
    // A request made before the graph exists is dropped, not queued. The two frames at the end
    // would show "a" if it had been kept.
    controller->PlayClipAnimation("a");
    EXPECT_EQ(controller->getCurrentRunClip(), nullptr) << "nothing before the graph";
    controller->CreatePlayableGraph();
    ASSERT_TRUE(controller->graph.IsValid());
    EXPECT_EQ(controller->graph.GetEditorName(), "my_Hero");
    EXPECT_TRUE(controller->graph.IsPlaying());
    EXPECT_EQ(controller->graph.GetTimeUpdateMode(), Engine::Playables::DirectorUpdateMode::GameTime);
    EXPECT_EQ(controller->graph.GetOutput(0).GetEditorName(), "Animation");
    auto& player = *controller->playAnimationPlayable;
    // The index is also the clip's input slot on the mixer, which is why later tests look for "a"
    // at input 0 and "b" at input 1.
    EXPECT_EQ(*player.clipIndexDic().Find("a"), 0);
    EXPECT_EQ(player.getCurrentRunClip()->Name(), "a");
    ASSERT_EQ(controller->animationClipsArray().size(), 1u);
    // Loading a clip does not connect it. The slot stays empty until a request for the clip is
    // carried out during a frame.
    EXPECT_TRUE(player.mixer().GetInput(0).IsNull());
    StepFrames(2);
    EXPECT_EQ(Shown(*controller), "");
    EXPECT_TRUE(Calls(hero).empty());
}

// A request changes the controller's current clip at once, but the graph follows only when the
// next frame is prepared. Two requests within one frame therefore leave just the last one to act
// on.
TEST_F(PlayableControllerTest, ARequestSwitchesAtTheNextPreparationAndASecondOneReplacesTheFirst) {
    controller->CreatePlayableGraph();
    controller->PlayClipAnimation("a");
    controller->PlayClipAnimation("b");
    EXPECT_EQ(Shown(*controller), "");
    EXPECT_EQ(controller->getCurrentRunClip()->Name(), "b");
    // The switch happens inside this step and the clip starts at 0, so the 0.25 s of this step is
    // not added to it. The next step brings it to 0.25.
    Step(0.25f);
    EXPECT_EQ(Shown(*controller), "b");
    EXPECT_DOUBLE_EQ(ShownTime(*controller), 0.0);
    Step(0.25f);
    EXPECT_NEAR(ShownTime(*controller), 0.25, 1e-6);
    EXPECT_EQ(Calls(hero), (std::vector<std::string>{"DoStringAction:b"})) << "only b played";
    EXPECT_EQ(Node("a").GetSpeed(), 0.0);
    // "a" was loaded with the graph and "b" by its request, so both are held although "a" was not
    // shown.
    EXPECT_EQ(controller->animationClipsArray().size(), 2u);
}

TEST_F(PlayableControllerTest, AskingForThePlayingClipRestartsItAndSwitchingBackReconnects) {
    controller->CreatePlayableGraph();
    controller->PlayClipAnimation("a");
    // The first of the three steps makes the switch at time 0 and the other two add 0.25 s each,
    // which gives 0.5.
    StepFrames(3, 0.25f);
    EXPECT_NEAR(ShownTime(*controller), 0.5, 1e-6);
    controller->PlayClipAnimation("a");
    Step(0.25f);
    EXPECT_DOUBLE_EQ(ShownTime(*controller), 0.0) << "restarted";
    // A restart has to keep the existing connection: connecting an input that is already in use
    // would log the error checked for below.
    EXPECT_EQ(controller->playAnimationPlayable->mixer().GetInput(0), Node("a"));
    EXPECT_FALSE(HasLog("Cannot connect", LogType::Error)) << "not connected a second time";
    Step(0.25f);
    // The clip's event fired once in the first 0.5 s and once more in the 0.25 s after the
    // restart, so the restart rewinds the events as well as the time.
    EXPECT_EQ(Calls(hero), (std::vector<std::string>{"DoStringAction:a", "DoStringAction:a"}));

    controller->PlayClipAnimation("b");
    // One step to switch and one to advance, so "b" stands at 0.25 s when "a" is asked for again.
    // The zero time expected of "b" below is thus a real rewind.
    StepFrames(2, 0.25f);
    controller->PlayClipAnimation("a");
    Step(0.25f);
    auto& player = *controller->playAnimationPlayable;
    EXPECT_EQ(Shown(*controller), "a");
    EXPECT_EQ(player.mixer().GetInput(0), Node("a"));
    // Switching away disconnects the old clip, sets its weight to 0, stops it and rewinds it. Its
    // node stays in the dictionary, so a later request can connect it again without loading.
    EXPECT_TRUE(player.mixer().GetInput(1).IsNull());
    EXPECT_FLOAT_EQ(player.mixer().GetInputWeight(1), 0.0f);
    EXPECT_DOUBLE_EQ(Node("b").GetSpeed(), 0.0);
    EXPECT_DOUBLE_EQ(Node("b").GetTime(), 0.0);
    EXPECT_EQ(player.getCurrentRunClip()->Name(), "a");
}

TEST_F(PlayableControllerTest, UnknownNamesAndClipsThatDoNotLoadAreWarningsAndThePreviousClipPlaysOn) {
    controller->CreatePlayableGraph();
    controller->PlayClipAnimation("a");
    Step(0.25f);
    // A name missing from the dictionary is refused before anything changes, so the current clip
    // is still "a".
    controller->PlayClipAnimation("swim");
    EXPECT_TRUE(HasLog("动画数据找不到:swim", LogType::Warning));
    EXPECT_EQ(controller->getCurrentRunClip()->Name(), "a");
    // This name passes the dictionary check and fails on loading, which leaves the current clip
    // null. The graph gets no new request, so "a" plays on and the two views differ from here.
    controller->PlayClipAnimation("z");
    EXPECT_TRUE(HasLog("加载AnimationClip失败, z", LogType::Warning));
    EXPECT_EQ(controller->getCurrentRunClip(), nullptr);
    Step(0.25f);
    EXPECT_EQ(Shown(*controller), "a");
    EXPECT_NEAR(ShownTime(*controller), 0.25, 1e-6);
    // Calling the player directly skips the controller's name check, so an unknown key ends in the
    // load warning and not in the "not found" one.
    controller->playAnimationPlayable->PlayAnimation("nokey");
    EXPECT_TRUE(HasLog("加载AnimationClip失败, nokey", LogType::Warning));
    EXPECT_EQ(controller->playAnimationPlayable->GetClip(""), nullptr);
}

TEST_F(PlayableControllerTest, BuildingAgainDestroysTheOlderGraphAndDestroyingTheComponentItsGraph) {
    controller->CreatePlayableGraph();
    // A copy of the handle, not of the graph: it lets the test ask about the old graph after the
    // controller has replaced its own handle.
    const PlayableGraph first = controller->graph;
    controller->CreatePlayableGraph();
    EXPECT_FALSE(first.IsValid());
    EXPECT_TRUE(controller->graph.IsValid());
    // Counting the graphs that exist shows that rebuilding does not leak the first one.
    EXPECT_EQ(PlayableGraph::GraphCount(), 1);
    const PlayableGraph second = controller->graph;
    // The component owns its graph, so destroying it must bring the count to 0 without a separate
    // call.
    Engine::Object::DestroyImmediate(Engine::Ref<Engine::Object>(controller));
    EXPECT_FALSE(second.IsValid());
    EXPECT_EQ(PlayableGraph::GraphCount(), 0);
}

TEST_F(PlayableControllerTest, TheUtilityBuildsThePieces) {
    auto graph = AnimationPlayableUtil::CreateGraph();
    EXPECT_EQ(graph.GetEditorName(), "AnimationPlayableGraph");
    // The map is empty when the player is created and gets its entry afterwards. The player can
    // find "b" later only by reading this same map.
    auto keys = std::make_shared<AnimKeyDic>();
    auto player = AnimationPlayableUtil::CreatePlayAnimationPlayable(graph, keys);
    EXPECT_EQ(player->getCurrentRunClip(), nullptr) << "an empty map loads nothing";
    keys->Set("b", ClipKey("b"));
    auto output = AnimationPlayableUtil::CreatePlayableOutput(graph, player, controller->anim.Lock());
    EXPECT_EQ(output.GetSourcePlayable(), player->scriptPlayable);
    AnimationPlayableUtil::PlayGraph(graph);
    // The request comes after the output is made and the graph is playing, and needs one step to
    // show, as it does through the controller.
    AnimationPlayableUtil::PlayAnimation(player, "b");
    Step();
    EXPECT_EQ(output.ActiveClip()->Name(), "b") << "the dictionary is shared, not copied";
}

// The preview player takes its clips as a list, with no keys to load, and connects them all when
// it is created. Switching then changes weights and speeds but leaves the connections alone.
TEST_F(PlayableControllerTest, ThePreviewTwinConnectsEveryClipAtOnceAndOnlyReweighs) {
    auto a = controller->anim;
    auto clipA = std::make_shared<Engine::AnimationClip>("pa", 1.0f);
    auto clipB = std::make_shared<Engine::AnimationClip>("pb", 1.0f);
    auto graph = AnimationPreviewPlayableUtil::CreateGraph("preview");
    auto player = AnimationPreviewPlayableUtil::CreatePlayAnimationPlayable(graph, {clipA, clipB});
    auto output = AnimationPreviewPlayableUtil::CreatePlayableOutput(graph, player, a);
    AnimationPreviewPlayableUtil::PlayGraph(graph);
    auto mixer = player->GetMixPlayable();
    EXPECT_EQ(mixer.GetInputCount(), 2);
    EXPECT_TRUE(mixer.GetInput(0).IsValid());
    EXPECT_TRUE(mixer.GetInput(1).IsValid());
    EXPECT_EQ(player->GetClip("pb"), clipB);
    EXPECT_EQ(player->GetClip("other"), nullptr);
    // "pa" is shown first so that the switch to "pb" has a clip to turn down: input 0 ends with
    // weight 0 and speed 0, still in place.
    AnimationPreviewPlayableUtil::PlayAnimation(player, "pa");
    Step(0.25f);
    AnimationPreviewPlayableUtil::PlayAnimation(player, "pb");
    Step(0.25f);
    EXPECT_EQ(output.ActiveClip(), clipB);
    EXPECT_FLOAT_EQ(mixer.GetInputWeight(0), 0.0f);
    EXPECT_TRUE(mixer.GetInput(0).IsValid()) << "still connected";
    EXPECT_DOUBLE_EQ(mixer.GetInput(0).GetSpeed(), 0.0);
}

// A main object with variants: "BodyVariant" and "LegVariant" are found in hierarchy order,
// "HatVariant" (inactive) and "Shadow" are not, nor the main object whatever its name.
class MainControllerTest : public AnimationModuleTest {
protected:
    void SetUp() override {
        BuildClips({"a", "b", "va", "vb", "la", "lb"});
        // The main object's name also ends in "Variant", so a search by name that did not leave
        // out the main object would find one controller too many.
        hero = Animated("HeroVariant");
        body = Animated("BodyVariant", hero);
        Animated("Shadow", hero);
        auto hat = Animated("HatVariant", hero);
        hat->SetActive(false);
        // The leg hangs below the body, not directly below the hero, so the search has to go
        // deeper than the direct children.
        leg = Animated("LegVariant", body);
        auto asset = std::make_shared<AnimationSyncDataAsset>();
        auto infos = [](std::vector<std::string> names) {
            ClipState state;
            for (const auto& n : names) {
                state.clipInfos.push_back({n, "guid-" + n, ClipKey(n)});
            }
            return state;
        };
        // One row for each animator: row 0 is the main object, row 1 the first variant found and
        // row 2 the second. The order of the variants in the hierarchy decides which clips they
        // get.
        asset->clipStates = {infos({"a", "b"}), infos({"va", "vb"}), infos({"la", "lb"})};
        // A layer's states run in the same order as the rows, and each number is an index into
        // that row's clips. "run" has 1 in all three, which gives "b", "vb" and "lb".
        asset->animLayers = {{"idle", {{0, ""}, {0, ""}, {0, ""}}}, {"run", {{1, ""}, {1, ""}, {1, ""}}}};
        data = asset;
        // Init takes the asset from this component, so it has to be on the object before Init is
        // called.
        hero->AddComponent<AnimationSyncData>()->data = asset;
        main = hero->AddComponent<MainAnimationPlayableController>().Lock();
    }
    // The index follows hierarchy order, 0 for the body and 1 for the leg. It is valid only after
    // Init, and at() throws if a variant was not found.
    std::shared_ptr<AnimationPlayableController> Sub(std::size_t i) const {
        return main->SubPlayableControllers().at(i);
    }

    std::shared_ptr<Engine::GameObject> hero, body, leg;
    std::shared_ptr<AnimationSyncDataAsset> data;
    std::shared_ptr<MainAnimationPlayableController> main;
};

TEST_F(MainControllerTest, InitFindsTheVariantsAndFillsEveryDictionaryFromTheSyncAsset) {
    main->Init();
    EXPECT_EQ(main->animData, data);
    ASSERT_EQ(main->SubPlayableControllers().size(), 2u);
    EXPECT_EQ(Sub(0)->GameObject().Lock(), body);
    EXPECT_EQ(Sub(1)->GameObject().Lock(), leg);
    EXPECT_EQ(*main->animKeyDic->Find("b"), ClipKey("b"));
    EXPECT_EQ(main->GetClipNameByLayerName("run"), "b");
    // State 1 of "idle" holds index 0, and clip 0 of row 1 is "va".
    EXPECT_EQ(*Sub(0)->animNameDic->Find("idle"), "va");
    EXPECT_EQ(*Sub(1)->animKeyDic->Find("lb"), ClipKey("lb"));
    EXPECT_EQ(main->GetLayerNameByClipName("b"), "run");
    // The lookup from clip to layer covers the main animator's clips alone. "va" belongs to the
    // body, so there is no answer, and this direction returns an empty value where an unknown
    // layer name throws.
    EXPECT_EQ(main->GetLayerNameByClipName("va"), std::nullopt);
    EXPECT_EQ(main->GetDefaultAnimationLayerName(), "idle");
    EXPECT_THROW(main->GetClipNameByLayerName("swim"), Runtime::KeyNotFoundException);
    // Finding the variants a second time must reuse the components already added, or the body
    // would carry two controllers.
    main->InitSubPlayableControllers();
    EXPECT_EQ(main->SubPlayableControllers().size(), 2u) << "found again, not added twice";
    EXPECT_EQ(body->GetComponents<AnimationPlayableController>().size(), 1u);
    // Clearing reaches the variants' dictionaries too and leaves no default layer.
    main->ClearAnimKeyDic();
    EXPECT_EQ(main->GetDefaultAnimationLayerName(), std::nullopt);
    EXPECT_TRUE(Sub(1)->animKeyDic->empty());
}

TEST_F(MainControllerTest, PlayingALayerSwitchesTheMainAnimatorAndEveryVariant) {
    main->Init();
    main->CreatePlayableGraph();
    // One graph for the main animator and one for each of the two variants.
    EXPECT_EQ(PlayableGraph::GraphCount(), 3);
    EXPECT_TRUE(main->Play("run"));
    Step(0.25f);
    EXPECT_EQ(Shown(*main), "b");
    EXPECT_EQ(Shown(*Sub(0)), "vb");
    EXPECT_EQ(Shown(*Sub(1)), "lb");
    // An unknown layer is refused before any animator is touched. The single event of the leg
    // afterwards shows that its clip was not started again.
    EXPECT_FALSE(main->Play("swim"));
    EXPECT_TRUE(HasLog("播放动画失败, 找不到动画层:swim", LogType::Warning));
    Step(0.25f);
    EXPECT_EQ(Calls(leg), (std::vector<std::string>{"DoStringAction:lb"}));
}

// Init fills the dictionaries state by state and throws at the first bad one, without taking back
// what it has stored. The cases fix how far it gets.
TEST_F(MainControllerTest, AStatePastTheEndOfTheAssetOrTheVariantsIsAnErrorAfterTheEarlierEntries) {
    struct Case {
        const char* what;
        std::vector<AnimationState> states;
        bool fourthClipState;
        const char* message;
        // How many variants the states before the bad one gave an entry for the layer.
        int variantsFilled;
    };
    // In the first two cases state 0 gives the main animator "b" and state 1 fails on the body, so
    // no variant is filled. In the last two, states 0 to 2 fill the main animator and both
    // variants before state 3 fails.
    const std::vector<Case> cases = {
        {"clip index past the end", {{1, ""}, {7, ""}}, false, "clip index 7 is outside its 2 clips", 0},
        {"negative clip index", {{1, ""}, {-1, ""}}, false, "clip index -1", 0},
        {"more states than clip states",
         {{1, ""}, {1, ""}, {1, ""}, {0, ""}},
         false,
         "state 3 of layer \"jump\": there are only 3 clip states",
         2},
        {"more states than variants",
         {{0, ""}, {0, ""}, {0, ""}, {0, ""}},
         true,
         "state 3 of layer \"jump\": there are only 2 variants",
         2},
    };
    const auto layers = data->animLayers;
    const auto clipStates = data->clipStates;
    for (const auto& c : cases) {
        // Both lists are put back for each case. Otherwise the bad "jump" of the case before would
        // still come first and throw its own error.
        data->animLayers = layers;
        data->animLayers.push_back({"jump", c.states});
        data->clipStates = clipStates;
        if (c.fourthClipState) {
            // With a fourth row of clips, state 3 passes the check against the clip states and
            // fails on the number of variants, so the two limits are tested apart.
            data->clipStates.push_back(clipStates[2]);
        }
        try {
            main->Init();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Runtime::ArgumentOutOfRangeException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_EQ(main->GetClipNameByLayerName("run"), "b") << c.what << ": the layers before stay";
        EXPECT_NE(main->animNameDic->Find("jump"), nullptr) << c.what;
        for (int v = 0; v < 2; ++v) {
            // Variant v has the layer exactly when v is below the count: with 2 both have it, with
            // 0 neither does.
            EXPECT_EQ(Sub(static_cast<std::size_t>(v))->animNameDic->Find("jump") != nullptr,
                      v < c.variantsFilled)
                << c.what << ", variant " << v;
        }
    }
}

TEST_F(MainControllerTest, AVariantWithoutTheLayerIsAnErrorAfterTheAnimatorsBeforeItSwitched) {
    // Two states cover the main animator and the body. Init accepts the short list, so the gap for
    // the leg shows up only when the layer is played.
    data->animLayers.push_back({"wave", {{1, ""}, {1, ""}}});
    main->Init();
    main->CreatePlayableGraph();
    EXPECT_THROW(main->Play("wave"), Runtime::KeyNotFoundException);
    // The requests made before the exception are not undone: this step carries them out for the
    // main animator and the body, while the leg got none.
    Step();
    EXPECT_EQ(Shown(*main), "b");
    EXPECT_EQ(Shown(*Sub(0)), "vb");
    EXPECT_EQ(Shown(*Sub(1)), "");
}

TEST_F(MainControllerTest, DestroyingTheMainControllerTakesItsGraphAndTheVariantControllers) {
    main->Init();
    main->CreatePlayableGraph();
    // The shared pointer keeps the object in memory after the engine destroys the component, so
    // IsDestroyed can still be asked.
    auto bodyController = Sub(0);
    Engine::Object::DestroyImmediate(Engine::Ref<Engine::Object>(main));
    EXPECT_TRUE(bodyController->IsDestroyed());
    EXPECT_FALSE(body->GetComponent<AnimationPlayableController>());
    EXPECT_EQ(PlayableGraph::GraphCount(), 0);
}

TEST_F(MainControllerTest, InitWithoutSyncDataKeepsTheDictionaries) {
    Engine::Object::DestroyImmediate(Engine::Ref<Engine::Object>(hero->GetComponent<AnimationSyncData>()));
    // Filled by hand, so that an Init which cleared the dictionary without having an asset to
    // refill it would be noticed.
    main->animKeyDic->Set("a", ClipKey("a"));
    main->animData = nullptr;
    main->Init();
    EXPECT_EQ(main->animData, nullptr);
    EXPECT_EQ(main->animKeyDic->size(), 1u);
}

} // namespace
} // namespace AnimationModuleTests
