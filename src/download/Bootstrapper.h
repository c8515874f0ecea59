#pragma once
// The download module's start-up action, registered under "DL" by the launch procedure: installs
// the traffic statistics, the file download and queue managers, and registers the checksum
// verifiers.

#include "foundation/scheduler/Bootstrapper.h"

namespace Orbina::DownLoad {

class Bootstrapper : public App::Util::IBootstrapper {
public:
    void Execute() override;
};

} // namespace Orbina::DownLoad
