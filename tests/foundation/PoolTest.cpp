/*
 * Runs the pools against small factories that count what they make, then compares the members
 * handed out, the size of Available and the factory's count. Plain numbered items cover the
 * stacking rules without the engine, and a table of short scripts drives them. The engine-backed
 * pools are then checked for what they add: a root object that holds members, reset on return, and
 * destruction. Destroying an engine object takes effect at Step(), so those tests look at the pool
 * first, step, and then expect the old references to be false.
 */
#include "foundation/singletons/ComponentPool.h"
#include "foundation/singletons/GameobjectFactory.h"
#include "foundation/singletons/GameobjectPool.h"
#include "foundation/singletons/PoolObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "support/EngineHarness.h"

using Orbina::Factory::IFactory;
using Orbina::Pool::ComponentPool;
using Orbina::Pool::GameobjectFactory;
using Orbina::Pool::GameobjectPool;
using Orbina::Pool::PoolObject;
using Orbina::Testing::EngineTest;

namespace Probe {

struct Item {
    int id;
};
using ItemPtr = std::shared_ptr<Item>;

// Numbers its members 1, 2, 3, ...
class ItemFactory : public IFactory<ItemPtr> {
public:
    // The counter is raised before use, so the latest id equals the number of members made. An id
    // seen twice therefore means a reused member, not a new one.
    ItemPtr Create() override { return std::make_shared<Item>(Item{++made}); }
    int made = 0;
};

// Adds nothing but storage for the factory, so what the scripts observe is the behaviour of
// PoolObject itself.
class ItemPool : public PoolObject<ItemPtr> {
public:
    std::shared_ptr<IFactory<ItemPtr>> Factory() const override { return factory_; }
    void SetFactory(std::shared_ptr<IFactory<ItemPtr>> factory) override { factory_ = std::move(factory); }

private:
    std::shared_ptr<IFactory<ItemPtr>> factory_;
};

class Bullet : public Engine::Behaviour {};

class BulletFactory : public IFactory<Engine::Ref<Bullet>> {
public:
    Engine::Ref<Bullet> Create() override {
        // Callers get the component, not its object. The object's name carries the creation
        // number, which lets a test tell from "Bullet2" that it got the second one made.
        return Engine::GameObject::Create("Bullet" + std::to_string(++made))->AddComponent<Bullet>();
    }
    int made = 0;
};

class BulletPool : public ComponentPool<Bullet> {
public:
    // Starts with a factory of its own, so the tests can request members without calling
    // SetFactory first.
    BulletPool() : factory_(std::make_shared<BulletFactory>()) {}
    std::shared_ptr<IFactory<Engine::Ref<Bullet>>> Factory() const override { return factory_; }
    void SetFactory(std::shared_ptr<IFactory<Engine::Ref<Bullet>>> factory) override {
        factory_ = std::move(factory);
    }
    // Looks at the field directly instead of calling PoolRoot(), so a test can ask whether a root
    // exists without going through the accessor.
    bool HasRoot() const { return static_cast<bool>(_poolRoot); }

private:
    std::shared_ptr<IFactory<Engine::Ref<Bullet>>> factory_;
};

} // namespace Probe

namespace {

using Probe::ItemPool;

// One step of a pool script: 'P' prewarm (n), 'R' request (its id is recorded), 'B' return the
// member handed out n-th (1-based), 'D' OnDisable.
struct Op {
    char op;
    // A count for 'P' and a position for 'B'. The other two steps ignore it, and the scripts write
    // 0 there.
    int n;
};

struct PoolCase {
    const char* what;
    std::vector<Op> script;
    std::vector<int> handedOut; // ids in the order requests returned them
    int available;              // members left in the pool
    int made;                   // members the factory made
};

// In the second case members 1 and 2 are made and returned in that order, so the pool holds 1, 2
// with 2 on top. The next three requests give 2, then 1, then a new 3 from the empty pool. In the
// fifth case OnDisable drops five members and clears the prewarmed mark, so the second prewarm
// makes five more: 10 made, 5 available.
const PoolCase kPoolCases[] = {
    {"empty pool makes a member per request", {{'R', 0}, {'R', 0}}, {1, 2}, 0, 2},
    {"last in, first out",
     {{'R', 0}, {'R', 0}, {'B', 1}, {'B', 2}, {'R', 0}, {'R', 0}, {'R', 0}},
     {1, 2, 2, 1, 3},
     0,
     3},
    {"prewarm fills once", {{'P', 5}, {'P', 5}}, {}, 5, 5},
    {"prewarmed members come out newest first", {{'P', 3}, {'R', 0}, {'R', 0}}, {3, 2}, 1, 3},
    {"after OnDisable prewarm adds new ones", {{'P', 5}, {'D', 0}, {'P', 5}}, {}, 5, 10},
    {"OnDisable forgets returned members", {{'R', 0}, {'B', 1}, {'D', 0}, {'R', 0}}, {1, 2}, 0, 2},
    {"returning twice keeps the member twice",
     {{'R', 0}, {'B', 1}, {'B', 1}, {'R', 0}, {'R', 0}, {'R', 0}},
     {1, 1, 1, 2},
     0,
     2},
    {"prewarm of 0 still counts as prewarmed", {{'P', 0}, {'P', 4}}, {}, 0, 0},
};

TEST(PoolObjectTest, Scripts) {
    for (const auto& c : kPoolCases) {
        SCOPED_TRACE(c.what);
        ItemPool pool;
        auto factory = std::make_shared<Probe::ItemFactory>();
        pool.SetFactory(factory);
        // Gets one entry per request, repeats included, so 'B' counts requests and not ids.
        std::vector<Probe::ItemPtr> out;
        std::vector<int> ids;
        for (const auto& op : c.script) {
            switch (op.op) {
            case 'P':
                pool.Prewarm(op.n);
                EXPECT_TRUE(pool.HasBeenPrewarmed());
                break;
            case 'R':
                out.push_back(pool.Request());
                ids.push_back(out.back()->id);
                break;
            case 'B':
                // Script positions start at 1. at() throws for a position that no request has
                // filled yet, so a mistyped script fails instead of reading past the end.
                pool.Return(out.at(op.n - 1));
                break;
            case 'D':
                pool.OnDisable();
                EXPECT_FALSE(pool.HasBeenPrewarmed());
                break;
            }
        }
        EXPECT_EQ(ids, c.handedOut);
        EXPECT_EQ(static_cast<int>(pool.Available.size()), c.available);
        EXPECT_EQ(factory->made, c.made);
    }
}

TEST(PoolObjectTest, RequestAndReturnMany) {
    ItemPool pool;
    pool.SetFactory(std::make_shared<Probe::ItemFactory>());
    // The pool is empty, so all three members come from the factory and the batch holds ids 1, 2,
    // 3.
    auto batch = pool.Request(3);
    ASSERT_EQ(batch.size(), 3u);
    pool.Return(batch); // 1, 2, 3 pushed in order: 3 comes out first
    EXPECT_EQ(pool.Request()->id, 3);
    EXPECT_EQ(pool.Request()->id, 2);
    // Member 1 is still in the pool here. Asking for none gives an empty batch, while a negative
    // count is an error.
    EXPECT_TRUE(pool.Request(0).empty());
    EXPECT_THROW(pool.Request(-1), Runtime::ArgumentOutOfRangeException);
}

// The factory is needed just when a member has to be made. Request and Prewarm fail on the empty
// pool, but once item 7 has been put in by hand, Request serves it without a factory. The pool
// also accepts a member it did not make.
TEST(PoolObjectTest, AnEmptyPoolWithoutFactoryFailsWithNullReference) {
    ItemPool pool;
    EXPECT_THROW(pool.Request(), Runtime::NullReferenceException);
    EXPECT_THROW(pool.Prewarm(1), Runtime::NullReferenceException);
    pool.Return(std::make_shared<Probe::Item>(Probe::Item{7}));
    EXPECT_EQ(pool.Request()->id, 7);
}

class ComponentPoolTest : public EngineTest {};

TEST_F(ComponentPoolTest, NoPoolRootUntilNeededAndNothingToDestroy) {
    Probe::BulletPool pool;
    EXPECT_FALSE(pool.HasRoot());
    // Disabling a pool that has no root must not create one just to destroy it. The lookup by name
    // after the step would find such a stray object.
    pool.OnDisable();
    Step();
    EXPECT_FALSE(Engine::GameObject::Find("BulletPool"));
}

TEST_F(ComponentPoolTest, IdleMembersWaitDisabledUnderThePoolRoot) {
    Probe::BulletPool pool;
    pool.Prewarm(2);
    auto root = Engine::GameObject::Find("BulletPool");
    ASSERT_TRUE(root) << "the pool root is named after the pool's class";
    EXPECT_EQ(root->Transform()->ChildCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(root->Transform()->GetChild(i)->GameObject()->ActiveSelf());
    }

    auto bullet = pool.Request();
    EXPECT_TRUE(bullet->GameObject()->ActiveSelf());
    EXPECT_TRUE(bullet->Transform()->Parent() == root->Transform())
        << "handed-out members stay under the root";
    // Prewarming made Bullet1 and then Bullet2, and the newest comes out first.
    EXPECT_EQ(bullet->Name(), "Bullet2");

    // Detaches the member by hand, so the parent check below passes only if Return puts it back
    // under the root.
    bullet->Transform()->SetParent(nullptr);
    pool.Return(bullet);
    EXPECT_FALSE(bullet->GameObject()->ActiveSelf());
    EXPECT_TRUE(bullet->Transform()->Parent() == root->Transform());
}

TEST_F(ComponentPoolTest, SetParentMovesThePoolRoot) {
    auto holder = Engine::GameObject::Create("Holder");
    Probe::BulletPool pool;
    pool.SetParent(holder->Transform());
    // Setting the parent is enough to bring the root into being, before a member is requested.
    ASSERT_TRUE(pool.HasRoot());
    EXPECT_TRUE(pool.PoolRoot()->Parent() == holder->Transform());
    auto bullet = pool.Request();
    EXPECT_TRUE(bullet->Transform()->Parent() == pool.PoolRoot());
}

TEST_F(ComponentPoolTest, OnDisableDestroysTheRootWithEveryMemberUnderIt) {
    Probe::BulletPool pool;
    auto handedOut = pool.Request();
    auto idle = pool.Request();
    pool.Return(idle);
    // The reference has to be taken now, because after OnDisable and the next request PoolRoot()
    // gives a different root.
    auto oldRoot = pool.PoolRoot();

    pool.OnDisable();
    EXPECT_TRUE(pool.Available.empty());
    // A member made before the destroy takes effect goes under a new root, not the doomed one.
    auto fresh = pool.Request();
    Step();
    EXPECT_FALSE(oldRoot);
    // A member in use is lost as well, since handed-out members stay under the root. Whoever holds
    // one across OnDisable ends up with a dead reference.
    EXPECT_FALSE(handedOut);
    EXPECT_FALSE(idle);
    EXPECT_TRUE(fresh);
    EXPECT_TRUE(fresh->Transform()->Parent() == pool.PoolRoot());
}

class GameobjectPoolTest : public EngineTest {
protected:
    void SetUp() override {
        templateObject = Engine::GameObject::Create("Cube");
        holder = Engine::GameObject::Create("Holder");
        // The factory takes the holder's transform as parent for its copies, so both objects have
        // to exist before it is built.
        factory = std::make_shared<GameobjectFactory>(templateObject, holder->Transform());
    }
    Engine::Ref<Engine::GameObject> templateObject;
    Engine::Ref<Engine::GameObject> holder;
    std::shared_ptr<GameobjectFactory> factory;
};

TEST_F(GameobjectPoolTest, TheFactoryCopiesTheTemplateUnderItsParent) {
    GameobjectPool pool(factory);
    auto member = pool.Request();
    EXPECT_EQ(member->Name(), "Cube(Clone)");
    EXPECT_TRUE(member->Transform()->Parent() == holder->Transform());
}

TEST_F(GameobjectPoolTest, OnlyAGameobjectFactoryIsAccepted) {
    GameobjectPool pool;
    EXPECT_EQ(pool.Factory(), nullptr);
    pool.SetFactory(factory);
    EXPECT_EQ(pool.Factory(), factory);

    class OtherFactory : public IFactory<Engine::Ref<Engine::GameObject>> {
    public:
        Engine::Ref<Engine::GameObject> Create() override { return Engine::GameObject::Create("Other"); }
    };
    // A factory of the wrong kind does not leave the earlier one in place: Factory() becomes null,
    // and a request on the empty pool then fails.
    pool.SetFactory(std::make_shared<OtherFactory>());
    EXPECT_EQ(pool.Factory(), nullptr);
    EXPECT_THROW(pool.Request(), Runtime::NullReferenceException);
}

TEST_F(GameobjectPoolTest, ReturnResetsMembersWhenAsked) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "IsRest" : "no reset");
        GameobjectPool pool(factory);
        pool.IsRest = reset;
        auto member = pool.Request();
        member->SetName("Moved");
        member->Transform()->SetPosition(Engine::Vector3(1, 2, 3));
        member->Transform()->SetRotation(Engine::Quaternion::Euler(Engine::Vector3(0, 90, 0)));
        pool.Return(member);
        EXPECT_EQ(pool.Available.size(), 1u);
        // The reset is also what disables the member. With IsRest off, a returned member stays
        // active and keeps its name, position and rotation.
        EXPECT_EQ(member->ActiveSelf(), !reset);
        EXPECT_EQ(member->Name(), reset ? "GameObject" : "Moved");
        EXPECT_EQ(member->Transform()->Position() == Engine::Vector3::zero, reset);
        EXPECT_EQ(member->Transform()->Rotation() == Engine::Quaternion::identity, reset);
    }
}

// Of three members, a and b go back and c stays out. Destroying b leaves a alone in the pool, and
// destroying c does not change Available, so the next request must give a.
TEST_F(GameobjectPoolTest, DestroyTakesTheMemberOutOfThePool) {
    GameobjectPool pool(factory);
    auto a = pool.Request();
    auto b = pool.Request();
    auto c = pool.Request();
    pool.Return(a);
    pool.Return(b);

    pool.Destroy(b); // was in the pool: taken out
    pool.Destroy(c); // handed out: not put back
    EXPECT_EQ(Harness().CountLog(Engine::LogType::Log), 2);
    EXPECT_TRUE(HasLog("Destroy a cube.", Engine::LogType::Log));
    EXPECT_EQ(pool.Available.size(), 1u);
    EXPECT_TRUE(pool.Request() == a);
    Step();
    EXPECT_FALSE(b);
    EXPECT_FALSE(c);
    // The pool is empty again because a was handed out above, so this member has to be a new one
    // and not a leftover reference to b or c.
    auto fresh = pool.Request();
    EXPECT_TRUE(fresh);
    EXPECT_FALSE(fresh == a);
}

} // namespace
