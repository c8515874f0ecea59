#pragma once
// One way of turning values of some types into preference texts and back.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Prefs {

class ITypeEncoder {
public:
    virtual ~ITypeEncoder() = default;
    // Encoders are asked highest priority first.
    virtual std::int32_t Priority() const = 0;
    virtual void SetPriority(std::int32_t value) = 0;
    virtual bool IsSupport(const Runtime::TypeInfo& type) const = 0;
    virtual std::string Encode(const Runtime::Boxed& value) const = 0;
    virtual Runtime::Boxed Decode(const Runtime::TypeInfo& type, std::string_view input) const = 0;
};

// Primitive values (priority 1000): bool, char, the integers, the floats, decimal, date-time and
// string, in their invariant text form ("True"/"False"; floats and doubles in their shortest
// round-trip form).
class PrimitiveTypeEncoder : public ITypeEncoder {
public:
    std::int32_t Priority() const override { return priority; }
    void SetPriority(std::int32_t value) override { priority = value; }
    bool IsSupport(const Runtime::TypeInfo& type) const override;
    std::string Encode(const Runtime::Boxed& value) const override;
    Runtime::Boxed Decode(const Runtime::TypeInfo& type, std::string_view input) const override;

private:
    std::int32_t priority = 1000;
};

// Version numbers (priority 999): the numbers joined with dots; an empty text decodes as null.
class VersionTypeEncoder : public ITypeEncoder {
public:
    std::int32_t Priority() const override { return priority; }
    void SetPriority(std::int32_t value) override { priority = value; }
    bool IsSupport(const Runtime::TypeInfo& type) const override;
    std::string Encode(const Runtime::Boxed& value) const override;
    Runtime::Boxed Decode(const Runtime::TypeInfo& type, std::string_view input) const override;

private:
    std::int32_t priority = 999;
};

// Registered records as JSON of their serialisable members (priority -1000): every type that is no
// list, array or dictionary and no bool, char, integer or float. Failures become
// NotSupportedException with an empty message and the cause inside.
class JsonTypeEncoder : public ITypeEncoder {
public:
    std::int32_t Priority() const override { return priority; }
    void SetPriority(std::int32_t value) override { priority = value; }
    bool IsSupport(const Runtime::TypeInfo& type) const override;
    std::string Encode(const Runtime::Boxed& value) const override;
    Runtime::Boxed Decode(const Runtime::TypeInfo& type, std::string_view input) const override;

private:
    std::int32_t priority = -1000;
};

} // namespace Orbina::Prefs
