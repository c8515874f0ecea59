#pragma once
// The JSON library's two failures and its ignore mark.

#include <exception>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina {

// Raised for any failure while reading; the cause is the inner exception.
class OBJsonDeserializeException : public Runtime::Exception {
public:
    explicit OBJsonDeserializeException(std::exception_ptr inner);
    const char* TypeName() const override { return "Orbina.OBJsonDeserializeException"; }
};

// Raised for any failure while writing; the cause is the inner exception.
class OBJsonSerializeException : public Runtime::Exception {
public:
    explicit OBJsonSerializeException(std::exception_ptr inner);
    const char* TypeName() const override { return "Orbina.OBJsonSerializeException"; }
};

// The ignore mark: register a field or property with this flag and the mapping and the writer
// leave it out.
inline constexpr Runtime::MemberFlags OBJsonIgnoreAttribute = Runtime::MemberFlags::JsonIgnore;

// Deepest nesting of arrays and objects the reader accepts and the writer writes; beyond it the
// reader raises OBJsonDeserializeException and the writer OBJsonSerializeException, instead of
// running out of stack on hostile input or on a value that contains itself.
inline constexpr int OBJsonMaxDepth = 512;

} // namespace Orbina
