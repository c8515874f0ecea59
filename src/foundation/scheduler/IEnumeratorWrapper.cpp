/*
 * Steps coroutine frames by hand and describes a stack of them for error messages. Each routine
 * object solely owns its frame, so a move empties the source and destruction frees the frame. When
 * a step throws, the wrapper passes its stack to ObjectTrace and the resulting types to
 * ObjectTraceMessage.
 */
#include "foundation/scheduler/IEnumeratorWrapper.h"

#include <algorithm>

#include "foundation/singletons/TypeNames.h"

IEnumeratorRoutine& IEnumeratorRoutine::operator=(IEnumeratorRoutine&& other) noexcept {
    if (this != &other) {
        if (handle_) {
            handle_.destroy();
        }
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

IEnumeratorRoutine::~IEnumeratorRoutine() {
    if (handle_) {
        handle_.destroy();
    }
}

bool IEnumeratorRoutine::MoveNext() {
    if (!handle_ || handle_.done()) {
        return false;
    }
    handle_.resume();
    auto& promise = handle_.promise();
    // The promise stored what the body threw and the frame then stopped at its final suspend
    // point, so the error is thrown once and later calls return false.
    if (promise.exception) {
        std::rethrow_exception(std::exchange(promise.exception, nullptr));
    }
    return !handle_.done();
}

const IEnumeratorValue& IEnumeratorRoutine::Current() const {
    static const IEnumeratorValue none;
    return handle_ ? handle_.promise().current : none;
}

namespace IEnumeratorWrapperDetail {

std::vector<const std::type_info*>
ObjectTrace(const std::vector<std::shared_ptr<IEnumeratorRoutine>>& topFirst) {
    std::vector<const std::type_info*> types;
    for (const auto& routine : topFirst) {
        const std::type_info* creator = routine ? routine->Creator() : nullptr;
        if (creator == nullptr) {
            continue;
        }
        // Routines without a creator are already skipped, so top-first B, null, B, A collects B,
        // A, which reverses to A, B.
        if (types.empty() || *types.back() != *creator) {
            types.push_back(creator);
        }
    }
    std::reverse(types.begin(), types.end());
    return types;
}

std::string ObjectTraceMessage(const std::vector<const std::type_info*>& types) {
    std::string message = "Vireo Coroutine Object Trace: ";
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (i > 0) {
            message += " -> ";
        }
        message += Orbina::Framework::Base::Singleton::FullTypeName(*types[i]);
    }
    message += "\n";
    return message;
}

} // namespace IEnumeratorWrapperDetail
