#pragma once
// Start-up contracts a manager may implement.

namespace Orbina::Framework::Base {

namespace Singleton {
class IManager {
public:
    virtual ~IManager() = default;
    virtual void Init() = 0;
};
} // namespace Singleton

class IStartup {
public:
    virtual ~IStartup() = default;
    virtual void Startup() = 0;
};

class IAsyncStartup {
public:
    virtual ~IAsyncStartup() = default;
    virtual void AsyncStartup() = 0;
};

} // namespace Orbina::Framework::Base
