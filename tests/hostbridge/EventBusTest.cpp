/*
 * Fixes the behaviour of the event bus: the order of handlers, their removal, clearing, exceptions
 * and changes made during a dispatch. Handlers live in a Local and a Global group, and a dispatch
 * runs the Local chain to its end before it reads the Global one. The bus is static, so the
 * fixture empties both groups around a test and collects what the handlers saw in one list.
 * Handlers are told apart by identity, which is why a test keeps the Handler object it means to
 * remove.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "hostbridge/events/CustomEventListener.h"

namespace HostBridgeTests {
namespace {

using Orbina::Modules::EventListener::CustomEventListener;
using Handler = CustomEventListener::EventHandler;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class EventBusTest : public ::testing::Test {
protected:
    // The bus is the process's, and its handlers record into this test's own list.
    void SetUp() override { CustomEventListener::Clear(true); }
    // The recorded handlers hold a pointer to this fixture, so they must leave the bus before it
    // is destroyed.
    void TearDown() override { CustomEventListener::Clear(true); }
    // Each call makes a new handler, even for the same tag. A missing argument is recorded as
    // "<null>" to tell it from an empty string.
    Handler Recorder(std::string tag) {
        return Handler([this, tag](const std::optional<std::string>& arg) {
            got.push_back(tag + ":" + arg.value_or("<null>"));
        });
    }
    std::vector<std::string> got;
};

TEST_F(EventBusTest, LocalHandlersRunBeforeGlobalOnesEachInTheOrderAdded) {
    // Added in mixed order on purpose: only the grouping, not the time of adding, can put l1 and
    // l2 before g1.
    CustomEventListener::AddEventListener("e", Recorder("g1"), true);
    CustomEventListener::AddEventListener("e", Recorder("l1"));
    CustomEventListener::AddEventListener("e", Recorder("g2"), true);
    CustomEventListener::AddEventListener("e", Recorder("l2"));
    CustomEventListener::AddEventListener("other", Recorder("x"));
    CustomEventListener::DispatchEvent("e", "arg");
    EXPECT_THAT(got, ElementsAre("l1:arg", "l2:arg", "g1:arg", "g2:arg"));
    got.clear();
    CustomEventListener::DispatchEvent("e");
    EXPECT_THAT(got, ElementsAre("l1:<null>", "l2:<null>", "g1:<null>", "g2:<null>"));
    got.clear();
    // An event without handlers is no error and calls nothing.
    CustomEventListener::DispatchEvent("nobody", "x");
    EXPECT_THAT(got, IsEmpty());
}

// Adding does not filter duplicates, but one removal takes out all copies of the handler: h, o, h
// becomes o.
TEST_F(EventBusTest, AHandlerAddedTwiceRunsTwiceAndGoesWithOneRemoval) {
    Handler h = Recorder("h");
    Handler other = Recorder("o");
    CustomEventListener::AddEventListener("e", h);
    CustomEventListener::AddEventListener("e", other);
    CustomEventListener::AddEventListener("e", h);
    CustomEventListener::DispatchEvent("e", "1");
    EXPECT_THAT(got, ElementsAre("h:1", "o:1", "h:1"));
    got.clear();
    CustomEventListener::RemoveEventListener("e", h);
    CustomEventListener::DispatchEvent("e", "2");
    EXPECT_THAT(got, ElementsAre("o:2"));
    // Removing the last handler also removes the event's entry from its group, so no empty chain
    // stays behind.
    CustomEventListener::RemoveEventListener("e", other);
    EXPECT_FALSE(CustomEventListener::HasEventListener("e"));
    EXPECT_FALSE(CustomEventListener::dictGroup().at("Local").contains("e"));
}

TEST_F(EventBusTest, RemovalTouchesOnlyItsGroupAndIgnoresWhatIsMissing) {
    Handler h = Recorder("h");
    CustomEventListener::RemoveEventListener("e", h);       // no group yet
    CustomEventListener::RemoveEventListener("e", h, true); // no group yet
    CustomEventListener::AddEventListener("e", h);
    CustomEventListener::AddEventListener("e", h, true);
    // A newly made handler equals none of those on the bus, so h stays.
    CustomEventListener::RemoveEventListener("e", Recorder("stranger"));
    CustomEventListener::RemoveEventListener("missing", h);
    // Takes h out of Global only. The single "h:x" below comes from the Local copy.
    CustomEventListener::RemoveEventListener("e", h, true);
    EXPECT_TRUE(CustomEventListener::HasEventListener("e"));
    CustomEventListener::DispatchEvent("e", "x");
    EXPECT_THAT(got, ElementsAre("h:x"));
    // Without a handler the whole entry goes.
    CustomEventListener::AddEventListener("e", Recorder("k"));
    // Drops both h and k from Local. Global is already empty for "e", so no listener is left.
    CustomEventListener::RemoveEventListener("e");
    EXPECT_FALSE(CustomEventListener::HasEventListener("e"));
}

TEST_F(EventBusTest, ClearEmptiesLocalAndWithTrueBothGroups) {
    CustomEventListener::AddEventListener("e", Recorder("l"));
    CustomEventListener::AddEventListener("e", Recorder("g"), true);
    CustomEventListener::Clear();
    CustomEventListener::DispatchEvent("e", "1");
    EXPECT_THAT(got, ElementsAre("g:1"));
    // True although Local is empty: the query looks in both groups.
    EXPECT_TRUE(CustomEventListener::HasEventListener("e"));
    CustomEventListener::Clear(true);
    EXPECT_FALSE(CustomEventListener::HasEventListener("e"));
    // A full clear removes the groups themselves, not just their events.
    EXPECT_TRUE(CustomEventListener::dictGroup().empty());
    // The groups come back on the next add.
    CustomEventListener::AddEventListener("e", Recorder("again"), true);
    CustomEventListener::DispatchEvent("e", "2");
    // The list was not emptied in between, so the result of the first dispatch is still in front.
    EXPECT_THAT(got, ElementsAre("g:1", "again:2"));
}

// The exception passes through DispatchEvent to its caller. l3 behind it and the whole Global
// chain are skipped, while l1 has already run.
TEST_F(EventBusTest, AThrowingHandlerEndsTheDispatchAndReachesTheDispatcher) {
    CustomEventListener::AddEventListener("e", Recorder("l1"));
    CustomEventListener::AddEventListener(
        "e", Handler([](const std::optional<std::string>&) { throw std::runtime_error("handler broke"); }));
    CustomEventListener::AddEventListener("e", Recorder("l3"));
    CustomEventListener::AddEventListener("e", Recorder("g"), true);
    EXPECT_THROW(CustomEventListener::DispatchEvent("e", "x"), std::runtime_error);
    EXPECT_THAT(got, ElementsAre("l1:x"));
    EXPECT_TRUE(CustomEventListener::HasEventListener("e")); // the bus keeps its entries
}

TEST_F(EventBusTest, HandlersChangingTheBusDuringADispatchDoNotChangeTheChainsBeingRun) {
    Handler late = Recorder("late");
    // Declared before it is assigned, so that the lambda can capture it by reference and remove
    // itself by the same identity.
    Handler self;
    self = Handler([&](const std::optional<std::string>& arg) {
        got.push_back("self:" + arg.value_or(""));
        CustomEventListener::RemoveEventListener("e", self);
        CustomEventListener::AddEventListener("e", late);       // joins the Local chain next time
        CustomEventListener::AddEventListener("e", late, true); // the Global chain is read later
    });
    CustomEventListener::AddEventListener("e", self);
    CustomEventListener::AddEventListener("e", Recorder("after"));
    CustomEventListener::DispatchEvent("e", "1");
    // The Local chain was fixed as self, after when the dispatch began, so removing self does not
    // skip "after", and the Local "late" has to wait. The one "late:1" is the Global copy, added
    // before that chain was read.
    EXPECT_THAT(got, ElementsAre("self:1", "after:1", "late:1"));
    got.clear();
    CustomEventListener::DispatchEvent("e", "2");
    // Now Local holds after, late and Global holds late, hence two "late" entries and no self.
    EXPECT_THAT(got, ElementsAre("after:2", "late:2", "late:2"));
}

} // namespace
} // namespace HostBridgeTests
