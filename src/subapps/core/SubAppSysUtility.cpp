#include "subapps/core/SubAppSysUtility.h"

#include "hostbridge/native/OpenProtocol.h"

namespace Orbina::SubAppSys {

std::int32_t SubAppSysUtility::GetAge4Umeng() {
    auto [ok, data] = Modules::Native::OpenProtocol::Invoke("util/getAge4Umeng");
    if (!ok || !data || data->Raw().IsNull()) {
        return -1;
    }
    return data->AsInt();
}

} // namespace Orbina::SubAppSys
