// Every class and member of the reachability table, looked up from Lua in a real machine with
// everything registered.

#include <gtest/gtest.h>

#include <string>

#include "LuaHostFixture.h"
#include "LuaReachability.h"
#include "framework/app/ApplicationHelper.h"
#include "framework/app/SceneInit.h"
#include "framework/behaviours/GameObjectExtension.h"
#include "framework/behaviours/LuaBehaviour.h"
#include "framework/behaviours/ScreenPostProcessingEffects.h"
#include "framework/resources/AddressablesManager.h"
#include "framework/tools/CaptureTools.h"
#include "framework/tools/ScreenTools.h"
#include "framework/ui/SceneManager.h"
#include "framework/ui/UIEventTrigger.h"
#include "framework/utilities/CoroutineRunner.h"
#include "framework/utilities/GameUtility.h"
#include "framework/utilities/GlidexExtension.h"
#include "framework/utilities/LuaDebugTool.h"
#include "framework/utilities/ObjectExtension.h"
#include "framework/utilities/RectTransformExtension.h"
#include "framework/utilities/SpriteExtension.h"
#include "framework/utilities/TimeUtilities.h"
#include "framework/utilities/TransformExtension.h"
#include "geometry/slice/SliceManager.h"
#include "geometry/slice/SliceMeshRenderer.h"
#include "geometry/slice/Slicer2D.h"
#include "hostbridge/data/GamePersistHelper.h"
#include "hostbridge/events/CustomEventListener.h"
#include "hostbridge/native/NativeProtocol.h"
#include "modules/animation/AnimEventListener.h"
#include "modules/animation/AnimationPlayableUtil.h"
#include "modules/animation/AnimatorExtension.h"
#include "modules/animation/ShowAnimationName.h"
#include "modules/audio/AudioManager.h"
#include "modules/devtools/DVDebuggerManager.h"
#include "modules/effect/DrawTexture.h"
#include "modules/effect/EffectRipple.h"
#include "modules/effect/MeshSprite.h"
#include "modules/interstitial/SceneInfo.h"
#include "modules/localization/ArabicSupport.h"
#include "modules/localization/LocalizationHelper.h"
#include "modules/screen/ScreenAdapters.h"
#include "modules/subappsys/ServerFileDownload.h"
#include "modules/subappsys/SubAppDownloadManager.h"
#include "modules/subappsys/SubAppTransition.h"
#include "modules/touch/OrbinaInputModule.h"
#include "modules/touch/TouchEvent.h"
#include "modules/touch/TouchMerge.h"
#include "physics/components/DeleteBodyOnContact.h"
#include "physics/components/HYAccelerators.h"
#include "physics/components/HYAimer.h"
#include "physics/components/HYColors.h"
#include "physics/components/HYDrawParticleSystem.h"
#include "physics/components/HYFixture.h"
#include "physics/components/HYJoint.h"
#include "physics/components/HYManager.h"
#include "physics/components/HYParticle.h"
#include "physics/components/HYParticleDestroyer.h"
#include "physics/components/HYParticleGroup.h"
#include "physics/components/HYParticleMaterial.h"
#include "physics/components/HYParticleSystem.h"
#include "physics/components/HYRayCaster.h"
#include "physics/components/HYSpawner.h"
#include "physics/components/RaycasterPoint.h"
#include "physics/components/counter.h"
#include "platform/engine/AnimationCurve.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/InternetReachability.h"
#include "platform/engine/Sprite.h"
#include "platform/engine/TextMesh.h"
#include "platform/engine/WaitInstructions.h"
#include "platform/engine/ui/Joint2D.h"
#include "platform/lua/LuaEnv.h"
#include "subapps/core/SubAppInfo.h"
#include "subapps/core/SubAppSysUtility.h"

namespace {

using LuaReachability::Rows;

// Takes SetUp and TearDown from LuaHostTest and adds nothing, so the tests get their own suite
// name. Env() starts from the host singleton, and scripts run in the same machine that C++ sets
// globals in.
class LuaReachabilityTest : public LuaHostTests::LuaHostTest {};

// Works in two stages: first it builds objects and publishes them as Lua globals, then it runs one
// lookup chunk per row of the table. The objects must exist before the loop, because a row's
// instance expression is evaluated in Lua and can reach only what CS or the globals offer.
TEST_F(LuaReachabilityTest, EveryListedClassAndMemberIsReachableFromLua) {
    // The host's own machine, where scripts run.
    auto env = Env();
    ASSERT_TRUE(env);
    // An empty table would let the loop below pass without looking anything up.
    ASSERT_FALSE(Rows().empty());
    // An audio manager with a mixer and a clip to hand out, for the rows of its players.
    auto audioObject = Engine::GameObject::Create("AudioManager");
    // The object stays inactive while the component is added and its clip and mixer are filled in,
    // and is switched on only after both are set, so whatever activation triggers finds them in
    // place.
    audioObject->SetActive(false);
    auto audio = audioObject->AddComponent<Orbina::Modules::Audio::AudioManager>();
    audio->defaultClip = std::make_shared<Engine::AudioClip>(1, 1000, 1000);
    audio->_masterAudioMixer = Engine::Audio::AudioMixer::Create("Mixer", {"Master", "Master/Music"});
    audioObject->SetActive(true);
    // Physics components on an object of their own, for the rows of their instance members.
    auto physicsObject = Engine::GameObject::Create("physics");
    // AddComponent answers a handle. Lock turns it into the pointer that is stored, and the
    // global's name is what a script uses to reach this component.
    env->Global().Set("physicsBox", physicsObject->AddComponent<Orbina::Physics::HYFixtureBox>().Lock());
    env->Global().Set("physicsChain",
                      physicsObject->AddComponent<Orbina::Physics::HYFixtureChainShape>().Lock());
    env->Global().Set("physicsCircle",
                      physicsObject->AddComponent<Orbina::Physics::HYFixtureCircle>().Lock());
    env->Global().Set("physicsPoly", physicsObject->AddComponent<Orbina::Physics::HYFixturePoly>().Lock());
    namespace P = Orbina::Physics;
    env->Global().Set("physicsBody", physicsObject->AddComponent<P::HYBody>().Lock());
    env->Global().Set("rayCaster", physicsObject->AddComponent<P::HYRayCaster>().Lock());
    // A contact listener is built directly, without a game object, so it needs no AddComponent and
    // no Lock.
    env->Global().Set("contactListener", std::make_shared<P::HYContactListener>(11, 6, 3));
    // The manager stays asleep on an inactive object: no world is built for a lookup.
    auto managerObject = Engine::GameObject::Create("physics manager");
    managerObject->SetActive(false);
    env->Global().Set("physicsManager", managerObject->AddComponent<P::HYManager>().Lock());
    env->Global().Set("physicsDistance", physicsObject->AddComponent<P::HYJointDistance>().Lock());
    env->Global().Set("physicsFriction", physicsObject->AddComponent<P::HYJointFriction>().Lock());
    env->Global().Set("physicsGear", physicsObject->AddComponent<P::HYJointGear>().Lock());
    env->Global().Set("physicsMouse", physicsObject->AddComponent<P::HYJointMouse>().Lock());
    env->Global().Set("physicsPrismatic", physicsObject->AddComponent<P::HYJointPrismatic>().Lock());
    env->Global().Set("physicsPulley", physicsObject->AddComponent<P::HYJointPulley>().Lock());
    env->Global().Set("physicsRevolute", physicsObject->AddComponent<P::HYJointRevolute>().Lock());
    env->Global().Set("physicsRope", physicsObject->AddComponent<P::HYJointRope>().Lock());
    env->Global().Set("physicsWeld", physicsObject->AddComponent<P::HYJointWeld>().Lock());
    env->Global().Set("physicsWheel", physicsObject->AddComponent<P::HYJointWheel>().Lock());
    env->Global().Set("physicsMouseTarget", physicsObject->AddComponent<P::MouseJointTarget>().Lock());
    // Particle systems, groups, drawers and behaviours on an object of their own.
    auto particleObject = Engine::GameObject::Create("particles");
    env->Global().Set("particleSystem", particleObject->AddComponent<P::HYParticleSystem>().Lock());
    env->Global().Set("particleBox", particleObject->AddComponent<P::HYParticleGroupBox>().Lock());
    env->Global().Set("particleCircle", particleObject->AddComponent<P::HYParticleGroupCircle>().Lock());
    env->Global().Set("particlePoly", particleObject->AddComponent<P::HYParticleGroupPoly>().Lock());
    env->Global().Set("particleDrawer", particleObject->AddComponent<P::HYDrawParticleSystem>().Lock());
    env->Global().Set("foamDrawer", particleObject->AddComponent<P::FoamWeightDrawer>().Lock());
    env->Global().Set("threeColorDrawer",
                      particleObject->AddComponent<P::ThreeColorFoamWeightDrawer>().Lock());
    env->Global().Set("weightColorDrawer", particleObject->AddComponent<P::WeightAndColorDrawer>().Lock());
    env->Global().Set("particleCounter", particleObject->AddComponent<P::counter>().Lock());
    env->Global().Set("particleCounterColor", particleObject->AddComponent<P::countercolor>().Lock());
    env->Global().Set("particleText", particleObject->AddComponent<Engine::TextMesh>().Lock());
    env->Global().Set("physicsTarget", particleObject->AddComponent<P::HYTarget>().Lock());
    env->Global().Set("bodyAccelerator", particleObject->AddComponent<P::HYBodyAccelerator>().Lock());
    env->Global().Set("particleAccelerator", particleObject->AddComponent<P::HYParticleAccelerator>().Lock());
    env->Global().Set("particleDestroyer", particleObject->AddComponent<P::HYParticleDestroyer>().Lock());
    env->Global().Set("particleSpawner", particleObject->AddComponent<P::HYParticleSpawner>().Lock());
    env->Global().Set("prefabSpawner", particleObject->AddComponent<P::HYPrefabSpawner>().Lock());
    env->Global().Set("bodyDeleter", particleObject->AddComponent<P::DeleteBodyOnContact>().Lock());
    env->Global().Set("raycasterPoint", particleObject->AddComponent<P::RaycasterPoint>().Lock());
    env->Global().Set("postEffects",
                      Engine::GameObject::Create("post effects")
                          ->AddComponent<Orbina::Framework::Lunexs::Views::ScreenPostProcessingEffects>()
                          .Lock());
    // Mesh effects on an object of their own.
    auto effectObject = Engine::GameObject::Create("effects");
    namespace E = Orbina::Modules;
    env->Global().Set("meshSprite", effectObject->AddComponent<E::MeshSprite>().Lock());
    env->Global().Set("effectRipple", effectObject->AddComponent<E::Effect::EffectRipple>().Lock());
    env->Global().Set("drawTexture", effectObject->AddComponent<E::Effect::DrawTexture>().Lock());
    // Screen adaptation and the banner limit.
    auto screenObject = Engine::GameObject::Create("screen");
    namespace A = Orbina::Modules::Screen;
    env->Global().Set("cameraAdapter", screenObject->AddComponent<A::CameraScreenAdapter>().Lock());
    env->Global().Set("canvasAdapter", screenObject->AddComponent<A::CanvasScreenAdapter>().Lock());
    env->Global().Set("adMoveLimit",
                      screenObject->AddComponent<Orbina::Framework::Tools::AdMoveLimit>().Lock());
    namespace S = Orbina::Modules::External::Slice2D;
    auto sliceObject = Engine::GameObject::Create("slice");
    env->Global().Set("sliceManager", sliceObject->AddComponent<S::SliceManager>().Lock());
    env->Global().Set("slicer", sliceObject->AddComponent<S::Slicer2D>().Lock());
    env->Global().Set("sliceRenderer", sliceObject->AddComponent<S::SliceMeshRenderer>().Lock());
    // The collider is fetched rather than added. Nothing in this test adds one, so it has to come
    // with the slice components attached just above, and this line must stay after them.
    env->Global().Set("sliceCollider", sliceObject->GetComponent<Engine::PolygonCollider2D>().Lock());
    // The chunk walks from CS one name part at a time. 'Orbina.Modules.Native.ADLayout' holds no
    // '<', so the pattern gives nil and the whole name is split at its dots.
    // 'Tween.Core.TweenGetter<System.Single>' splits into 'Tween.Core.' and
    // 'TweenGetter<System.Single>'; the first part is walked and the second looked up as one key.
    // An instance expression is compiled with 'return ' in front, so it must be a single
    // expression: for a malformed one load gives nil, and calling that raises an error instead of
    // returning a message.
    for (const auto& row : Rows()) {
        // Finds the class, the instance (when the row names one) and each member on either.
        const std::string chunk = R"(
            local name, instance, members = ...
            local class = CS
            -- A generic type's last part keeps its dots: Tween.Core.TweenGetter<System.Single>.
            local path, generic = name:match('^(.-)([^.]*<.*)$')
            for part in (path or name):gmatch('[^.]+') do
                class = class[part]
                if class == nil then return 'class ' .. name end
            end
            if generic then
                class = class[generic]
                if class == nil then return 'class ' .. name end
            end
            local object
            if instance ~= '' then
                object = load('return ' .. instance)()
                if object == nil then return 'instance ' .. instance end
            end
            -- A member that reads as nil (a field not set yet) is there when writing it is not
            -- refused for want of the member.
            local function has(target, member)
                if target == nil then return false end
                if target[member] ~= nil then return true end
                local ok, err = pcall(function() target[member] = nil end)
                return ok or not tostring(err):find('no field or property', 1, true)
            end
            local missing = {}
            for member in members:gmatch('[^,]+') do
                if not has(class, member) and not has(object, member) then
                    missing[#missing + 1] = member
                end
            end
            return table.concat(missing, ', ')
        )";
        // The names travel as one string, such as "None,Succeeded,Failed", which the chunk splits
        // at the commas, so a member name must not contain one. A row without members sends an
        // empty string; its split yields nothing and only the class itself is looked up, as for
        // Vireo.Sprite.
        std::string members;
        for (const auto& m : row.members)
            members += (members.empty() ? "" : ",") + m;
        // The order must match 'local name, instance, members = ...' at the top of the chunk.
        const Runtime::Boxed args[] = {Runtime::Boxed(row.name), Runtime::Boxed(row.instance),
                                       Runtime::Boxed(members)};
        auto r = env->DoString(chunk, row.name, nullptr, args);
        // Stops before r[0] is read if the chunk returned nothing.
        ASSERT_EQ(r.size(), 1u) << row.name;
        // Empty text means the row passed. Otherwise it says what failed: 'class' and the name,
        // 'instance' and the expression, or the missing members joined by commas. A member counts
        // as found on the class or on the object. One that reads as nil is probed by writing nil
        // to it, and only an error containing 'no field or property' marks it as missing; a
        // refusal for another reason still proves that it exists. The check is an EXPECT, so later
        // rows are still tried and one run can report several.
        EXPECT_EQ(r[0].StringView(), "") << row.name << ": not reachable";
    }
}

// The kinds of values these members pass: classes as types, routines and tasks as objects, lists,
// enumerations and engine objects.
TEST_F(LuaReachabilityTest, ScriptsCallTheLoaderManagerTheAssetTableAndTheHostsCacheFill) {
    // The chunk collects nine results and returns them together, so their order here must match
    // the indices checked below. 'typed' is the address only if AssetType compares equal to the
    // class that was passed in; otherwise it is false. The call with 'not a class' goes through
    // pcall because it is meant to raise an error, whose text is then searched for 'a class' as
    // plain text rather than as a pattern.
    auto r = Env()->DoString(R"(
        local M = CS.Orbina.Modules.Addressable.AsyncLoader.AysncLoaderManger.Instance
        local loader = M:LoadAssetAsync('Assets/None.txt', CS.Vireo.TextAsset)
        local typed = loader.AssetType == CS.Vireo.TextAsset and loader.AddressPath
        local ok, err = pcall(M.LoadAssetAsync, M, 'Assets/None.txt', 'not a class')
        local batch = M:LoadLuaAsync({ 'Assets/A.lua.bytes' })
        local routine = CS.Orbina.Framework.Lunexs.LunexManager.CacheLua({})
        local task = CS.Orbina.Framework.Lunexs.LunexManager.CacheLuas({})
        local Table = CS.Orbina.Modules.Addressable
        local handle = Table.AddressablesManager.LoadAssetAsync('Assets/None.txt', CS.Vireo.TextAsset,
                                                                 Table.LoadType.Manual)
        return typed, ok, tostring(err):find('a class', 1, true) ~= nil, batch.isDone, tostring(routine),
               tostring(task), Table.AssetBundleUtility.FormatKey({ 'a', 'b' }), Table.LoadType.Global,
               handle:IsValid()
    )");
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[0].StringView(), "Assets/None.txt");
    EXPECT_FALSE(r[1].ToBoolean());
    EXPECT_TRUE(r[2].ToBoolean());
    // The state is read in the same chunk that requested the batch, with no update of the manager
    // in between, so the load is still pending.
    EXPECT_FALSE(r[3].ToBoolean());
    // Routines and tasks reach Lua as objects whose tostring gives a type name; the scripts get no
    // table or number for them.
    EXPECT_EQ(r[4].StringView(), "System.Collections.IEnumerator");
    EXPECT_EQ(r[5].StringView(), "System.Threading.Tasks.Task");
    EXPECT_EQ(r[6].StringView(), "a,b");
    // An enumeration value converts to its number. Follow, Manual and Global count from zero, so
    // Global is 2.
    EXPECT_EQ(r[7].ToInt32(), 2);
    EXPECT_TRUE(r[8].ToBoolean());
    // Lua asked for the load, but the handle sits in a table that belongs to the class, keyed by
    // address. Reading it from C++ shows that the optional third argument arrived as Manual.
    const auto& table = Orbina::Modules::Addressable::AddressablesManager::AssetHandles();
    ASSERT_EQ(table.count("Assets/None.txt"), 1u);
    EXPECT_EQ(table.at("Assets/None.txt")->loadType(), Orbina::Modules::Addressable::LoadType::Manual);
    // The handle table is static, and the fixture's TearDown does not touch it, so the test
    // empties it itself to keep the entry from reaching later tests.
    Orbina::Modules::Addressable::AddressablesManager::UnloadAllAsset();
}

// The module names that ClearCahingPre clears are class state that scripts read and replace.
TEST_F(LuaReachabilityTest, ScriptsReadAndReplaceTheModulesThatCachePrefixesMayClear) {
    // The entry is cached under 'MainGame/A.lua.bytes' and then cleared twice with the same
    // prefix. While ignoreClearModules is empty the first call leaves it in place; once the list
    // holds 'MainGame' the second call removes it. Being listed therefore permits clearing,
    // whatever the name of the list suggests.
    LuaHostTests::AysncLoaderManger::Instance()->AddLuaCache("MainGame/A.lua.bytes",
                                                             std::make_shared<Engine::TextAsset>("a"));
    auto r = Env()->DoString(R"(
        local Class = CS.Orbina.Modules.Addressable.AsyncLoader.AysncLoaderManger
        local before = #Class.ignoreClearModules
        Class.Instance:ClearCahingPre('MainGame')
        local kept = Class.Instance:IsAssetLoaded('MainGame/A.lua.bytes')
        Class.ignoreClearModules = { 'Common', 'MainGame' }
        Class.Instance:ClearCahingPre('MainGame')
        return before, kept, Class.Instance:IsAssetLoaded('MainGame/A.lua.bytes'),
               Class.ignoreClearModules[1]
    )");
    ASSERT_EQ(r.size(), 4u);
    // The list must start empty for this test: the count is taken before the replacement, and a
    // list already naming 'MainGame' would also let the first clearing remove the entry.
    EXPECT_EQ(r[0].ToInt32(), 0);
    EXPECT_TRUE(r[1].ToBoolean());
    EXPECT_FALSE(r[2].ToBoolean());
    // What Lua reads back is the bound list and not the Lua table it assigned, so it is indexed
    // from zero: index 0 is 'Common' and index 1 is 'MainGame'. In the assigned table, index 1
    // would have been 'Common'.
    EXPECT_EQ(r[3].StringView(), "MainGame");
    // The Lua table was converted on assignment and replaced the state that C++ sees, in the same
    // order.
    EXPECT_EQ(LuaHostTests::AysncLoaderManger::ignoreClearModules(),
              (std::vector<std::string>{"Common", "MainGame"}));
}

TEST_F(LuaReachabilityTest, EveryObjectAnswersTheAccessOperationsByName) {
    // One batch is taken through reading, writing and calling by name. Only the field isOver is
    // written; the property, the Progress call and the method object then show the effect of that
    // write. Invoke on a method object takes the target first and a table of arguments second,
    // here an empty one.
    auto r = Env()->DoString(R"(
        local batch = CS.Orbina.Modules.Addressable.AsyncLoader.AysncLoaderManger.Instance:LoadLuaAsync({})
        local before = batch:GetFieldValue('isOver')
        batch:SetFieldValue('isOver', true)
        local field = batch.isOver
        local property = batch:GetPropertyValue('isDone')
        local called = batch:Invoke('Progress')
        local method = batch:GetMethod('IsDone')
        local viaMethod = method:Invoke(batch, {})
        local missing = batch:GetFieldValue('nothing') == nil and batch:GetMethod('nothing') == nil
        local ok, err = pcall(batch.GetFieldValue, 'not an object', 'isOver')
        -- The object's own members come first: a type's Dispose is not shadowed.
        local own = batch.Dispose ~= batch.GetFieldValue
        return before, field, property, called, viaMethod, missing, ok, own
    )");
    ASSERT_EQ(r.size(), 8u);
    // Even a batch with no scripts is not over when it is handed out.
    EXPECT_FALSE(r[0].ToBoolean());
    EXPECT_TRUE(r[1].ToBoolean());
    // isDone was never set itself: it turned true because isOver did.
    EXPECT_TRUE(r[2].ToBoolean());
    // Progress likewise reports completion as 1 once isOver is set, although nothing was loaded.
    EXPECT_EQ(r[3].ToDouble(), 1.0);
    EXPECT_TRUE(r[4].ToBoolean());
    // Unknown names answer nil for fields and for methods, so a script can test for a member
    // without pcall.
    EXPECT_TRUE(r[5].ToBoolean());
    // The access operations need a bound object as their first argument; a plain string makes the
    // call raise an error, which pcall reports as false.
    EXPECT_FALSE(r[6].ToBoolean());
    EXPECT_TRUE(r[7].ToBoolean());
}

} // namespace

// This test and those after it stand outside the unnamed namespace, but the fixture class declared
// there is still visible in this source file, so they belong to the same suite.
TEST_F(LuaReachabilityTest, ScriptsDriveSpawnersAndListenToDestroyers) {
    namespace P = Orbina::Physics;
    auto object = Engine::GameObject::Create("spawner");
    auto spawner = object->AddComponent<P::HYParticleSpawner>().Lock();
    // With looping off, a start is a single burst rather than a repeating launch, which is what
    // lets both values read below settle within the chunk. StartSpawning is called with and
    // without a count to show that both forms can be reached from Lua.
    spawner->IsLoop = false;
    auto destroyer = object->AddComponent<P::HYParticleDestroyer>().Lock();
    Env()->Global().Set("spawner", spawner);
    Env()->Global().Set("destroyer", destroyer);
    auto r = Env()->DoString(R"(
        spawner:StartSpawning()
        spawner:StartSpawning(3)
        destroyer:SetDestroyListener(function(counts) heard = counts end)
        return spawner.launchCounts, spawner.HasLaunch
    )");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].ToInt32(), 0); // a burst spends what is owed at once
    EXPECT_FALSE(r[1].ToBoolean());
    // The Lua function is now held as a C++ callable, so the test can call it directly instead of
    // having to destroy particles.
    ASSERT_TRUE(destroyer->listener);
    destroyer->listener({4, 1, 2, 1});
    // The function stored its argument in the global 'heard', which is why a second chunk can
    // still read it. The counts arrive as a bound list indexed from zero: for {4, 1, 2, 1},
    // heard[0] is 4 and heard[3] is 1.
    auto heard = Env()->DoString("return heard[0], heard[3]"); // destroyed, then acid
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].ToInt32(), 4);
    EXPECT_EQ(heard[1].ToInt32(), 1);
}

TEST_F(LuaReachabilityTest, ScriptsHandleABodysContactsAndReadTheRecord) {
    namespace P = Orbina::Physics;
    auto body = Engine::GameObject::Create("body")->AddComponent<P::HYBody>().Lock();
    Env()->Global().Set("body", body);
    // The handler copies its argument into the global 'seen', so the record can be examined by a
    // later chunk after InvokeHandle has returned. 'calls' counts the deliveries.
    Env()->DoString(R"(
        calls = 0
        body:RegisterHandler(function(record) calls = calls + 1; seen = record end)
    )");
    ASSERT_TRUE(body->listener);
    // The record is filled by position: body 3 with fixture 1, then body 4 with fixture 2. The
    // four numbers differ, so two swapped fields would show up in the checks below.
    body->InvokeHandle({3, 1, 4, 2, {0.5f, 1, 0}, {-0.5f, 1, 0}, {0, -1, 0}, true});
    auto r = Env()->DoString(R"(
        return calls, seen.BodyAIndex, seen.FixtureAIndex, seen.BodyBIndex, seen.FixtureBIndex,
               seen.ManifoldPoint2.x, seen.Normal.y, seen.IsTouching
    )");
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0].ToInt32(), 1);
    EXPECT_EQ(r[1].ToInt32(), 3);
    EXPECT_EQ(r[2].ToInt32(), 1);
    EXPECT_EQ(r[3].ToInt32(), 4);
    EXPECT_EQ(r[4].ToInt32(), 2);
    // The two manifold points differ only in the sign of x, so -0.5 shows that the second one was
    // read. The value is exact in binary, so it can be compared for equality after widening from
    // float to double.
    EXPECT_EQ(r[5].ToDouble(), -0.5);
    EXPECT_EQ(r[6].ToDouble(), -1.0);
    EXPECT_TRUE(r[7].ToBoolean());
    // Unregistering with any other function still clears the one handler.
    Env()->DoString("body:UnRegisterHandler(function() end)");
    EXPECT_FALSE(body->listener);
    // Invoking without a handler must do nothing: 'calls' stays at 1 from the first delivery.
    body->InvokeHandle({});
    EXPECT_EQ(Env()->DoString("return calls")[0].ToInt32(), 1);
}

TEST_F(LuaReachabilityTest, ScriptsInjectSpriteWeightsByAttributeNumber) {
    // Builds a sprite with its own texture and one triangle of three vertices. Target and
    // reference need the same vertex count, because the data copied between them holds one value
    // per vertex.
    auto make = [] {
        auto sprite = Engine::Sprite::Create(std::make_shared<Engine::Texture2D>(4, 4));
        sprite->OverrideGeometry({Engine::Vector2(0, 0), Engine::Vector2(4, 0), Engine::Vector2(0, 4)},
                                 {0, 1, 2});
        return sprite;
    };
    auto target = make();
    auto reference = make();
    // Three entries, one for each vertex of the triangle. Only the reference receives weights and
    // tangents, so a match on the target has to come from the injection.
    reference->SetVertexBlendWeights(std::vector<Engine::Vector4>(3, Engine::Vector4(1, 0, 0, 0)));
    reference->SetVertexTangents(std::vector<Engine::Vector4>(3, Engine::Vector4(0, 0, 1, 1)));
    Env()->Global().Set("target", target);
    Env()->Global().Set("reference", reference);
    // The attribute is passed as a plain number, and each call handles a single attribute, so the
    // calls add up on the same target. The sprites are changed in place, and C++ reads the result
    // from the pointers it already holds.
    Env()->DoString(R"(
        local X = CS.Orbina.Framework.SpriteExtension
        X.InjectBoneVertexProperty(target, reference, 12)
        X.InjectBoneVertexProperty(target, reference, 2)
        X.InjectBoneVertexProperty(target, reference, 1)
    )");
    EXPECT_EQ(target->GetVertexBlendWeights(), reference->GetVertexBlendWeights());
    EXPECT_EQ(target->GetVertexTangents(), reference->GetVertexTangents());
}
