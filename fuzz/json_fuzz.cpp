// The system's lenient JSON reader, both forms (wrapped and plain values), and the writer over what
// it read: every text either reads or throws the reader's own exception, and what reads writes back.
#include "FuzzSupport.h"
#include "foundation/json/OBJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = FuzzSupport::Text(data, size);
    FuzzSupport::Expected([&] {
        Runtime::Boxed plain = Orbina::OBJson::DeserializeWithoutWrapper(text);
        FuzzSupport::Expected([&] { (void)Orbina::OBJson::Serialize(plain); });
    });
    FuzzSupport::Expected([&] {
        auto wrapped = Orbina::OBJson::Deserialize(text);
        if (wrapped)
            FuzzSupport::Expected([&] { (void)Orbina::OBJson::Serialize(*wrapped); });
    });
    (void)Orbina::OBJson::DeserializeSafeMode(text);
    (void)Orbina::OBJson::DeserializeWithoutWrapperSafeMode(text);
    return 0;
}
