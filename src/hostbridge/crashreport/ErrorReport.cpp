/*
 * Decides whether a log message is kept out of crash reports by searching it for listed fragments.
 * Readers take a snapshot of the shared list, which stays alive while they hold it, and a writer
 * publishes a longer copy.
 */
#include "hostbridge/crashreport/ErrorReport.h"

#include <algorithm>
#include <atomic>

namespace {

using List = std::vector<std::string>;

std::shared_ptr<const List>& Current() {
    static std::shared_ptr<const List> list = std::make_shared<const List>(List{
        "[CrashlensAgent] <Log>",
        "[EGL] Unable to acquire context: EGL_BAD_",
        "[EGL] Failed to create window surface: EGL_BAD_",
    });
    return list;
}

} // namespace

std::shared_ptr<const std::vector<std::string>> ErrorReport::errors() {
    return std::atomic_load(&Current());
}

// The search is case-sensitive, and an empty fragment is found in every message.
bool ErrorReport::IsFilter(const std::string& value) {
    const auto list = errors();
    return std::any_of(list->begin(), list->end(), [&](const std::string& fragment) {
        return value.find(fragment) != std::string::npos;
    });
}

void ErrorReport::SetErrorRegularFilter(const std::string& value) {
    const auto list = errors();
    if (std::find(list->begin(), list->end(), value) != list->end())
        return;
    auto next = std::make_shared<List>(*list);
    next->push_back(value);
    std::atomic_store(&Current(), std::shared_ptr<const List>(std::move(next)));
}
