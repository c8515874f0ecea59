#pragma once
// The failure of a request to the maker's server: its status and text, and the exception a
// response carries for it.

#include <cstdint>
#include <string>

#include "platform/runtime/Exceptions.h"

namespace Orbina::Net::Default {

struct OBServerRequestFailInfo {
    std::int32_t status = 0;
    std::string info;
};

// The message is the failure's info.
class OBServerRequestException : public Runtime::Exception {
public:
    explicit OBServerRequestException(const OBServerRequestFailInfo& failInfo)
        : Runtime::Exception(failInfo.info), _failInfo(failInfo) {}
    const OBServerRequestFailInfo& FailInfo() const { return _failInfo; }
    const char* TypeName() const override { return "Orbina.Net.Default.OBServerRequestException"; }

private:
    OBServerRequestFailInfo _failInfo;
};

} // namespace Orbina::Net::Default
