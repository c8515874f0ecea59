#pragma once
// Registers the start-up actions of the download and request modules; each runs on the first use
// of its facade.

namespace Orbina::App {

class BootstrapStarter {
public:
    BootstrapStarter() = delete;
    static void Execute();
};

} // namespace Orbina::App
