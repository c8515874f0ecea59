// A stored preferences file as the binary preferences load it, plain (first byte even) or through
// the default encryptor (first byte odd), and typed reads of what loaded.
#include "FuzzSupport.h"
#include "foundation/app/preferences/BinaryFilePreferences.h"
#include "foundation/app/preferences/DefaultEncryptor.h"
#include "foundation/app/preferences/DefaultSerializer.h"

using namespace Orbina::Prefs;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    bool encrypted = data[0] & 1;
    FuzzSupport::WriteScratch("prefs.dat", data + 1, size - 1);
    std::shared_ptr<IEncryptor> encryptor;
    if (encrypted)
        encryptor = std::make_shared<DefaultEncryptor>();
    FuzzSupport::Expected([&] {
        BinaryFilePreferences prefs("prefs", std::make_shared<DefaultSerializer>(), encryptor,
                                    FuzzSupport::ScratchFolder());
        for (const char* key : {"n", "s", "b", "f", "a", "OB_STRING_HAS_AD", "IS_IGNORE_NATIVE_AD"}) {
            FuzzSupport::Expected([&] { (void)prefs.GetString(key); });
            FuzzSupport::Expected([&] { (void)prefs.GetObject<int>(key); });
            FuzzSupport::Expected([&] { (void)prefs.GetObject<bool>(key); });
            FuzzSupport::Expected([&] { (void)prefs.GetObject<double>(key); });
            FuzzSupport::Expected([&] { (void)prefs.GetArray<std::string>(key); });
        }
    });
    return 0;
}
