#include "HostBridgeTestSupport.h"

#include "foundation/json/OBJson.h"

namespace HostBridgeTests {

std::string HostBridgeTest::Envelope(int status, const std::string& data) {
    Runtime::BoxedDictionary map;
    map.Set("status", Runtime::Boxed(status));
    map.Set("message", Runtime::Boxed(""));
    map.Set("data", Runtime::Boxed(data));
    return Orbina::OBJson::Serialize(Runtime::Boxed::NewDictionary(std::move(map)));
}

} // namespace HostBridgeTests
