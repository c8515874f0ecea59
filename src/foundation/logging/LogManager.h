#pragma once
// Where every class gets its logger. A class fetches its logger once and keeps it:
//
//     static const std::shared_ptr<Orbina::Log::ILog> log = Orbina::Log::LogManager::GetLogger<Foo>();
//
// Loggers come from the registered factory when one is registered, else from the default factory,
// which exists from the first use of the manager on (writing to the engine's log, level ALL).

#include <memory>
#include <string_view>

#include "foundation/logging/DefaultLogFactory.h"
#include "foundation/logging/ILog.h"

namespace Orbina::Log {

class LogManager {
public:
    LogManager() = delete;

    // The default factory; the launch procedure sets its level.
    static const std::shared_ptr<DefaultLogFactory>& Default();

    static std::shared_ptr<ILog> GetLogger(const Runtime::TypeInfo& type);
    static std::shared_ptr<ILog> GetLogger(std::string_view name);
    template <class T>
    static std::shared_ptr<ILog> GetLogger() {
        return GetLogger(Runtime::TypeOf<T>());
    }

    // Registers the factory later GetLogger calls ask. Registering the registered factory again is
    // allowed; a different one throws Runtime::Exception "Don't register log factory many
    // times" and the first stays.
    static void Registry(std::shared_ptr<ILogFactory> factory);

private:
    static std::shared_ptr<ILogFactory> Factory();
};

} // namespace Orbina::Log
