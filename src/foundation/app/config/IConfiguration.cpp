/*
 * Reads the format text with GetString, returns nullopt when there is none, and otherwise wraps
 * each boxed argument as a FormatArg and fills the format with them.
 */
#include "foundation/app/config/IConfiguration.h"

#include "platform/runtime/Format.h"

namespace Orbina::Modules::Configurations {

std::optional<std::string> IConfiguration::GetFormattedString(const std::string& key,
                                                              std::span<const Runtime::Boxed> args) const {
    std::optional<std::string> format = GetString(key);
    if (!format)
        return std::nullopt;
    std::vector<Runtime::FormatArg> list;
    list.reserve(args.size());
    for (const auto& arg : args)
        list.emplace_back(arg);
    return Runtime::FormatArray(*format, list);
}

} // namespace Orbina::Modules::Configurations
