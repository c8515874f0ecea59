/*
 * Registers the download and request start-up actions by name; the launcher calls it once the
 * launch procedure has been built.
 */
#include "framework/launcher/BootstrapStarter.h"

#include <memory>

#include "download/Bootstrapper.h"
#include "foundation/scheduler/Bootstrapper.h"
#include "net/Bootstrapper.h"

namespace Orbina::App {

void BootstrapStarter::Execute() {
    Util::Bootstrapper::AddBootstrapper("DL", std::make_shared<DownLoad::Bootstrapper>());
    Util::Bootstrapper::AddBootstrapper("Request", std::make_shared<Net::Bootstrapper>());
}

} // namespace Orbina::App
