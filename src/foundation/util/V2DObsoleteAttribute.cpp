/*
 * Constructors that fill the mark once. The shorter ones leave the error flag false and the date
 * at its default; the longest parses its date while initialising, so a bad date yields no object.
 */
#include "foundation/util/V2DObsoleteAttribute.h"

namespace Orbina::Framework::Attributes {

V2DObsoleteAttribute::V2DObsoleteAttribute(std::string message) : _message(std::move(message)) {}

V2DObsoleteAttribute::V2DObsoleteAttribute(std::string message, bool error)
    : _message(std::move(message)), _error(error) {}

V2DObsoleteAttribute::V2DObsoleteAttribute(std::string message, bool error, std::string_view obsoleteTime,
                                           std::string_view pattern)
    : _message(std::move(message)), _error(error),
      _obsoleteTime(Runtime::DateTime::ParseExact(obsoleteTime, pattern)) {}

} // namespace Orbina::Framework::Attributes
