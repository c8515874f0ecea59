/*
 * Checks how a download's tokens combine a stop asked for by the caller with a request time-out:
 * which of the two has fired, how the state passes from parent to child, and what Dispose and the
 * static CancelAll do to it. The cases build tokens directly, with no transfer running. Time-outs
 * elapse in real time, so they are awaited by polling, not by stepping frames.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "download/DL.h"
#include "download/Default/DownloadTokens.h"
#include "support/EngineHarness.h"

namespace Orbina::DownLoad::Default {
namespace {

using Orbina::Testing::EngineTest;

class DownloadTokensTest : public EngineTest {};

// Polls every 5 ms for at most 500 rounds, so a condition that stays false gives up after roughly
// 2.5 s. `done` is called once more for the result, so it must be repeatable.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

TEST_F(DownloadTokensTest, TimeOutComesFromTheFacadeAndIsArmedOnlyOnRequest) {
    DL::defaultRequestTimeout() = 10.0f;
    DownloadTokens tokens;
    // The facade holds seconds and the tokens milliseconds: 10.0f reads back as 10000.
    EXPECT_EQ(tokens.RequestTimeout(), 10000);
    EXPECT_FALSE(tokens.IsCancellationRequested());

    DownloadTokens quick(40);
    DownloadTokens armed(40);
    // -1 gives no new length: the 40 ms from the constructor applies, as the 10 s default could
    // not elapse within WaitFor's limit.
    armed.ResetRequestTimeout(-1);
    // Once a twin armed at the same time has fired, an armed `quick` would have fired too.
    EXPECT_TRUE(WaitFor([&] { return armed.IsCancellationRequested(); }));
    EXPECT_FALSE(quick.IsCancellationRequested()); // not armed
    quick.ResetRequestTimeout(-1);
    EXPECT_TRUE(WaitFor([&] { return quick.TimeoutToken().IsCancellationRequested(); }));
    // A time-out leaves the operator token clear, which is how IsActivelyCancelled tells it from a
    // stop.
    EXPECT_FALSE(quick.OperatorToken().IsCancellationRequested());
    // Once fired it stays fired.
    quick.ResetRequestTimeout(100000);
    EXPECT_TRUE(quick.IsCancellationRequested());
    try {
        quick.ThrowIfCancellationRequested();
        FAIL();
    } catch (const Runtime::OperationCanceledByTokenException& e) {
        EXPECT_FALSE(quick.IsActivelyCancelled(e.Token()));
    }
}

TEST_F(DownloadTokensTest, CancelIsAStopAndDisposedTokensRaiseWithoutToken) {
    DownloadTokens tokens(1000);
    tokens.Cancel();
    try {
        tokens.ThrowIfCancellationRequested();
        FAIL();
    } catch (const Runtime::OperationCanceledByTokenException& e) {
        EXPECT_TRUE(tokens.IsActivelyCancelled(e.Token()));
    }
    DownloadTokens disposed(1000);
    disposed.Dispose();
    // A second Dispose, and Cancel or a reset after it, must be harmless: an exception from these
    // lines would fail the case.
    disposed.Dispose();
    disposed.Cancel();
    disposed.ResetRequestTimeout(1);
    // Handlers are tried in order, so the one for the token-carrying type comes first; behind the
    // general one it would not be reached.
    try {
        disposed.ThrowIfCancellationRequested();
        FAIL();
    } catch (const Runtime::OperationCanceledByTokenException&) {
        FAIL() << "a disposed run's error carries no token";
    } catch (const Runtime::OperationCanceledException& e) {
        EXPECT_FALSE(disposed.IsActivelyCancelled(Runtime::CancellationTokenOf(std::current_exception())));
        (void)e;
    }
}

TEST_F(DownloadTokensTest, ChildrenFollowTheirParentOnly) {
    auto parent = std::make_shared<DownloadTokens>(1234);
    auto child = parent->GetChild();
    auto sibling = parent->GetChild();
    ASSERT_NE(child, parent);
    EXPECT_EQ(child->RequestTimeout(), 1234);
    child->Cancel();
    EXPECT_FALSE(parent->IsCancellationRequested());
    EXPECT_FALSE(sibling->IsCancellationRequested());
    parent->Cancel();
    EXPECT_TRUE(sibling->OperatorToken().IsCancellationRequested());
    // A child's own time-out source is not the parent's.
    sibling->ResetRequestTimeout(100000);
    EXPECT_FALSE(parent->TimeoutToken().IsCancellationRequested());
    parent->Dispose();
    // A disposed parent hands out itself instead of a new child.
    EXPECT_EQ(parent->GetChild(), parent);
}

TEST_F(DownloadTokensTest, CancelAllStopsExistingRunsOnly) {
    auto before = std::make_shared<DownloadTokens>(1000);
    auto finished = std::make_shared<DownloadTokens>(1000);
    // Disposing before CancelAll takes this run out of its reach, so its operator token stays
    // clear.
    finished->Dispose();
    DownloadTokens::CancelAll();
    EXPECT_TRUE(before->OperatorToken().IsCancellationRequested());
    EXPECT_FALSE(finished->OperatorToken().IsCancellationRequested());
    EXPECT_TRUE(HasLog("all downloads are cancelled"));
    auto after = std::make_shared<DownloadTokens>(1000);
    EXPECT_FALSE(after->IsCancellationRequested());
}

} // namespace
} // namespace Orbina::DownLoad::Default
