/*
 * Adapts a loader object to a callable; the path passes through by reference, so names written
 * back by Load reach the caller.
 */
#include "framework/lua/loaders/LoaderBase.h"

#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework::Lunexs::Loaders {

Lua::CustomLoader LoaderBase::ToCustomLoader(std::shared_ptr<LoaderBase> loader) {
    if (!loader)
        throw Runtime::ArgumentNullException("loader");
    return [loader = std::move(loader)](std::string& path) {
        return loader->Load(path);
    };
}

} // namespace Orbina::Framework::Lunexs::Loaders
