#pragma once
// A sub-app resource preloader that loads nothing and records each call in order, as
// "preload <id>" and "unload <id>", for tests of when the registry preloads and releases.

#include <memory>
#include <string>
#include <vector>

#include "subapps/core/ISubAppLoader.h"

namespace Orbina::Testing {

class RecordingPreloader : public Orbina::SubAppSys::ISubAppResPreloader {
public:
    Runtime::Task<> Preload(std::shared_ptr<Orbina::SubAppSys::SubApp> app) override;
    Runtime::Task<> UnloadAll(std::shared_ptr<Orbina::SubAppSys::SubApp> app) override;

    std::vector<std::string> calls;
};

} // namespace Orbina::Testing
