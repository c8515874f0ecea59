/*
 * Chains a loader callable and a decryptor. The path goes to the inner loader by reference, so a
 * name it writes back reaches the caller; Load uses both members without checking for null.
 */
#include "framework/lua/loaders/DecodableLoader.h"

#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework::Lunexs::Loaders {

DecodableLoader::DecodableLoader(Lua::CustomLoader loader_, std::shared_ptr<IDecryptor> decryptor_)
    : loader(std::move(loader_)), decryptor(std::move(decryptor_)) {
    if (!loader)
        throw Runtime::ArgumentNullException("loader");
    if (!decryptor)
        throw Runtime::ArgumentNullException("decryptor");
}

std::optional<Bytes> DecodableLoader::Load(std::string& path) {
    auto bytes = loader(path);
    if (!bytes)
        return std::nullopt;
    return decryptor->Decrypt(*bytes);
}

} // namespace Orbina::Framework::Lunexs::Loaders
