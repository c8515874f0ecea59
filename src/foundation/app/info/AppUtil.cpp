/*
 * Connectivity tests compare one network-type text, taken from the stored state or else from the
 * host, with fixed names. A separate helper joins URL parts with single slashes.
 */
#include "foundation/app/info/AppUtil.h"

#include <algorithm>

#include "foundation/app/AppHooks.h"
#include "foundation/app/info/Info.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::App {

std::string AppUtil::StandaloneTargetName() {
    throw Runtime::NotSupportedException("不支持当前平台！");
}

std::string AppUtil::UrlCombine(std::string_view baseUrl, std::span<const std::string> parts) {
    if (baseUrl.empty())
        throw Runtime::ArgumentNullException("baseUrl");
    std::string url(baseUrl);
    if (url.back() == '/')
        url.pop_back();
    // "base/" with parts "/a/" and "b" gives "base/a/b". An empty part, or "/" alone, still adds
    // its slash.
    for (std::string_view part : parts) {
        if (part.starts_with('/'))
            part.remove_prefix(1);
        if (part.ends_with('/'))
            part.remove_suffix(1);
        url += '/';
        url += part;
    }
    return url;
}

std::string AppUtil::GetNetworkType() {
    if (!Info::NetState.empty())
        return Info::NetState;
    return AppHooks::NetworkType();
}

bool AppUtil::IsNetEnabled() {
    return GetNetworkType() != "无网络";
}

bool AppUtil::IsWifiEnabled() {
    return GetNetworkType() == "WIFI";
}

bool AppUtil::IsMobileNet() {
    const std::string type = GetNetworkType();
    // The match is exact, so an empty or unlisted type is not mobile.
    return std::find(netfalgStrings.begin(), netfalgStrings.end(), type) != netfalgStrings.end();
}

void AppUtil::FreshNetworkType() {
    // With nothing stored, GetNetworkType already asks the host each time, so there is no stale
    // answer to renew.
    if (Info::NetState.empty())
        return;
    Info::NetState = AppHooks::NetworkType();
}

} // namespace Orbina::App
