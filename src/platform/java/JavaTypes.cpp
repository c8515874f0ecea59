#include "platform/java/JavaTypes.h"

namespace Java {

std::string_view Descriptor(JavaType type) {
    switch (type) {
    case JavaType::Void:
        return "V";
    case JavaType::Int:
        return "I";
    case JavaType::Boolean:
        return "Z";
    case JavaType::Float:
        return "F";
    case JavaType::Double:
        return "D";
    case JavaType::String:
        return "Ljava/lang/String;";
    case JavaType::Object:
        return "Ljava/lang/Object;";
    }
    return "V";
}

std::string MethodDescriptor(std::span<const JavaType> params, JavaType result) {
    std::string out = "(";
    for (JavaType p : params)
        out += Descriptor(p);
    out += ")";
    out += Descriptor(result);
    return out;
}

JavaType ArgumentType(const Runtime::Boxed& value) {
    switch (value.Kind()) {
    case Runtime::BoxedKind::Int32:
        return JavaType::Int;
    case Runtime::BoxedKind::Bool:
        return JavaType::Boolean;
    case Runtime::BoxedKind::Single:
        return JavaType::Float;
    case Runtime::BoxedKind::Double:
        return JavaType::Double;
    case Runtime::BoxedKind::String:
    case Runtime::BoxedKind::Null:
        return JavaType::String;
    case Runtime::BoxedKind::Object:
        if (value.Type().FullName() == "Java.JavaObject")
            return JavaType::Object;
        break;
    default:
        break;
    }
    throw Runtime::ArgumentException("A value of type '" + value.Type().FullName() +
                                     "' cannot be passed to Java: pass an int, bool, float, double, "
                                     "string or Java object.");
}

bool Matches(const Runtime::Boxed& value, JavaType type) {
    if (value.IsNull())
        return type == JavaType::String || type == JavaType::Object;
    return ArgumentType(value) == type;
}

std::string CallDescriptor(std::span<const Runtime::Boxed> args, JavaType result) {
    std::vector<JavaType> types;
    types.reserve(args.size());
    for (const Runtime::Boxed& a : args)
        types.push_back(ArgumentType(a));
    return MethodDescriptor(types, result);
}

std::string NoSuchMethodText(std::string_view owner, bool isStatic, std::string_view name,
                             std::string_view descriptor) {
    return "java.lang.NoSuchMethodError: no " + std::string(isStatic ? "static " : "") + "method \"" +
           std::string(name) + std::string(descriptor) + "\" in class " + std::string(owner);
}

std::string NoSuchFieldText(std::string_view owner, bool isStatic, std::string_view name, JavaType type) {
    return "java.lang.NoSuchFieldError: no " + std::string(isStatic ? "static " : "") + "field \"" +
           std::string(name) + "\" of type " + std::string(Descriptor(type)) + " in class " +
           std::string(owner);
}

} // namespace Java
