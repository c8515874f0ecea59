#pragma once
// Options of a JSON read or write, set by the caller before use. A null options pointer means all
// defaults. One options object is shared by reference between the caller and every wrapper a read
// makes.

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/TypeRegistry.h"

namespace Orbina {

class OBJsonOptions {
public:
    enum class DateTimeFormat {
        Unix = 0,             // whole seconds since 1970-01-01 00:00:00
        UnixMilliseconds = 1, // milliseconds since then (always whole seconds when written)
        RFC1123 = 2,          // "Tue, 02 Jan 2024 03:04:05 GMT"
        Sortable = 3,         // "2024-01-02T03:04:05"
        Universal = 4,        // "2024-01-02 03:04:05Z"
    };

    DateTimeFormat datetimeFormat = DateTimeFormat::Unix;
    // When neither null nor empty, dates are read and written with this pattern instead.
    std::optional<std::string> customDatetimeFromatString;
    // Writer only: characters outside printable ASCII are written as they are.
    bool disableUnicodeString = false;
    // Writer only: names of record fields to leave out (properties are not affected).
    std::optional<std::vector<std::string>> ignoredNames;
};

ORBINA_TYPE(OBJsonOptions::DateTimeFormat, "Orbina.OBJsonOptions+DateTimeFormat", "orbina_foundation") {
    ORBINA_ENUM_VALUE(Unix);
    ORBINA_ENUM_VALUE(UnixMilliseconds);
    ORBINA_ENUM_VALUE(RFC1123);
    ORBINA_ENUM_VALUE(Sortable);
    ORBINA_ENUM_VALUE(Universal);
}

ORBINA_TYPE(OBJsonOptions, "Orbina.OBJsonOptions", "orbina_foundation") {
    ORBINA_FIELD(datetimeFormat);
    ORBINA_FIELD(customDatetimeFromatString);
    ORBINA_FIELD(disableUnicodeString);
    ORBINA_FIELD(ignoredNames);
}

} // namespace Orbina
