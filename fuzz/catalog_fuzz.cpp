// A content catalog ("catalog_ab.json") as the addressable store reads it, and its locator.
#include "FuzzSupport.h"
#include "platform/engine/addressables/ContentCatalogData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::Expected([&] {
        auto catalog = Engine::AddressableAssets::ContentCatalogData::FromJson(FuzzSupport::Text(data, size));
        FuzzSupport::Expected([&] { (void)catalog->ToJson(); });
        (void)catalog->CreateLocator();
    });
    return 0;
}
