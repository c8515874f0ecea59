#pragma once
// Decrypts what an inner loader answers.

#include <memory>

#include "foundation/util/IDecryptor.h"
#include "framework/lua/loaders/LoaderBase.h"

namespace Orbina::Framework::Lunexs::Loaders {

class DecodableLoader : public LoaderBase {
public:
    using IDecryptor = Orbina::Framework::Base::Security::Cryptography::IDecryptor;

    // A null loader or decryptor is an ArgumentNullException.
    DecodableLoader(Lua::CustomLoader loader, std::shared_ptr<IDecryptor> decryptor);

    // Nothing stays nothing; bytes are decrypted (data that does not decrypt answers nothing).
    std::optional<Bytes> Load(std::string& path) override;

    Lua::CustomLoader loader;
    std::shared_ptr<IDecryptor> decryptor;
};

} // namespace Orbina::Framework::Lunexs::Loaders
