#pragma once
// Network-type tests over the host's network type, and a URL joiner. Main thread only.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Orbina::App {

class AppUtil {
public:
    AppUtil() = delete;

    // The mobile network types.
    static inline const std::vector<std::string> netfalgStrings{"2G", "3G", "4G", "5G"};

    static std::string BuildTargetName() { return "android"; }
    // Always NotSupportedException "不支持当前平台！".
    [[noreturn]] static std::string StandaloneTargetName();

    // baseUrl without one trailing "/", then "/" and each part without one leading and one
    // trailing "/". ArgumentNullException ("baseUrl") for an empty base.
    static std::string UrlCombine(std::string_view baseUrl, std::span<const std::string> parts = {});

    // Info::NetState when it is not empty, otherwise the host's answer (asked on every call).
    static std::string GetNetworkType();
    // True unless the type is "无网络"; an empty type counts as connected.
    static bool IsNetEnabled();
    static bool IsWifiEnabled();
    static bool IsMobileNet();
    // When Info::NetState is not empty, asks the host again and stores its answer there.
    static void FreshNetworkType();
};

} // namespace Orbina::App
