/*
 * Gives the program one access point for loggers, backed by a single registered factory or a
 * default one. Each fetch asks Factory for the current choice and forwards to it, so a logger
 * obtained before a registration stays with the factory that made it.
 */
#include "foundation/logging/LogManager.h"

#include <mutex>

#include "platform/runtime/Exceptions.h"

namespace Orbina::Log {

namespace {

struct Registered {
    std::mutex lock;
    std::shared_ptr<ILogFactory> factory;
};

Registered& State() {
    static Registered state;
    return state;
}

} // namespace

const std::shared_ptr<DefaultLogFactory>& LogManager::Default() {
    static const std::shared_ptr<DefaultLogFactory> _defaultFactory = std::make_shared<DefaultLogFactory>();
    return _defaultFactory;
}

std::shared_ptr<ILogFactory> LogManager::Factory() {
    Registered& state = State();
    {
        std::lock_guard guard(state.lock);
        // Returns a copy of the pointer, so the factory's own GetLogger runs after this lock is
        // released.
        if (state.factory)
            return state.factory;
    }
    return Default();
}

std::shared_ptr<ILog> LogManager::GetLogger(const Runtime::TypeInfo& type) {
    return Factory()->GetLogger(type);
}

std::shared_ptr<ILog> LogManager::GetLogger(std::string_view name) {
    return Factory()->GetLogger(name);
}

void LogManager::Registry(std::shared_ptr<ILogFactory> factory) {
    Registered& state = State();
    std::lock_guard guard(state.lock);
    // Null counts as a different factory once one is registered, so it cannot be used to
    // unregister.
    if (state.factory && state.factory != factory)
        throw Runtime::Exception("Don't register log factory many times");
    state.factory = std::move(factory);
}

} // namespace Orbina::Log
