#pragma once
// The Java side's vocabulary: the value types a call can pass or return, the bridge's own error
// kind, and JNI-style descriptors used in error texts.
//
// Arguments and results travel as Runtime::Boxed values: a Java boolean is a Bool, byte an SByte
// (int8_t), char a Char (char16_t), short an Int16, int an Int32, long an Int64, float a Single,
// double a Double, String a string (or null), and an object a boxed JavaObject (or null). A
// one-dimensional array is a boxed Runtime::Array of the element's C++ type (Array<std::int32_t>
// for int[], Array<std::string> for String[], Array<Java::JavaObject> for Object[], ...) or null.
// The unsigned widths, decimals, dates, lists and other records have no Java type.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Boxed.h"
#include "platform/runtime/Exceptions.h"

namespace Java {

enum class JavaType {
    Void,
    Int,
    Boolean,
    Float,
    Double,
    String,
    Object,
    Byte,
    Char,
    Short,
    Long,
    BooleanArray,
    ByteArray,
    CharArray,
    ShortArray,
    IntArray,
    LongArray,
    FloatArray,
    DoubleArray,
    StringArray,
    ObjectArray,
};

// True for the array types.
bool IsArray(JavaType type);
// The element type of an array type (Void for any other type).
JavaType ElementType(JavaType type);
// True for the types held by reference (String, Object and the arrays), which a null can stand for.
bool IsReference(JavaType type);

// A failure inside the bridge or thrown by the Java side (a missing class, method or field, a Java
// exception). The message is the Java throwable's text, e.g.
// "java.lang.NoSuchMethodError: no static method \"getAppAge()I\" in class ...".
class JavaException : public Runtime::Exception {
public:
    using Runtime::Exception::Exception;
    const char* TypeName() const override { return "Java.JavaException"; }
};

// "I", "Z", "B", "C", "S", "J", "F", "D", "Ljava/lang/String;", "Ljava/lang/Object;", "V", or an
// array's "[" and its element's descriptor ("[I", "[Ljava/lang/String;").
std::string_view Descriptor(JavaType type);
// "(" + the parameters' descriptors + ")" + the result's, e.g. "(Ljava/lang/String;I)V".
std::string MethodDescriptor(std::span<const JavaType> params, JavaType result);

// The Java type an argument value stands for; an ArgumentException for a value of any other kind
// (a null stands for a null String, object or array and matches each).
JavaType ArgumentType(const Runtime::Boxed& value);
// True when `value` can be passed where `type` is expected.
bool Matches(const Runtime::Boxed& value, JavaType type);

// The descriptor of a call with these arguments and this result, as a lookup asks for it.
std::string CallDescriptor(std::span<const Runtime::Boxed> args, JavaType result);
// The texts every backend raises for a member it does not have, e.g.
// "java.lang.NoSuchMethodError: no static method \"twice(I)V\" in class com.example.Util".
std::string NoSuchMethodText(std::string_view owner, bool isStatic, std::string_view name,
                             std::string_view descriptor);
std::string NoSuchFieldText(std::string_view owner, bool isStatic, std::string_view name, JavaType type);

} // namespace Java
