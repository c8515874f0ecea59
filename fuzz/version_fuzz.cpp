// A module's "app.version.json" as its loader reads it.
#include "FuzzSupport.h"
#include "foundation/json/OBJson.h"
#include "subapps/core/SubAppVersionInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // This parse stands outside Expected, so an exception leaving it would reach the fuzzer.
    auto json = Orbina::OBJson::DeserializeSafeMode(FuzzSupport::Text(data, size));
    FuzzSupport::Expected([&] {
        auto info = Orbina::SubAppSys::SubAppVersionInfo::FromJson(json);
        // Once FromJson returns, an empty revision counts as a failure, and abort reports it.
        if (info.Revision().empty())
            std::abort();
    });
    return 0;
}
