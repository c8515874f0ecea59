/*
 * Fills a record's public, writable instance fields from the JSON members of the same names;
 * fields without a usable member keep their values.
 */
#include "platform/engine/JsonUtility.h"

#include <string>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Json.h"

namespace Engine {

void JsonUtility::FromJsonOverwrite(std::string_view json, void* record, const Runtime::TypeInfo& type) {
    const Runtime::Json::Value root = Runtime::Json::Parse(json);
    if (!root.IsObject()) {
        throw Runtime::ArgumentException("The JSON text of a record must be an object.");
    }
    for (const Runtime::FieldInfo* field : type.Fields()) {
        if (!field->IsPublic() || field->IsStatic() || !field->CanWrite()) {
            continue;
        }
        const Runtime::Json::Value* member = root.Find(field->Name());
        if (member == nullptr) {
            continue;
        }
        Runtime::Boxed value;
        if (member->IsBool()) {
            value = Runtime::Box(member->AsBool());
        } else if (member->IsNumber()) {
            value = Runtime::Box(member->AsNumber());
        } else if (member->IsString()) {
            value = Runtime::Box(member->AsString());
        } else {
            // Null, arrays and nested objects leave the field as it was.
            continue;
        }
        // A field may come from a base type whose part of the record lies at another address, so
        // the pointer is converted to the declaring type first.
        void* target = type.CastTo(record, field->DeclaringType());
        field->SetBoxed(target, value);
    }
}

} // namespace Engine
