/*
 * Turns a runtime object into a flat list of name, type and text entries for a debugger to show.
 * The object's registered type decides whether its elements or its readable public properties are
 * walked, and each value found goes through Entry. Nested objects are not expanded: they appear as
 * one line of text.
 */
#include "framework/utilities/LuaDebugTool.h"

#include <exception>

namespace Orbina::Framework {

namespace {

bool IsValueKind(const Runtime::TypeInfo& type) {
    return type.Kind() == Runtime::TypeKind::Primitive || type.Kind() == Runtime::TypeKind::String;
}

LuaValueInfo Entry(std::string name, const Runtime::Boxed& value, const Runtime::TypeInfo& declared) {
    LuaValueInfo info;
    info.name = std::move(name);
    // A null carries no runtime type, so the declared one is shown; otherwise the actual type
    // wins, which may be more derived than the declared one.
    const Runtime::TypeInfo& type = value.IsNull() ? declared : value.Type();
    info.valueType = type.Name();
    info.isValue = IsValueKind(type);
    if (value.IsNull()) {
        info.valueStr = "Null";
    } else {
        // A failing text conversion costs only this entry its text: the full type name stands in
        // and the listing goes on.
        try {
            info.valueStr = value.ToString();
        } catch (const std::exception&) {
            info.valueStr = type.FullName();
        }
    }
    return info;
}

} // namespace

std::vector<LuaValueInfo> LuaDebugTool::getUserDataInfo(const Runtime::Boxed& obj) {
    std::vector<LuaValueInfo> out;
    if (obj.IsNull())
        return out;
    const Runtime::TypeInfo& type = obj.Type();
    if ((type.Kind() == Runtime::TypeKind::Array || type.Kind() == Runtime::TypeKind::List) &&
        type.Container()) {
        // A container without a known element type falls back to Boxed as the declared type of its
        // null elements.
        const Runtime::TypeInfo& element =
            type.ElementType() ? *type.ElementType() : Runtime::TypeOf<Runtime::Boxed>();
        int index = 0;
        type.Container()->forEach(obj.ObjectAddress(), [&](const Runtime::Boxed& e, const Runtime::Boxed&) {
            out.push_back(Entry("[" + std::to_string(index++) + "]", e, element));
        });
        return out;
    }
    for (const Runtime::FieldInfo* p : type.Properties()) {
        if (!p->IsPublic() || !p->CanRead())
            continue;
        Runtime::Boxed value;
        try {
            value = p->GetValue(obj);
        } catch (const std::exception&) {
            value = Runtime::Boxed();
        }
        out.push_back(Entry(p->Name(), value, p->FieldType()));
    }
    return out;
}

bool LuaDebugTool::checkIsValue(std::type_index type) {
    // A type that was never registered gives false, the same answer as a registered type that is
    // neither primitive nor string.
    const Runtime::TypeInfo* info = Runtime::TypeRegistry::Find(type);
    return info && IsValueKind(*info);
}

} // namespace Orbina::Framework
