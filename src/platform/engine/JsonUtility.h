#pragma once
// Records from JSON text: the public instance fields of a registered record are filled from the
// members of a JSON object with the same names (exact, case-sensitive). Booleans, numbers and
// strings are stored with the registry's conversion to the field's type; a member that is absent,
// null, an array or an object leaves its field at its default. The text is read strictly
// (Runtime::Json): anything that is not one JSON value is a FormatException, and a value that is
// not an object an ArgumentException.

#include <string_view>

#include "platform/runtime/TypeRegistry.h"

namespace Engine {

class JsonUtility {
public:
    JsonUtility() = delete;

    template <class T>
    static T FromJson(std::string_view json) {
        T record{};
        FromJsonOverwrite(json, &record, Runtime::TypeOf<T>());
        return record;
    }

    // Fills the fields of the instance of `type` at `record`.
    static void FromJsonOverwrite(std::string_view json, void* record, const Runtime::TypeInfo& type);
};

} // namespace Engine
