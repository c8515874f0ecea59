// The platform's strict JSON reader (catalogs, host settings, relayed answers), both into its own
// values and into boxed values, and the writers over what it read.
#include "FuzzSupport.h"
#include "platform/runtime/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = FuzzSupport::Text(data, size);
    FuzzSupport::Expected([&] {
        Runtime::Json::Value value = Runtime::Json::Parse(text);
        (void)Runtime::Json::Write(value);
        (void)Runtime::Json::Write(value, 2);
    });
    FuzzSupport::Expected([&] { (void)Runtime::Json::WriteBoxed(Runtime::Json::ParseBoxed(text)); });
    return 0;
}
