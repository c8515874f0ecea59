/*
 * Maps between boxed C++ values, the JavaType enumeration and JNI descriptor text. ArgumentType is
 * the central step: it derives a Java type from a boxed value, and both overload matching and the
 * descriptors in error messages build on it. One table ties array types to their elements and C++
 * carriers, so classification and element lookup cannot disagree. The functions keep no mutable
 * state of their own.
 */
#include "platform/java/JavaTypes.h"

#include "platform/java/JavaObject.h"
#include "platform/runtime/TypeRegistry.h"

namespace Java {

namespace {

// The array types with their elements and the registered type of the C++ array that carries them.
struct ArrayKind {
    JavaType array;
    JavaType element;
    // A function pointer rather than a reference, so that the table can be constexpr while the
    // registered type is fetched when it is needed.
    const Runtime::TypeInfo& (*carrier)();
};

template <class T>
const Runtime::TypeInfo& CarrierOf() {
    return Runtime::TypeOf<Runtime::Array<T>>();
}

// A new array type needs a row here and a case in Descriptor; without the row ArgumentType rejects
// its carrier and IsArray answers false.
constexpr ArrayKind kArrays[] = {
    {JavaType::BooleanArray, JavaType::Boolean, &CarrierOf<bool>},
    {JavaType::ByteArray, JavaType::Byte, &CarrierOf<std::int8_t>},
    {JavaType::CharArray, JavaType::Char, &CarrierOf<char16_t>},
    {JavaType::ShortArray, JavaType::Short, &CarrierOf<std::int16_t>},
    {JavaType::IntArray, JavaType::Int, &CarrierOf<std::int32_t>},
    {JavaType::LongArray, JavaType::Long, &CarrierOf<std::int64_t>},
    {JavaType::FloatArray, JavaType::Float, &CarrierOf<float>},
    {JavaType::DoubleArray, JavaType::Double, &CarrierOf<double>},
    {JavaType::StringArray, JavaType::String, &CarrierOf<std::string>},
    {JavaType::ObjectArray, JavaType::Object, &CarrierOf<JavaObject>},
};

} // namespace

bool IsArray(JavaType type) {
    // Works because Void is never an element type in the table, which leaves it free to mean "not
    // an array".
    return ElementType(type) != JavaType::Void;
}

// IntArray gives Int, while a plain Int has no row and gives Void.
JavaType ElementType(JavaType type) {
    for (const ArrayKind& k : kArrays)
        if (k.array == type)
            return k.element;
    return JavaType::Void;
}

bool IsReference(JavaType type) {
    return type == JavaType::String || type == JavaType::Object || IsArray(type);
}

std::string_view Descriptor(JavaType type) {
    // There is no default case, so a compiler that checks switches over enumerations can point out
    // a missing type.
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
        // Object handles carry no class in their type, so they are described as java.lang.Object
        // whatever their real class is.
        return "Ljava/lang/Object;";
    case JavaType::Byte:
        return "B";
    case JavaType::Char:
        return "C";
    case JavaType::Short:
        return "S";
    case JavaType::Long:
        return "J";
    case JavaType::BooleanArray:
        return "[Z";
    case JavaType::ByteArray:
        return "[B";
    case JavaType::CharArray:
        return "[C";
    case JavaType::ShortArray:
        return "[S";
    case JavaType::IntArray:
        return "[I";
    case JavaType::LongArray:
        return "[J";
    case JavaType::FloatArray:
        return "[F";
    case JavaType::DoubleArray:
        return "[D";
    case JavaType::StringArray:
        return "[Ljava/lang/String;";
    case JavaType::ObjectArray:
        return "[Ljava/lang/Object;";
    }
    // Reached only for a value outside the listed types.
    return "V";
}

// Parameters are joined without separators, as JNI writes them: Int and String with a Boolean
// result give "(ILjava/lang/String;)Z".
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
    case Runtime::BoxedKind::SByte:
        return JavaType::Byte;
    case Runtime::BoxedKind::Char:
        return JavaType::Char;
    case Runtime::BoxedKind::Int16:
        return JavaType::Short;
    case Runtime::BoxedKind::Int64:
        return JavaType::Long;
    case Runtime::BoxedKind::String:
    // A null has no type of its own and is counted as a String. Matches handles null before it
    // gets here, so this choice shows mainly in descriptors: null and 3 with a Void result read
    // "(Ljava/lang/String;I)V".
    case Runtime::BoxedKind::Null:
        return JavaType::String;
    case Runtime::BoxedKind::Object: {
        const Runtime::TypeInfo& type = value.Type();
        // Types are compared by address, which relies on TypeOf answering the same TypeInfo for a
        // type each time.
        if (&type == &Runtime::TypeOf<JavaObject>())
            return JavaType::Object;
        for (const ArrayKind& k : kArrays)
            if (&type == &k.carrier())
                return k.array;
        // An object that is neither a JavaObject nor a listed array leaves the switch and meets
        // the exception below, as an unsupported kind does.
        break;
    }
    default:
        break;
    }
    throw Runtime::ArgumentException("A value of type '" + value.Type().FullName() +
                                     "' cannot be passed to Java: pass a bool, a signed integer of 8, 16, "
                                     "32 or 64 bits, a char, a float, a double, a string, a Java object "
                                     "or an array of one of these.");
}

bool Matches(const Runtime::Boxed& value, JavaType type) {
    // Must come first: ArgumentType would call the null a String, and it would then fail to match
    // an Object or an array.
    if (value.IsNull())
        return IsReference(type);
    // The comparison is exact, with no widening: a boxed 32-bit integer matches Int but not Long.
    // A kind that has no Java type throws from ArgumentType instead of answering false.
    return ArgumentType(value) == type;
}

// Describes the call as it was made, from the arguments' own types, so an error text shows what
// was looked for rather than what the class offers.
std::string CallDescriptor(std::span<const Runtime::Boxed> args, JavaType result) {
    std::vector<JavaType> types;
    types.reserve(args.size());
    for (const Runtime::Boxed& a : args)
        types.push_back(ArgumentType(a));
    return MethodDescriptor(types, result);
}

std::string NoSuchMethodText(std::string_view owner, bool isStatic, std::string_view name,
                             std::string_view descriptor) {
    // The descriptor follows the name directly inside the quotes, as in: no static method
    // "twice(J)I" in class com.example.Util.
    return "java.lang.NoSuchMethodError: no " + std::string(isStatic ? "static " : "") + "method \"" +
           std::string(name) + std::string(descriptor) + "\" in class " + std::string(owner);
}

std::string NoSuchFieldText(std::string_view owner, bool isStatic, std::string_view name, JavaType type) {
    // Unlike a method's descriptor, the field's type stands outside the quotes, as in: no field
    // "count" of type I.
    return "java.lang.NoSuchFieldError: no " + std::string(isStatic ? "static " : "") + "field \"" +
           std::string(name) + "\" of type " + std::string(Descriptor(type)) + " in class " +
           std::string(owner);
}

} // namespace Java
