// A host command's reply text: the envelope {"status", "message", "data"} mapped onto its record,
// and the data text parsed again as the payload.
#include "FuzzSupport.h"
#include "foundation/json/OBJson.h"
#include "hostbridge/native/OpenProtocol.h"

using Orbina::Modules::Native::OpenProtocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string reply(FuzzSupport::Text(data, size));
    // The sender takes any failure of the mapping as "no envelope"; the payload read must not fail.
    std::optional<OpenProtocol::OpenProtocolReturnData> envelope;
    try {
        std::optional<Orbina::OBJsonObject> parsed = Orbina::OBJson::Deserialize(reply);
        if (parsed && parsed->IsDictionary())
            envelope = Runtime::Unbox<OpenProtocol::OpenProtocolReturnData>(
                parsed->To(Runtime::TypeOf<OpenProtocol::OpenProtocolReturnData>()));
    } catch (const std::exception&) {
    }
    if (envelope)
        FuzzSupport::Expected([&] { (void)OpenProtocol::ReadData(envelope->Data()); });
    FuzzSupport::Expected([&] { (void)OpenProtocol::ReadData(reply); });
    return 0;
}
