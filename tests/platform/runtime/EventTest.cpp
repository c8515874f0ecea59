/*
 * Checks that handlers run in the order added, that removal takes out the last equal one, and that
 * changes made during a raise count from the next raise on. Removal rests on Delegate equality:
 * copies of one Delegate match, as do two bindings of the same object and member. The last two
 * tests cover use from several threads and re-entry from a handler's destructor.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/runtime/Event.h"

using Runtime::Delegate;
using Runtime::Event;

TEST(Event, RaisesInOrderAndRemovesLastEqualHandler) {
    Event<int> ev;
    std::vector<std::string> calls;
    Delegate<void(int)> a = [&](int v) {
        calls.push_back("a" + std::to_string(v));
    };
    Delegate<void(int)> b = [&](int v) {
        calls.push_back("b" + std::to_string(v));
    };
    ev += a;
    ev += b;
    ev += a;
    ev.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "a1"}));
    calls.clear();
    ev -= a; // the last added copy goes
    ev.Raise(2);
    // Removing the last copy turns a, b, a into a, b; taking the first one instead would give b2,
    // a2.
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b2"}));
    EXPECT_FALSE(ev.Remove(Delegate<void(int)>([](int) {}))) << "an unrelated handler is not found";
}

struct Counter {
    int n = 0;
    void Hit(int v) { n += v; }
};

TEST(Event, MemberBindingsCompareEqual) {
    Event<int> ev;
    Counter c;
    ev += Delegate<void(int)>::Bind(&c, &Counter::Hit);
    ev.Raise(3);
    ev -= Delegate<void(int)>::Bind(&c, &Counter::Hit);
    ev.Raise(3);
    // The second raise finds no handler; a missed removal would leave 6 here.
    EXPECT_EQ(c.n, 3);
    EXPECT_TRUE(ev.Empty());
}

TEST(Event, AddAndRemoveDuringRaiseAffectOnlyLaterRaises) {
    Event<> ev;
    int late = 0, first = 0;
    Delegate<void()> lateHandler = [&] {
        ++late;
    };
    // Declared before it is assigned, because the lambda captures self by reference to remove its
    // own delegate.
    Delegate<void()> self;
    self = [&] {
        ++first;
        ev += lateHandler;
        ev -= self;
    };
    ev += self;
    ev.Raise();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(late, 0) << "a handler added during a raise does not run in it";
    ev.Raise();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(late, 1);
}

TEST(Event, FirstThrowingHandlerEndsTheRaise) {
    Event<> ev;
    int after = 0;
    ev += [] {
        throw std::runtime_error("boom");
    };
    ev += [&] {
        ++after;
    };
    EXPECT_THROW(ev.Raise(), std::runtime_error);
    EXPECT_EQ(after, 0);
}

TEST(Event, ConcurrentAddRemoveKeepsEveryHandler) {
    Event<> ev;
    std::atomic<int> hits{0};
    constexpr int kThreads = 8, kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                Delegate<void()> tmp = [] {
                };
                ev += [&] {
                    hits.fetch_add(1);
                };
                ev += tmp;
                ev.Raise();
                ev -= tmp;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Each pass adds one handler that stays and one that is removed again, a net gain of one: 8 *
    // 200 = 1600.
    EXPECT_EQ(ev.Count(), static_cast<std::size_t>(kThreads * kPerThread));
    // The raises inside the threads bumped hits by an amount that depends on their interleaving,
    // so it restarts from zero for an exact count.
    hits = 0;
    ev.Raise();
    EXPECT_EQ(hits.load(), kThreads * kPerThread);
}

// The handlers' destructors run outside the event's locks: one whose last copy goes with a clear
// may use the event again.
TEST(Event, AHandlerLetGoByAClearMayUseTheEvent) {
    Event<> ev;
    int raised = 0;
    struct OnDestroy {
        std::function<void()> run;
        ~OnDestroy() { run(); }
    };
    auto guard = std::make_shared<OnDestroy>();
    guard->run = [&] {
        ev += [&] {
            ++raised;
        };
    };
    // The capture makes the handler a second owner of guard. After the reset below, the event
    // holds the last copy, so Clear triggers the destructor, which adds a new handler.
    ev += Delegate<void()>([guard] {});
    guard.reset();
    ev.Clear();
    ev.Raise();
    EXPECT_EQ(raised, 1);
}
