// Mapping read JSON onto records: fields, properties, nested records, lists, dictionaries, enums,
// vectors and dates, from whatever the lenient reader makes of the input.
#include "FuzzSupport.h"
#include "foundation/MappingTestTypes.h"
#include "foundation/json/OBJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = FuzzSupport::Text(data, size);
    std::optional<Orbina::OBJsonObject> json = Orbina::OBJson::DeserializeSafeMode(text);
    if (!json)
        return 0;
    FuzzSupport::Expected([&] { (void)json->To(Runtime::TypeOf<MappingTestTypes::Outer>()); });
    FuzzSupport::Expected([&] { (void)json->To(Runtime::TypeOf<std::vector<MappingTestTypes::Inner>>()); });
    (void)json->To<MappingTestTypes::Outer>();
    return 0;
}
