/*
 * Checks that a completion source settles its task once: after a first outcome the Set forms
 * throw, the Try forms return false, and the task keeps its state. Two templates build named lists
 * of callables, and the checker runs each first outcome against each second one, for both the int
 * and the valueless source. The last test covers copies that share one task, waiting on a canceled
 * task and a null exception.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/TaskCompletionSource.h"

using namespace Runtime;

namespace {

template <class Source>
std::vector<std::pair<std::string, std::function<bool(Source&)>>> TryForms() {
    std::vector<std::pair<std::string, std::function<bool(Source&)>>> forms = {
        {"TrySetException",
         [](Source& s) {
             return s.TrySetException(std::make_exception_ptr(IOException("late")));
         }},
        {"TrySetCanceled",
         [](Source& s) {
             return s.TrySetCanceled();
         }},
    };
    // The valueless source takes no argument here, so the call is chosen at compile time; the
    // branch not taken is never instantiated for that source type.
    if constexpr (std::is_same_v<Source, TaskCompletionSource<>>) {
        forms.emplace_back("TrySetResult", [](Source& s) { return s.TrySetResult(); });
    } else {
        forms.emplace_back("TrySetResult", [](Source& s) { return s.TrySetResult(99); });
    }
    return forms;
}

template <class Source>
std::vector<std::pair<std::string, std::function<void(Source&)>>> SetForms() {
    std::vector<std::pair<std::string, std::function<void(Source&)>>> forms = {
        {"SetException",
         [](Source& s) {
             s.SetException(std::make_exception_ptr(IOException("late")));
         }},
        {"SetCanceled",
         [](Source& s) {
             s.SetCanceled();
         }},
    };
    if constexpr (std::is_same_v<Source, TaskCompletionSource<>>) {
        forms.emplace_back("SetResult", [](Source& s) { s.SetResult(); });
    } else {
        forms.emplace_back("SetResult", [](Source& s) { s.SetResult(99); });
    }
    return forms;
}

template <class Source>
void CheckSecondCompletionIsRefused() {
    for (const auto& [firstName, first] : SetForms<Source>()) {
        for (const auto& [secondName, second] : SetForms<Source>()) {
            SCOPED_TRACE(firstName + " then " + secondName);
            // Each pair needs a fresh source, as the first completion uses it up. Three Set forms
            // against three make nine pairs per source type.
            Source source;
            first(source);
            // Read before the second call, so the checks below can tell whether the refused call
            // changed anything. After SetResult both flags are false.
            const bool faulted = source.Task().IsFaulted(), canceled = source.Task().IsCanceled();
            EXPECT_THROW(second(source), InvalidOperationException);
            EXPECT_EQ(source.Task().IsFaulted(), faulted) << "the first outcome stands";
            EXPECT_EQ(source.Task().IsCanceled(), canceled);
            (void)source.Task().Exception();
        }
        for (const auto& [secondName, second] : TryForms<Source>()) {
            SCOPED_TRACE(firstName + " then " + secondName);
            Source source;
            first(source);
            EXPECT_FALSE(second(source));
            (void)source.Task().Exception();
        }
    }
}

TEST(TaskCompletionSource, ASecondCompletionIsRefused) {
    CheckSecondCompletionIsRefused<TaskCompletionSource<int>>();
    CheckSecondCompletionIsRefused<TaskCompletionSource<>>();
}

TEST(TaskCompletionSource, CompletesItsTaskOnceAndCopiesShareIt) {
    TaskCompletionSource<std::string> source;
    // The copy refers to the same task, so completing it through copy must show in source.
    auto copy = source;
    EXPECT_FALSE(source.Task().IsCompleted());
    EXPECT_TRUE(copy.TrySetResult("done"));
    EXPECT_EQ(source.Task().Result(), "done");
    EXPECT_TRUE(source.Task() == copy.Task());

    TaskCompletionSource<> canceled;
    canceled.SetCanceled();
    EXPECT_THROW(canceled.Task().Wait(), TaskCanceledException);
    EXPECT_THROW(TaskCompletionSource<>().SetException(nullptr), ArgumentNullException);
}

} // namespace
