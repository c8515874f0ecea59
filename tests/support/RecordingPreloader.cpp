/*
 * Appends one line to calls before handing back an already completed task, so the log follows call
 * order without waiting on anything.
 */
#include "support/RecordingPreloader.h"

namespace Orbina::Testing {

Runtime::Task<> RecordingPreloader::Preload(std::shared_ptr<Orbina::SubAppSys::SubApp> app) {
    calls.push_back("preload " + app->Id());
    return Runtime::Task<>::CompletedTask();
}

Runtime::Task<> RecordingPreloader::UnloadAll(std::shared_ptr<Orbina::SubAppSys::SubApp> app) {
    calls.push_back("unload " + app->Id());
    return Runtime::Task<>::CompletedTask();
}

} // namespace Orbina::Testing
