#pragma once
// ConfigurationBase: the shared part of every configuration. It keeps the ordered list of type
// converters (the shared DefaultTypeConverter last; converters given later are asked first),
// converts stored values with the first converter that supports the asked type, reads arrays and
// bracketed lists of quoted items, and makes prefix views.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/app/config/DefaultTypeConverter.h"
#include "foundation/app/config/IConfiguration.h"
#include "foundation/app/config/ITypeConverter.h"
#include "foundation/logging/ILog.h"

namespace Orbina::Modules::Configurations {

class ConfigurationBase : public IConfiguration, public std::enable_shared_from_this<ConfigurationBase> {
public:
    static constexpr const char* KEY_DELIMITER = ".";
    static Runtime::Version DEFAULT_VERSION() { return Runtime::Version(1, 0, 0); }
    static Runtime::DateTime DEFAULT_DATETIME() { return Runtime::DateTime::MinValue(); }
    // The one default converter every configuration shares.
    static const std::shared_ptr<DefaultTypeConverter>& defaultTypeConverter();

    explicit ConfigurationBase(const std::vector<std::shared_ptr<ITypeConverter>>& converters = {});

    // Asks the converters in list order. NotSupportedException when none supports the type (no
    // log line); a FormatException of the converter goes on after a warning; any other error
    // becomes a FormatException naming the value and the type, with the error inside.
    virtual Runtime::Boxed ConvertTo(const Runtime::TypeInfo& type, const Runtime::Boxed& value) const;
    // Puts the converter at the front of the list.
    virtual void AddTypeConverter(std::shared_ptr<ITypeConverter> converter);

    std::shared_ptr<IConfiguration> Subset(const std::string& prefix) override;
    bool IsEmpty() const override;
    std::vector<std::string> GetKeys(const std::string& prefix) const override;
    using IConfiguration::GetKeys;
    using IConfiguration::GetProperty;
    Runtime::Boxed GetProperty(const std::string& key, const Runtime::TypeInfo& type,
                               const Runtime::Boxed& defaultValue) const override;
    using IConfiguration::GetArray;
    std::optional<BoxedArray> GetArray(const std::string& key, const Runtime::TypeInfo& elementType,
                                       const std::optional<BoxedArray>& defaultValue) const override;
    std::string ToString() const override;

    // A value written as "[\"a\", \"b\"]": outer brackets removed, split at ",", each piece
    // trimmed and stripped of its first and last character (the quotes), then converted to T.
    // Pieces that fail to convert (a piece shorter than two characters too) become T's empty
    // value; an unsupported T fails the call. "[]" gives one empty element.
    template <class T>
    std::vector<T> GetCocosArray(const std::string& key, const std::vector<T>& defaultValue = {}) const {
        const Runtime::Boxed raw = GetProperty(key);
        if (raw.IsNull())
            return defaultValue;
        if constexpr (!App::detail::IsOptional<T>::value) {
            if (const auto* same = raw.TryGet<std::vector<T>>())
                return *same;
        }
        std::optional<BoxedArray> items = CocosItems(raw, Runtime::TypeOf<T>());
        if (!items)
            return defaultValue;
        std::vector<T> out;
        out.reserve(items->size());
        for (const auto& item : *items)
            out.push_back(App::detail::ElementOrDefault<T>(item));
        return out;
    }

    // The class's short name, as ToString writes it.
    virtual std::string ClassName() const = 0;

protected:
    const std::vector<std::shared_ptr<ITypeConverter>>& Converters() const { return converters; }
    static const std::shared_ptr<Log::ILog>& log();

private:
    // The items of a list value converted to the element type; nothing when the default applies.
    std::optional<BoxedArray> ConvertItems(const Runtime::Boxed& raw,
                                           const Runtime::TypeInfo& elementType) const;
    std::optional<BoxedArray> CocosItems(const Runtime::Boxed& raw,
                                         const Runtime::TypeInfo& elementType) const;
    Runtime::Boxed ConvertElement(const Runtime::TypeInfo& elementType, const Runtime::Boxed& value) const;

    std::vector<std::shared_ptr<ITypeConverter>> converters;
};

} // namespace Orbina::Modules::Configurations
