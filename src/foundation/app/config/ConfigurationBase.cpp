/*
 * Turns stored boxed values into typed ones for concrete configurations, which supply the raw
 * values and the key list through their own GetProperty and GetKeys. A typed read fetches the raw
 * value, takes the default when it is null, and otherwise goes through ConvertTo, which walks the
 * converter list from the front. Array reads split the value first and pass the pieces to
 * ConvertElement, so one bad piece does not spoil the list. Each object keeps just its converter
 * list; the default converter and the logger are shared.
 */
#include "foundation/app/config/ConfigurationBase.h"

#include "foundation/app/config/SubsetConfiguration.h"
#include "foundation/logging/LogManager.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"

namespace Orbina::Modules::Configurations {
ORBINA_TYPE(ConfigurationBase, "Orbina.Modules.Configurations.ConfigurationBase", "orbina_foundation_app") {}

using Runtime::Boxed;
using Runtime::Text;
using Runtime::TypeInfo;

namespace {
constexpr std::string_view kCannotConvert = "This value \"{0}\" cannot be converted to the type \"{1}\"";
constexpr std::string_view kCannotConvertWarn = "This value \"{0}\" cannot be converted to type \"{1}\"";
} // namespace

const std::shared_ptr<DefaultTypeConverter>& ConfigurationBase::defaultTypeConverter() {
    static const std::shared_ptr<DefaultTypeConverter> converter = std::make_shared<DefaultTypeConverter>();
    return converter;
}

const std::shared_ptr<Log::ILog>& ConfigurationBase::log() {
    static const std::shared_ptr<Log::ILog> logger = Log::LogManager::GetLogger<ConfigurationBase>();
    return logger;
}

ConfigurationBase::ConfigurationBase(const std::vector<std::shared_ptr<ITypeConverter>>& given) {
    converters.push_back(defaultTypeConverter());
    // Each insert goes to the front, so given {A, B} the list becomes B, A, default.
    for (const auto& converter : given)
        converters.insert(converters.begin(), converter);
}

void ConfigurationBase::AddTypeConverter(std::shared_ptr<ITypeConverter> converter) {
    converters.insert(converters.begin(), std::move(converter));
}

Boxed ConfigurationBase::ConvertTo(const TypeInfo& type, const Boxed& value) const {
    // The first converter that supports the type decides the result: if its Convert throws, later
    // converters are not tried.
    for (const auto& converter : converters) {
        if (!converter || !converter->Support(type))
            continue;
        try {
            return converter->Convert(type, value);
        } catch (const Runtime::FormatException&) {
            if (log()->IsWarnEnabled())
                log()->WarnFormat(kCannotConvertWarn, value, type.Name());
            throw;
        } catch (...) {
            // Overflows and bad casts end up here, and so does a NotSupportedException thrown
            // inside Convert. After this wrapping, NotSupportedException leaves this method only
            // when no converter in the list supports the type, which ConvertElement relies on.
            const std::exception_ptr inner = std::current_exception();
            if (log()->IsWarnEnabled())
                log()->WarnFormat(kCannotConvertWarn, value, type.Name());
            throw Runtime::FormatException(Runtime::Format(kCannotConvert, value, type.Name()), inner);
        }
    }
    throw Runtime::NotSupportedException(Runtime::Format(kCannotConvert, value, type.Name()));
}

std::shared_ptr<IConfiguration> ConfigurationBase::Subset(const std::string& prefix) {
    if (prefix.empty())
        throw Runtime::ArgumentException("the prefix is null or empty", "prefix");
    // shared_from_this needs this object to be owned by a shared_ptr already; otherwise it throws
    // std::bad_weak_ptr.
    return std::make_shared<SubsetConfiguration>(prefix, shared_from_this());
}

bool ConfigurationBase::IsEmpty() const {
    return GetKeys().empty();
}

std::vector<std::string> ConfigurationBase::GetKeys(const std::string& prefix) const {
    // The delimiter is part of the match: prefix "app" finds "app.name" but neither "app" nor
    // "apple".
    const std::string head = prefix + KEY_DELIMITER;
    std::vector<std::string> keys;
    for (auto& key : GetKeys()) {
        if (key.starts_with(head))
            keys.push_back(std::move(key));
    }
    return keys;
}

Boxed ConfigurationBase::GetProperty(const std::string& key, const TypeInfo& type,
                                     const Boxed& defaultValue) const {
    Boxed value = GetProperty(key);
    // A key stored with a null value is treated like an absent one.
    if (value.IsNull())
        return defaultValue;
    return ConvertTo(type, value);
}

Boxed ConfigurationBase::ConvertElement(const TypeInfo& elementType, const Boxed& value) const {
    try {
        return ConvertTo(elementType, value);
    } catch (const Runtime::NotSupportedException&) {
        // An unsupported element type would fail for each element alike, so it ends the whole read
        // instead of filling the array with defaults.
        throw;
    } catch (...) {
        return App::detail::DefaultOf(elementType);
    }
}

// With int elements, "1,x,3" gives 1, 0, 3. Pieces are not trimmed here, so "a, b" read as strings
// keeps the space before b. An empty text gives nullopt, which makes the caller use its default,
// while an empty sequence gives an empty array.
std::optional<BoxedArray> ConfigurationBase::ConvertItems(const Boxed& raw,
                                                          const TypeInfo& elementType) const {
    if (raw.IsString()) {
        if (raw.StringView().empty())
            return std::nullopt;
        BoxedArray out;
        for (const auto& piece : Text::Split(raw.StringView(), U','))
            out.push_back(ConvertElement(elementType, Boxed(piece)));
        return out;
    }
    // Dictionaries are kept out and reach the FormatException below.
    if (raw.IsSequence() && !raw.IsDictionary()) {
        BoxedArray out;
        if (const Runtime::ContainerOps* ops = raw.Type().Container()) {
            ops->forEach(raw.ObjectAddress(), [&](const Boxed& item, const Boxed&) {
                out.push_back(ConvertElement(elementType, item));
            });
        }
        return out;
    }
    throw Runtime::FormatException(Runtime::Format(
        "This value \"{0}\" cannot be converted to an \"{1}\" array.", raw, elementType.Name()));
}

std::optional<BoxedArray> ConfigurationBase::GetArray(const std::string& key, const TypeInfo& elementType,
                                                      const std::optional<BoxedArray>& defaultValue) const {
    const Boxed raw = GetProperty(key);
    if (raw.IsNull())
        return defaultValue;
    std::optional<BoxedArray> items = ConvertItems(raw, elementType);
    return items ? items : defaultValue;
}

std::optional<BoxedArray> ConfigurationBase::CocosItems(const Boxed& raw, const TypeInfo& elementType) const {
    if (!raw.IsString())
        return ConvertItems(raw, elementType);
    const std::string_view text = raw.StringView();
    if (text.empty())
        return std::nullopt;
    const size_t length = Text::Utf16Length(text);
    if (length < 2)
        throw Runtime::ArgumentOutOfRangeException("length",
                                                   "The value is too short to hold a bracketed list.");
    // Brackets are dropped by position. The text ["a", "b"] has 10 units, so 8 are kept from index
    // 1 and split into two pieces. The split comes before the quotes are removed, so a comma
    // inside quotes also separates items.
    const std::string inner = Text::Trim(Text::Substring(text, 1, length - 2));
    BoxedArray out;
    for (const auto& piece : Text::Split(inner, U',')) {
        const std::string item = Text::Trim(piece);
        const size_t itemLength = Text::Utf16Length(item);
        // Too short to hold two quotes, and itemLength - 2 would wrap around because size_t is
        // unsigned.
        if (itemLength < 2) {
            out.push_back(App::detail::DefaultOf(elementType));
            continue;
        }
        out.push_back(ConvertElement(elementType, Boxed(Text::Substring(item, 1, itemLength - 2))));
    }
    return out;
}

std::string ConfigurationBase::ToString() const {
    std::string out = ClassName() + "{ \n";
    for (const auto& key : GetKeys()) {
        out += Runtime::Format("  {0} = {1}", key, GetProperty(key));
        out += '\n';
    }
    out += '}';
    return out;
}

} // namespace Orbina::Modules::Configurations
