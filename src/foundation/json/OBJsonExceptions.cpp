/*
 * Both constructors pair a fixed message with the caught cause, which the base exception keeps as
 * its inner one.
 */
#include "foundation/json/OBJsonExceptions.h"

namespace Orbina {

OBJsonDeserializeException::OBJsonDeserializeException(std::exception_ptr inner)
    : Runtime::Exception("无法反序列化当前json字符串", std::move(inner)) {}

OBJsonSerializeException::OBJsonSerializeException(std::exception_ptr inner)
    : Runtime::Exception("无法将当前对象序列化成json", std::move(inner)) {}

} // namespace Orbina
