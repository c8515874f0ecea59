// Fixtures built on bodies of a real world: the shapes each kind sends, edge loops and decomposed
// polygons with their extra fixtures, filters, deletion, query shapes that change nothing, and
// the point and shape tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "physics/api/HYAPIBody.h"
#include "physics/api/HYAPIFixture.h"
#include "physics/components/HYBody.h"
#include "physics/components/HYFixture.h"
#include "physics/components/HYManager.h"
#include "physics/components/HYShapeTools.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/Exceptions.h"
#include "support/EngineHarness.h"

using namespace Orbina::Physics;

namespace {

// The test matches this as a substring, since the logged line also names the fixture and body.
// Counting its matches shows how many polygons took the replacement path.
constexpr const char* kComplex =
    "is complex! ie. has self intersecting edges. Creating default shape instead";

// A test fills in the component fields first and then calls Start, because the native fixtures are
// built from whatever the components hold at that moment. ThingPtr, SubPtrs, PointsCopy and
// Shapetype are checked after that call, except where a test shows that they are still unset.
class Fixtures : public Orbina::Testing::EngineTest {
protected:
    void SetUp() override { Engine::Time::SetFixedDeltaTime(1.0f / 60.0f); }

    // Rotation is in degrees about z. The transform is complete before the body is added, so no
    // component on the object sees a half-placed one.
    std::shared_ptr<Engine::GameObject> Object(Engine::Vector3 position = {}, float rotation = 0,
                                               Engine::Vector3 scale = {1, 1, 1}) {
        auto object = Engine::GameObject::Create("body").Lock();
        object->Transform()->SetPosition(position);
        object->Transform()->SetLocalEulerAngles({0, 0, rotation});
        object->Transform()->SetLocalScale(scale);
        auto body = object->AddComponent<HYBody>().Lock();
        body->BodyType = HYBodyTypes::Dynamic;
        return object;
    }
    // Writes through the list the new component already owns, replacing its contents and keeping
    // the list object. Tests that need a null list therefore add the component themselves and
    // clear pointsList afterwards.
    template <class F>
    std::shared_ptr<F> Add(const std::shared_ptr<Engine::GameObject>& object, PlanePolygon points) {
        auto fixture = object->AddComponent<F>().Lock();
        *fixture->pointsList = std::move(points);
        return fixture;
    }
    // Builds the world: every body and its fixtures are created.
    std::shared_ptr<HYManager> Start() {
        auto object = Engine::GameObject::Create("HYManager").Lock();
        // The object is inactive while the manager is added, so the manager wakes only at
        // SetActive(true), when manager_ is already set. No frame runs here; the tests read the
        // native fixtures directly after this call.
        object->SetActive(false);
        manager_ = object->AddComponent<HYManager>().Lock();
        object->SetActive(true);
        return manager_;
    }
    // Counts the fixtures of the whole body that f sits on, so the pieces of its sibling fixtures
    // are included. The body must already have its native handle.
    static std::int32_t NativeCount(const HYFixture& f) {
        return HYAPIBody::GetBodyFixturesCount(f.body->ThingPtr);
    }
    int Count(std::string_view text) const {
        int n = 0;
        for (const auto& line : Log())
            n += line.message.find(text) != std::string::npos;
        return n;
    }

    std::shared_ptr<HYManager> manager_;
};

// h is half the side, so Square(0.5f) is the unit square. The points run anticlockwise from the
// lower left corner; tests that need the other winding reverse them.
PlanePolygon Square(float h) {
    return {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
}

// Anticlockwise from (r, 0), without repeating the first point at the end. With n = 9 it gives a
// convex outline one vertex above the limit of eight.
PlanePolygon Circle(int n, float r) {
    PlanePolygon points;
    for (int k = 0; k < n; ++k) {
        const float a = 6.2831855f * k / n;
        points.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    return points;
}

// z is not compared. The size assertion leaves only this helper, which keeps the loop from
// indexing past the shorter list; the calling test goes on.
void ExpectPoints(const PlanePolygon& actual, const PlanePolygon& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5f) << i;
    }
}

} // namespace

// PointsCopy is relative to the object: at (3, 4) the corners are still at plus or minus 1 and
// 0.5, half of the size (2, 1).
TEST_F(Fixtures, ABoxSendsItsPointsAsOffsetsFromTheObjectWithItsMaterial) {
    auto object = Object({3, 4, 0});
    auto box = Add<HYFixtureBox>(object, HYShapeTools::MakeBoxPoints({2, 1}));
    box->PhysMaterial = std::make_shared<Engine::PhysicsMaterial2D>(0.7f, 0.3f);
    box->CollisionGroupIndex = 0x1FFFF; // only the low 16 bits reach the filter, signed
    Start();
    ASSERT_NE(box->ThingPtr, nullptr);
    ExpectPoints(box->PointsCopy, {{-1, 0.5f}, {-1, -0.5f}, {1, -0.5f}, {1, 0.5f}});
    EXPECT_EQ(box->Shapetype, HYShapeTypes::Box);
    EXPECT_EQ(box->actualFriction, 0.7f);
    EXPECT_EQ(box->actualRestitution, 0.3f);
    // The native user data holds the same index that keys the body's myFixtures, so a native
    // fixture can be traced back to its component.
    EXPECT_EQ(HYAPIFixture::GetFixtureUserData(box->ThingPtr), box->myIndex);
    // The low 16 bits of 0x1FFFF are 0xFFFF, which reads as -1 in a signed 16-bit value.
    EXPECT_EQ(HYAPIFixture::GetFixtureGroupIndex(box->ThingPtr), -1);
    EXPECT_EQ(HYAPIFixture::GetFixtureFriction(box->ThingPtr), 0.7f);
    EXPECT_EQ(box->body->myFixtures.count(box->myIndex), 1u);
}

// Scale is applied before rotation. The order matters because the scale is uneven, 2 along x and 3
// along y; turning first would swap which side gets which factor.
TEST_F(Fixtures, ATurnedAndScaledObjectTurnsAndScalesTheShapes) {
    auto object = Object({1, 1, 0}, 90, {2, 3, 1});
    auto box = Add<HYFixtureBox>(object, HYShapeTools::MakeBoxPoints({1, 1}));
    auto circle = object->AddComponent<HYFixtureCircle>().Lock();
    circle->Radius = 0.5f;
    circle->Offset = {1, 0};
    Start();
    // (-0.5, 0.5) scaled to (-1, 1.5), turned a quarter: (-1.5, -1).
    ExpectPoints(box->PointsCopy, {{-1.5f, -1}, {1.5f, -1}, {1.5f, 1}, {-1.5f, 1}});
    // A circle cannot take two scales, so 0.5 is multiplied by 2 and not by 3.
    EXPECT_FLOAT_EQ(circle->AdjustedRadius, 1.0f); // the smaller scale
    // The offset (1, 0) scales to (2, 0) and a quarter turn takes it to (0, 2). The object's own
    // position (1, 1) is not added.
    EXPECT_NEAR(circle->PointCopy.x, 0.0f, 1e-5f);
    EXPECT_NEAR(circle->PointCopy.y, 2.0f, 1e-5f);
    EXPECT_EQ(circle->Shapetype, HYShapeTypes::Circle);
    EXPECT_EQ(NativeCount(*box), 2);
}

// The shape kind depends on IsEdge and on the number of points. All four fixtures share one body,
// so the final count also shows how many native pieces each of them needed.
TEST_F(Fixtures, ChainsSendAnEdgeAChainOrAnEdgeLoopSharingTheUserData) {
    auto object = Object();
    auto two = Add<HYFixtureChainShape>(object, {{0, 0}, {1, 0}}); // IsEdge, still one edge
    // With IsEdge off, all three points go into a single chain fixture.
    auto open = Add<HYFixtureChainShape>(object, {{0, 1}, {1, 1}, {2, 2}});
    open->IsEdge = false;
    // IsEdge keeps its default here, so the four points become four separate edges, including the
    // one that closes the loop.
    auto loop = Add<HYFixtureChainShape>(object, Square(1));
    auto missing = object->AddComponent<HYFixtureChainShape>().Lock();
    missing->pointsList = nullptr;
    Start();
    EXPECT_EQ(two->Shapetype, HYShapeTypes::Edge);
    EXPECT_FALSE(two->SubPtrs.has_value());
    EXPECT_EQ(open->Shapetype, HYShapeTypes::ChainShape);
    EXPECT_EQ(loop->Shapetype, HYShapeTypes::Edge);
    ASSERT_TRUE(loop->SubPtrs.has_value());
    // The first of the four edges is held in ThingPtr and the other three in SubPtrs. Code that
    // must reach the whole loop has to visit both.
    ASSERT_EQ(loop->SubPtrs->size(), 3u);
    for (NativeHandle h : *loop->SubPtrs)
        EXPECT_EQ(HYAPIFixture::GetFixtureUserData(h), loop->myIndex);
    EXPECT_EQ(HYAPIFixture::GetFixtureUserData(loop->ThingPtr), loop->myIndex);
    ASSERT_NE(missing->pointsList, nullptr); // a missing list becomes the unit edge
    ExpectPoints(*missing->pointsList, HYShapeTools::MakeEdgePoints());
    // One edge for two, one chain for open, four edges for loop and one default edge for missing:
    // 7 in all.
    EXPECT_EQ(NativeCount(*loop), 1 + 1 + 4 + 1);
}

// Each polygon takes a different route to a shape the library accepts. The routes differ in
// whether SubPtrs is filled and in whether the given list or only PointsCopy changes.
TEST_F(Fixtures, PolygonsAreReversedDecomposedOrReplacedWhenTheyCross) {
    auto object = Object();
    PlanePolygon clockwise = Square(0.5f);
    // Square is anticlockwise, so reversing it gives the winding that has to be corrected.
    std::reverse(clockwise.begin(), clockwise.end());
    auto reversed = Add<HYFixturePoly>(object, clockwise);
    auto nine = Add<HYFixturePoly>(object, Circle(9, 1)); // convex but above the native limit
    // The point (1, 0.5) dips below the top corners at y = 2, which makes a notch, so one convex
    // shape cannot cover the outline.
    auto concave = Add<HYFixturePoly>(object, {{0, 0}, {2, 0}, {2, 2}, {1, 0.5f}, {0, 2}});
    // The edges (0, 0)-(1, 1) and (1, 0)-(0, 1) cross at (0.5, 0.5).
    auto bowTie = Add<HYFixturePoly>(object, {{0, 0}, {1, 1}, {1, 0}, {0, 1}});
    auto generated = object->AddComponent<HYFixturePoly>().Lock();
    generated->pointsList = nullptr;
    Start();
    EXPECT_TRUE(HYShapeTools::CheckAntiClockwise(reversed->PointsCopy));
    EXPECT_FALSE(HYShapeTools::CheckAntiClockwise(*reversed->pointsList)); // the list stays as given
    EXPECT_FALSE(reversed->SubPtrs.has_value());
    ASSERT_TRUE(nine->SubPtrs.has_value());
    // The number of pieces depends on how the outline is cut, so only the presence of an extra
    // piece is required.
    EXPECT_GE(nine->SubPtrs->size(), 1u);
    ASSERT_TRUE(concave->SubPtrs.has_value());
    // Exactly one: the notched and the nine-sided outlines must not be mistaken for crossing ones.
    EXPECT_EQ(Count(kComplex), 1);
    EXPECT_TRUE(HasLog("Polygon fixture # " + std::to_string(bowTie->myIndex) + " on Body # " +
                       std::to_string(bowTie->body->myIndex())));
    // The replacement is a regular four-sided polygon of radius 1 and keeps none of the given
    // points.
    ExpectPoints(bowTie->PointsCopy, HYShapeTools::makePolyPoints(4, 1));
    ASSERT_NE(generated->pointsList, nullptr);
    // A null list is filled in with a generated five-sided outline, which is stored on the
    // component.
    EXPECT_EQ(generated->pointsList->size(), 5u);
    EXPECT_EQ(generated->Shapetype, HYShapeTypes::Polygon);
    for (const auto& f : {reversed, nine, concave, bowTie, generated})
        EXPECT_NE(f->ThingPtr, nullptr);
}

// The new filter goes to the native fixtures only. The component's fields keep their defaults, so
// after such a call they no longer describe what the world uses.
TEST_F(Fixtures, FilterChangesReachEveryPieceAndLeaveTheFields) {
    auto object = Object();
    auto nine = Add<HYFixturePoly>(object, Circle(9, 1));
    Start();
    ASSERT_TRUE(nine->SubPtrs.has_value());
    nine->SetFixtureFilterData(-3, 4, 5);
    // The pieces carry their own filters; if one were left out, part of the polygon would still
    // collide by the old rule.
    for (NativeHandle h : *nine->SubPtrs) {
        EXPECT_EQ(HYAPIFixture::GetFixtureGroupIndex(h), -3);
        EXPECT_EQ(HYAPIFixture::GetFixtureCategoryBits(h), 4);
        EXPECT_EQ(HYAPIFixture::GetFixtureMaskBits(h), 5);
    }
    EXPECT_EQ(HYAPIFixture::GetFixtureMaskBits(nine->ThingPtr), 5);
    EXPECT_EQ(nine->CollisionGroupIndex, 0);
    EXPECT_EQ(nine->categoryBits, 1);
    EXPECT_EQ(nine->maskBits, 0xFFFF);
}

// Delete removes the native fixtures and the component, while DeleteBody removes just the native
// side. Neither destroys the object that the component sits on.
TEST_F(Fixtures, DeletingRemovesEveryNativePieceAndTheComponentOnly) {
    auto object = Object();
    auto keep = Add<HYFixtureBox>(object, Square(0.5f));
    auto loop = Add<HYFixtureChainShape>(object, Square(1));
    Start();
    auto body = loop->body.Lock();
    // One fixture for the box and four edges for the loop.
    ASSERT_EQ(HYAPIBody::GetBodyFixturesCount(body->ThingPtr), 5);
    // The index and the body are fetched first, so the checks after Delete do not have to read
    // them from a destroyed component.
    const std::int32_t index = loop->myIndex;
    loop->Delete();
    EXPECT_EQ(HYAPIBody::GetBodyFixturesCount(body->ThingPtr), 1);
    EXPECT_EQ(body->myFixtures.count(index), 0u);
    // The test's shared pointer keeps the C++ object alive, so it can still be asked whether the
    // engine destroyed it.
    EXPECT_TRUE(loop->IsDestroyed());
    EXPECT_FALSE(object->IsDestroyed());
    keep->DeleteBody();
    EXPECT_EQ(HYAPIBody::GetBodyFixturesCount(body->ThingPtr), 0);
    EXPECT_FALSE(keep->IsDestroyed());
}

// A refused shape leaves no trace on the body: no handle, no entry in myFixtures and no native
// fixture. The log line is the one sign of it.
TEST_F(Fixtures, AShapeTheLibraryRefusesIsLoggedAndAddsNoFixture) {
    auto object = Object();
    auto empty = object->AddComponent<HYFixtureBox>().Lock(); // a new box has an empty list
    // An edge needs two ends, so a single point gives no shape.
    auto point = Add<HYFixtureChainShape>(object, {{1, 1}});
    Start();
    for (const auto& f : std::vector<std::shared_ptr<HYFixture>>{empty, point}) {
        EXPECT_EQ(f->ThingPtr, nullptr);
        EXPECT_EQ(f->body->myFixtures.count(f->myIndex), 0u);
        EXPECT_TRUE(HasLog("Fixture # " + std::to_string(f->myIndex) + " on Body # 0 has no shape"));
    }
    EXPECT_EQ(HYAPIBody::GetBodyFixturesCount(empty->body->ThingPtr), 0);
}

// GetShape must work before the body exists and must not store anything on the component. The
// first half runs with no world, the second repeats the queries on created fixtures.
TEST_F(Fixtures, QueryShapesChangeNothing) {
    auto object = Object({1, 0, 0});
    auto box = Add<HYFixtureBox>(object, Square(0.5f));
    box->Offset = {1, 0};
    auto nine = Add<HYFixturePoly>(object, Circle(9, 1));
    auto loop = Add<HYFixtureChainShape>(object, Square(1));
    auto bowTie = Add<HYFixturePoly>(object, {{0, 0}, {1, 1}, {1, 0}, {0, 1}});
    // Before any body: nothing of a body is read, and nothing is added.
    EXPECT_NE(bowTie->GetShape(), nullptr);
    // These are the numbers before creation: fixture index 0 and body index -1.
    EXPECT_TRUE(HasLog("Polygon fixture # 0 on Body # -1"));
    EXPECT_NE(nine->GetShape(), nullptr);
    EXPECT_NE(loop->GetShape(), nullptr);
    EXPECT_FALSE(nine->SubPtrs.has_value());
    EXPECT_FALSE(loop->SubPtrs.has_value());
    // Repeated because a query that applied the offset to the stored list would shift it by (1, 0)
    // each time.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(box->GetShape(), nullptr);
    ExpectPoints(*box->pointsList, Square(0.5f)); // not shifted by the queries
    EXPECT_TRUE(box->PointsCopy.empty());

    Start();
    // Creation does apply the offset to the stored list, once: the left side moves from -0.5 to
    // 0.5. The object's x of 1 is not included.
    ExpectPoints(*box->pointsList, {{0.5f, -0.5f}, {1.5f, -0.5f}, {1.5f, 0.5f}, {0.5f, 0.5f}});
    const auto pieces = nine->SubPtrs->size();
    const std::int32_t count = NativeCount(*nine);
    // The returned shapes are ignored; the checks below look only for side effects on the pieces,
    // the body and the list.
    nine->GetShape();
    loop->GetShape();
    box->GetShape();
    EXPECT_EQ(nine->SubPtrs->size(), pieces);
    EXPECT_EQ(NativeCount(*nine), count);
    ExpectPoints(*box->pointsList, {{0.5f, -0.5f}, {1.5f, -0.5f}, {1.5f, 0.5f}, {0.5f, 0.5f}});
}

// No manager exists in this test: the box rebuilds its points from Size, Offset and Rotation in
// its own fixed step.
TEST_F(Fixtures, BoxEditsApplyOnceEachAtTheFixedStep) {
    auto object = Object();
    auto box = object->AddComponent<HYFixtureBox>().Lock();
    box->Size = {2, 2};
    StepFrames(2); // fixed steps start with the frame after the component's start
    ExpectPoints(*box->pointsList, HYShapeTools::MakeBoxPoints({2, 2}));
    box->Offset = {1, 0};
    box->Rotation = 90;
    // Three frames for one edit: applying it again on a later step would carry the box further
    // along x. The first corner goes from (-1, 1) to (0, 1) by the offset, then to (0, -1) by the
    // turn about (1, 0).
    StepFrames(3);
    // Moved by (1, 0), then turned a quarter about the offset.
    ExpectPoints(*box->pointsList, {{0, -1}, {2, -1}, {2, 1}, {0, 1}});
    EXPECT_EQ(box->LastRotation, 90.0f);
}

// The object is moved, turned and scaled so that any conversion from world coordinates would show.
// The point (0, 0, 0) is stored as (0, 0), so the caller passes offsets.
TEST_F(Fixtures, PointEditsTakeOffsetsFromTheObjectAndOnlySomeKindsTakeGivenPoints) {
    auto object = Object({5, 5, 0}, 40, {2, 2, 1});
    auto poly = Add<HYFixturePoly>(object, Square(1));
    poly->EditPoint(0, {0, 0, 0});
    ExpectPoints({(*poly->pointsList)[0]}, {{0, 0}});
    poly->AddPoint({0, 0, 0});
    poly->InsertPoint(0, {0, 0, 0});
    // Four points, one appended and one inserted.
    EXPECT_EQ(poly->pointsList->size(), 6u);
    poly->RemovePoint(0);
    EXPECT_EQ(poly->pointsList->size(), 5u);
    // With five points the valid indices are 0 to 4, so 5 is the first one refused.
    EXPECT_THROW(poly->RemovePoint(5), Runtime::ArgumentOutOfRangeException);

    auto box = Add<HYFixtureBox>(object, Square(1));
    box->DefinePoints({{9, 9}});
    EXPECT_EQ(box->pointsList->size(), 4u); // boxes ignore given points
    auto chain = Add<HYFixtureChainShape>(object, {});
    chain->DefinePoints(Square(2));
    ExpectPoints(*chain->pointsList, Square(2));
    auto shared = std::make_shared<PlanePolygon>(Square(3));
    chain->RefreshPoints(shared);
    // The chain takes over the caller's list without copying it, so a later change through either
    // pointer is seen by both.
    EXPECT_EQ(chain->GetPoints(), shared); // the same list object
    box->RefreshPoints(shared);
    // A box derives its points from its own fields, so it does not adopt a list from outside.
    EXPECT_NE(box->GetPoints(), shared);
}

// Side counts outside 3 to 8 are moved to the nearest limit and logged, never refused. The harness
// is created by hand because a plain TEST has no fixture to capture the log.
TEST(ShapeTools, PolygonPointsKeepToThreeToEightSides) {
    Orbina::Testing::EngineHarness engine;
    EXPECT_EQ(HYShapeTools::makePolyPoints(2, 1).size(), 3u);
    EXPECT_TRUE(
        engine.HasLog("You tried to make a polygon shape with less than 3 sides, making one with 3 instead"));
    EXPECT_EQ(HYShapeTools::makePolyPoints(12, 1).size(), 8u);
    EXPECT_TRUE(engine.HasLog(
        "You tried to make a polygon shape with more than 8 sides, making one with 8 instead."));
    const PlanePolygon square = HYShapeTools::makePolyPoints(4, 2);
    // The first point lies at (radius, 0) and the others follow anticlockwise in steps of 360 / 4
    // = 90 degrees.
    ExpectPoints(square, {{2, 0}, {0, 2}, {-2, 0}, {0, -2}});
    // One message for 2 sides and one for 12; the call with 4 sides adds none.
    EXPECT_EQ(engine.Log().size(), 2u);
}

// The three checks are independent of each other: a clockwise square is still convex, and a
// concave outline need not cross itself.
TEST(ShapeTools, ChecksOfWindingConvexityAndCrossing) {
    struct Case {
        const char* name;
        PlanePolygon points;
        bool anticlockwise, convex, complex;
    };
    // The bow tie encloses two equal halves of opposite winding, so its signed area is 0 and it
    // does not count as anticlockwise. An empty list counts as convex and as not crossing, so
    // callers must test for emptiness separately.
    const Case cases[] = {
        {"square", Square(1), true, true, false},
        {"collinear points on a side", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, true, true, false},
        {"clockwise square", {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}, false, true, false},
        {"concave", {{0, 0}, {2, 0}, {2, 2}, {1, 0.5f}, {0, 2}}, true, false, false},
        {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, false, false, true},
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true, true, false},
        {"empty", {}, false, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HYShapeTools::CheckAntiClockwise(c.points), c.anticlockwise) << c.name;
        EXPECT_EQ(HYShapeTools::CheckConvex(c.points), c.convex) << c.name;
        EXPECT_EQ(HYShapeTools::CheckComplex(c.points), c.complex) << c.name;
    }
    // A zero cross product counts as not positive: collinear segments never cross, while one
    // touching another's end with its own end can.
    EXPECT_FALSE(HYShapeTools::DoLinesIntersect({{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}));
    EXPECT_TRUE(HYShapeTools::DoLinesIntersect({{0, 0}, {2, 0}}, {{2, 0}, {3, 1}}));
    // A plain crossing, with the two segments meeting at (1, 1) inside both.
    EXPECT_TRUE(HYShapeTools::DoLinesIntersect({{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}));
}

// Each step works on the result of the one before, so the expected points have to be read in
// sequence.
TEST(ShapeTools, PointListsMoveTurnAndScaleInPlace) {
    // A z of 5 is given so that the flattening to 0 done by OffsetPoints can be seen.
    PlanePolygon list{{1, 0, 5}, {0, 1, 5}};
    PlanePolygon& same = HYShapeTools::OffsetPoints({1, 2}, list);
    EXPECT_EQ(&same, &list);
    ExpectPoints(list, {{2, 2}, {1, 3}});
    EXPECT_EQ(list[0].z, 0.0f);
    // Relative to the centre (1, 2) the points are (1, 0) and (0, 1); a quarter turn makes them
    // (0, 1) and (-1, 0), which gives (1, 3) and (0, 2).
    HYShapeTools::RotatePoints(list, 90, {1, 2, 0});
    ExpectPoints(list, {{1, 3}, {0, 2}});
    // Each point moves outward along its line from the centre, from distance 1 to distance 2: (1,
    // 3) becomes (1, 4) and (0, 2) becomes (-1, 2).
    HYShapeTools::ChangeRadius(1, list, {1, 2, 0});
    ExpectPoints(list, {{1, 4}, {-1, 2}});
    const std::vector<float> array = HYShapeTools::GetfloatArray(list);
    // The number of points comes first, then x and y of each: 1 + 2 * 2 = 5 entries. Index 2 is
    // therefore the first y and index 3 the second x.
    ASSERT_EQ(array.size(), 5u);
    EXPECT_EQ(array[0], 2.0f);
    EXPECT_NEAR(array[2], 4.0f, 1e-5f);
    EXPECT_NEAR(array[3], -1.0f, 1e-5f);
    ExpectPoints(HYShapeTools::Vec2listToVec3Array({{1, 2}}), {{1, 2}});
}
