// Slicing bodies: cuts into one or two pieces, clips over the whole body or along its edges, holes
// that grow, slivers, areas kept, the native fixtures of the pieces and the copied components.
#include <gtest/gtest.h>

#include "SliceScene.h"
#include "framework/behaviours/LuaBehaviour.h"
#include "framework/lua/LunexHooks.h"
#include "framework/lua/LunexManager.h"
#include "framework/resources/AysncLoaderManger.h"
#include "physics/components/HYJoint.h"
#include "physics/components/HYParticleDestroyer.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/TextAsset.h"
#include "platform/engine/ui/Joint2D.h"

using namespace SliceTesting;

namespace {

class Slicing : public SliceScene {};

const PlanePolygon kSquare = Rect(-1, -1, 1, 1);

// The world clip `local` moved by the body's position.
PlanePolygon At(const PlanePolygon& local, Engine::Vector3 position) {
    PlanePolygon out;
    for (const auto& p : local)
        out.push_back({p.x + position.x, p.y + position.y, 0});
    return out;
}

// The class of the pieces' Lua behaviours: each instance counts its own builds and starts in its
// environment; the global "built" counts every instance built.
const char* kPieceClass = R"(
    local Piece = {}
    function Piece.newWith(class, env) env.builds = 0; env.starts = 0 end
    function Piece.awake(self)
        self.builds = self.builds + 1
        built = (built or 0) + 1
    end
    function Piece.start(self) self.starts = self.starts + 1 end
    return Piece
)";

} // namespace

TEST_F(Slicing, AHalfCutKeepsTheOtherHalfOnTheSameObject) {
    const Engine::Vector3 at{10, 5, 0};
    auto slicer = Sliceable(kSquare, {}, at);
    ASSERT_EQ(NativeFixtures(*slicer), 4);
    EXPECT_TRUE(slicer->Slice(At(Rect(0, -2, 2, 2), at)));
    ASSERT_EQ(Slicers().size(), 1u);
    EXPECT_EQ(Slicers().front(), slicer);
    const PlanePolygon outline = Outline(*slicer);
    ASSERT_EQ(outline.size(), 4u);
    const PlanePolygon expected{{0, -1, 0}, {-1, -1, 0}, {-1, 1, 0}, {0, 1, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(outline[i].x, expected[i].x) << i;
        EXPECT_EQ(outline[i].y, expected[i].y) << i;
    }
    EXPECT_EQ(NativeFixtures(*slicer), 4); // one edge fixture per side, in the native world
    EXPECT_EQ(slicer->fixtures.size(), 1u);
}

TEST_F(Slicing, ABandCutMakesANewObjectForTheFirstPieceAndTheLastKeepsTheObject) {
    Engine::LayerMask::SetLayerName(9, "Cuttable");
    auto parent = Engine::GameObject::Create("parent").Lock();
    auto slicer = Sliceable(kSquare, {}, {0, 0, 0}, 9);
    auto object = slicer->GameObject().Lock();
    object->Transform()->SetParent(parent->Transform(), true);
    slicer->body->LinearDamping = 0.7f;
    slicer->body->GravityScale = 0.5f;
    slicer->body->FixedRotation = true;
    // Components that come along: a circle fixture and a weld joint (without their native
    // handles), a spring joint with its connected body, and a disabled behaviour.
    auto circle = object->AddComponent<Physics::HYFixtureCircle>().Lock();
    circle->Initialise(*slicer->body.Lock());
    auto weld = object->AddComponent<Physics::HYJointWeld>().Lock();
    weld->ThingPtr = circle->ThingPtr; // any handle: the copy must not share it
    auto spring = object->AddComponent<Engine::SpringJoint2D>().Lock();
    spring->connectedBody = std::make_shared<Engine::Rigidbody2D>();
    auto target = object->AddComponent<Physics::MouseJointTarget>().Lock();
    target->SetEnabled(false);
    auto destroyer = object->AddComponent<Physics::HYParticleDestroyer>().Lock();
    destroyer->Shape = circle->ThingPtr; // stands for its query shape

    EXPECT_TRUE(slicer->Slice(Rect(-2, -0.25f, 2, 0.25f)));
    ASSERT_EQ(Slicers().size(), 2u);
    std::shared_ptr<Slicer2D> made;
    for (const auto& s : Slicers())
        if (s != slicer)
            made = s;
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(SameRing(Outline(*made), {{1, -0.25f}, {1, -1}, {-1, -1}, {-1, -0.25f}}));
    EXPECT_TRUE(SameRing(Outline(*slicer), {{-1, 0.25f}, {-1, 1}, {1, 1}, {1, 0.25f}}));
    // The pieces' areas and the clip's part of the body make up the body.
    EXPECT_NEAR(Area(Outline(*made)) + Area(Outline(*slicer)) + 2 * 0.5f, Area(kSquare), 1e-5f);

    auto piece = made->GameObject().Lock();
    EXPECT_EQ(piece->Name(), object->Name());
    EXPECT_EQ(piece->Layer(), 9);
    EXPECT_EQ(piece->Transform()->Parent().Lock(), parent->Transform().Lock());
    EXPECT_EQ(piece->Transform()->Position(), object->Transform()->Position());
    EXPECT_EQ(made->mainTexture, slicer->mainTexture);
    auto body = made->body.Lock();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->Initialised);
    EXPECT_EQ(body->LinearDamping, 0.7f);
    EXPECT_EQ(body->GravityScale, 0.5f);
    EXPECT_TRUE(body->FixedRotation);
    EXPECT_EQ(NativeFixtures(*made), 4);
    auto circleCopy = piece->GetComponent<Physics::HYFixtureCircle>().Lock();
    ASSERT_NE(circleCopy, nullptr);
    EXPECT_EQ(circleCopy->ThingPtr, nullptr);
    EXPECT_EQ(circleCopy->Radius, circle->Radius);
    auto weldCopy = piece->GetComponent<Physics::HYJointWeld>().Lock();
    ASSERT_NE(weldCopy, nullptr);
    EXPECT_EQ(weldCopy->ThingPtr, nullptr);
    auto springCopy = piece->GetComponent<Engine::SpringJoint2D>().Lock();
    ASSERT_NE(springCopy, nullptr);
    EXPECT_EQ(springCopy->connectedBody, spring->connectedBody);
    auto destroyerCopy = piece->GetComponent<Physics::HYParticleDestroyer>().Lock();
    ASSERT_NE(destroyerCopy, nullptr);
    EXPECT_EQ(destroyerCopy->Shape, nullptr);
    auto targetCopy = piece->GetComponent<Physics::MouseJointTarget>().Lock();
    ASSERT_NE(targetCopy, nullptr);
    EXPECT_FALSE(targetCopy->Enabled());
    // Bodies and chain fixtures are made for the piece, not copied; it renders with a mesh.
    EXPECT_EQ(piece->GetComponents<Physics::HYBody>().size(), 1u);
    EXPECT_EQ(piece->GetComponents<Physics::HYFixtureChainShape>().size(), 1u);
    EXPECT_EQ(piece->GetComponents<Slicer2D>().size(), 1u);
    EXPECT_FALSE(piece->GetComponents<SliceMeshRenderer>().empty());
}

TEST_F(Slicing, APiecesCopiedLuaBehaviourRunsItsScriptInItsOwnEnvironment) {
    namespace Lunexs = Orbina::Framework::Lunexs;
    Lunexs::LunexHooks hooks;
    hooks.IsBundle = [] {
        return true;
    };
    Lunexs::LunexHooks::Install(hooks);
    // The boot scripts, empty, so that the host's machine starts cleanly.
    for (const char* boot :
         {"Framework/LuaScripts/Init", "Modules/Public/Init", "Framework/LuaScripts/GameBase"})
        Orbina::Modules::Addressable::AsyncLoader::AysncLoaderManger::Instance()->AddLuaCache(
            std::string("Assets/GameEngine/") + boot + ".lua.bytes",
            std::make_shared<Engine::TextAsset>("GameBase = GameBase or {}; function GameBase.Start() end"));
    auto env = Lunexs::LunexManager::Instance().Lock()->LuaEnvInstance();
    ASSERT_NE(env, nullptr);
    // The test's own loader: the one module the behaviours name.
    env->AddLoader([](std::string& module) -> std::optional<std::vector<std::uint8_t>> {
        if (module != "Pieces.Counter")
            return std::nullopt;
        const std::string text = kPieceClass;
        return std::vector<std::uint8_t>(text.begin(), text.end());
    });

    auto slicer = Sliceable(kSquare);
    auto object = slicer->GameObject().Lock();
    auto behaviour = object->AddComponent<Lunexs::Views::LuaBehaviour>().Lock();
    Lunexs::Views::Variable label;
    label.name = "label";
    label.variableType = Lunexs::Views::VariableType::String;
    label.dataValue = "d2luZw=="; // "wing"
    behaviour->variables.variables.push_back(label);
    behaviour->ReSetLua("Pieces.Counter");
    const Lua::LuaTable own = behaviour->GetLuaTable();
    ASSERT_TRUE(own.IsValid());
    own.Set("builds", std::int64_t{41}); // state of the original's instance only

    EXPECT_TRUE(slicer->Slice(Rect(-2, -0.25f, 2, 0.25f)));
    std::shared_ptr<Slicer2D> made;
    for (const auto& s : Slicers())
        if (s != slicer)
            made = s;
    ASSERT_NE(made, nullptr);
    auto piece = made->GameObject().Lock();
    auto copy = piece->GetComponent<Lunexs::Views::LuaBehaviour>().Lock();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->script, nullptr);
    EXPECT_NE(copy->script, behaviour->script) << "a script reference of its own";
    EXPECT_EQ(copy->GetFileName(), "Pieces.Counter");

    // The copy built its own instance from the module, with the view variables injected, bound
    // to the piece; the original's instance is the same table with its own state.
    const Lua::LuaTable copied = copy->GetLuaTable();
    ASSERT_TRUE(copied.IsValid());
    EXPECT_FALSE(copied == own);
    EXPECT_TRUE(behaviour->GetLuaTable() == own);
    EXPECT_EQ(copied.Get<std::int64_t>("builds"), 1);
    EXPECT_EQ(copied.Get<std::int64_t>("starts"), 1);
    EXPECT_EQ(copied.Get<std::string>("label"), "wing");
    EXPECT_EQ(copied.Get<std::string>("path"), "Pieces.Counter");
    EXPECT_EQ(copied.Get<Runtime::Boxed>("gameObject").As<Engine::GameObject>(), piece);
    EXPECT_EQ(copied.Get<Runtime::Boxed>("monoBehaviour").As<Lunexs::Views::LuaBehaviour>(), copy);
    EXPECT_EQ(own.Get<std::int64_t>("builds"), 41);
    EXPECT_EQ(own.Get<std::int64_t>("starts"), 1);
    EXPECT_EQ(own.Get<Runtime::Boxed>("gameObject").As<Engine::GameObject>(), object);
    EXPECT_TRUE(copy->isAwake && copy->isStar);
    Lunexs::LunexHooks::Reset();
}

TEST_F(Slicing, AClipOverTheWholeBodyDestroysItAndAnswersFalse) {
    auto slicer = Sliceable(kSquare);
    auto object = slicer->GameObject().Lock();
    const auto native = slicer->body->ThingPtr;
    EXPECT_FALSE(slicer->Slice(Rect(-3, -3, 3, 3)));
    EXPECT_TRUE(object->IsDestroyed());
    EXPECT_TRUE(slicer->disposed);
    EXPECT_EQ(world_->allBodies.size(), 0u);
    (void)native;
    EXPECT_FALSE(slicer->Slice(Rect(-3, -3, 3, 3))); // a disposed slicer does nothing
}

TEST_F(Slicing, AClipApartFromTheBodyChangesNothing) {
    auto slicer = Sliceable(kSquare);
    const auto fixture = slicer->fixtures.front().Lock();
    EXPECT_FALSE(slicer->Slice(Rect(5, 5, 6, 6)));
    EXPECT_EQ(slicer->fixtures.front().Lock(), fixture);
}

TEST_F(Slicing, AClipAlongTheEdgesKeepsTheShapeThroughTheCrossingPoints) {
    auto slicer = Sliceable(Rect(0, 0, 2, 2));
    EXPECT_TRUE(slicer->Slice(Rect(1, 0, 3, 2)));
    const PlanePolygon outline = Outline(*slicer);
    EXPECT_NEAR(Area(outline), 4.0f, 1e-5f);
    auto has = [&](float x, float y) {
        return std::any_of(outline.begin(), outline.end(),
                           [&](const auto& p) { return p.x == x && p.y == y; });
    };
    EXPECT_TRUE(has(1, 0));
    EXPECT_TRUE(has(1, 2));
    EXPECT_EQ(Slicers().size(), 1u);
}

TEST_F(Slicing, HolesGrowIntoTheUnionAndAClipInsideAHoleChangesNothing) {
    auto slicer = Sliceable(Rect(-2, -2, 2, 2));
    EXPECT_TRUE(slicer->Slice(Rect(-0.5f, -0.5f, 0.5f, 0.5f)));
    ASSERT_EQ(slicer->fixtures.size(), 2u);
    EXPECT_TRUE(SameRing(*slicer->Polygons()[1], Rect(-0.5f, -0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(slicer->Slice(Rect(0, -0.25f, 1, 0.25f)));
    ASSERT_EQ(slicer->fixtures.size(), 2u);
    EXPECT_TRUE(SameRing(*slicer->Polygons()[1], {{0.5f, -0.25f},
                                                  {0.5f, -0.5f},
                                                  {-0.5f, -0.5f},
                                                  {-0.5f, 0.5f},
                                                  {0.5f, 0.5f},
                                                  {0.5f, 0.25f},
                                                  {1, 0.25f},
                                                  {1, -0.25f}}));
    EXPECT_TRUE(SameRing(Outline(*slicer), Rect(-2, -2, 2, 2)));
    EXPECT_EQ(NativeFixtures(*slicer), 4 + 8);
    const PlanePolygon hole = *slicer->Polygons()[1];
    slicer->Slice(Rect(-0.2f, -0.2f, 0.2f, 0.2f));
    ASSERT_EQ(slicer->fixtures.size(), 2u);
    EXPECT_TRUE(SameRing(*slicer->Polygons()[1], hole));
    // A clip inside the outline of area 0.25 or less makes no hole.
    EXPECT_TRUE(slicer->Slice(Rect(1.2f, 1.2f, 1.6f, 1.6f)));
    EXPECT_EQ(slicer->fixtures.size(), 2u);
}

TEST_F(Slicing, SliversAreDroppedAndAnObjectLeftWithoutAPieceIsDestroyed) {
    // The piece below the band comes first and becomes a new object; the last, the strip above
    // (area 0.2), is not built, so the sliced object itself goes and the slice answers false.
    auto slicer = Sliceable(kSquare);
    auto object = slicer->GameObject().Lock();
    EXPECT_FALSE(slicer->Slice(Rect(-2, 0.8f, 2, 0.9f)));
    EXPECT_TRUE(object->IsDestroyed());
    const auto slicers = Slicers();
    ASSERT_EQ(slicers.size(), 1u);
    EXPECT_NE(slicers.front(), slicer);
    EXPECT_NEAR(Area(Outline(*slicers.front())), 2 * 1.8f, 1e-5f);

    // Nothing but area 0.25 or less: no fixture, the body and its object go.
    auto lone = Sliceable(Rect(5, 5, 7, 7));
    auto loneObject = lone->GameObject().Lock();
    EXPECT_FALSE(lone->AddFixtures(loneObject, {std::make_shared<PlanePolygon>(Rect(0, 0, 0.5f, 0.5f))}));
    EXPECT_TRUE(loneObject->IsDestroyed());
}
