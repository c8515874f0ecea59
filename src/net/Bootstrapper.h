#pragma once
// The request module's start-up action, registered under "Request" by the launch procedure:
// installs the plain HTTP manager and the server request manager (no open-protocol manager).

#include "foundation/scheduler/Bootstrapper.h"

namespace Orbina::Net {

class Bootstrapper : public App::Util::IBootstrapper {
public:
    void Execute() override;
};

} // namespace Orbina::Net
