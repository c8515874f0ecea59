#pragma once
// A running download of one sub-app, as the downloaders report it.

#include <exception>
#include <functional>
#include <string>

#include "platform/runtime/Delegate.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::SubAppSys {

class ISubAppDownloadDetail {
public:
    using ProgressCallback = std::function<void(float)>;
    using CompleteCallback = std::function<void(bool success)>;
    using CompleteHandler = Runtime::Delegate<void()>;

    virtual ~ISubAppDownloadDetail() = default;

    virtual std::string SubAppId() const = 0;
    // 0 to 1.
    virtual float Progress() const = 0;
    // The failure that ended the run, or null.
    virtual std::exception_ptr Exception() const = 0;
    virtual void Stop() = 0;
    virtual void SetCallbacks(ProgressCallback onProgress, CompleteCallback onComplete) = 0;
    // The Complete event: raised once when the run ends.
    virtual void AddComplete(CompleteHandler handler) = 0;
    virtual void RemoveComplete(const CompleteHandler& handler) = 0;
    virtual bool IsDone() const = 0;
    // The disposable side: stops the run and forgets the callbacks.
    virtual void Dispose() = 0;
};

ORBINA_TYPE(ISubAppDownloadDetail, "Orbina.SubAppSys.ISubAppDownloadDetail", "orbina_subapps_core") {
    ORBINA_GETTER(SubAppId);
    ORBINA_GETTER(Progress);
    ORBINA_GETTER(IsDone);
    ORBINA_METHOD(Stop);
    ORBINA_METHOD(Dispose);
}

} // namespace Orbina::SubAppSys
