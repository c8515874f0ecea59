#pragma once
// The UI-automation SDK's manager component. Waking it starts the SDK's command server: a TCP
// listener on AutomationSettings' address and port (loopback by default) that takes one command
// per line, a JSON object {"group": text, "button": text, "arg": text} (a missing member reads as
// ""). Commands are queued by the server's thread and raised through OnCommandReceived in the
// component's Update, on the main thread, in the order they arrived. A line that is not such an
// object, or a line longer than kMaxLineBytes (which also ends that connection), is dropped with
// a warning in the engine log.
//
// The server's thread is owned by the component: destroying the component (or its object) stops
// the listener, closes every connection and joins the thread. The component cannot be copied.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/runtime/Event.h"

namespace Automation {

struct AutomationSettings {
    AutomationSettings() = delete;
    // The address the server binds to: a numeric IPv4 address. Loopback unless a developer widens it.
    static inline std::string Address = "127.0.0.1";
    // The port; 0 lets the system choose a free one (BoundPort tells which).
    static inline std::uint16_t Port = 5001;
};

class AutomationManager : public Engine::Behaviour {
public:
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;
    static constexpr int kMaxConnections = 8;

    AutomationManager();
    ~AutomationManager() override;

    // (group, button, arg) of each command; raised on the main thread.
    Runtime::Event<const std::string&, const std::string&, const std::string&> OnCommandReceived;

    // Whether the server listens, and on which port (0 when it does not).
    bool IsListening() const;
    std::uint16_t BoundPort() const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Server;
    std::unique_ptr<Server> server_;
};

} // namespace Automation
