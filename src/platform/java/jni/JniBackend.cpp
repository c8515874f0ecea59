/*
 * Runs Java methods, constructors and field reads through JNI for C++ callers that pass and
 * receive Boxed values. Starting the backend creates or adopts the process's one VM, loads the
 * shared reflection ids and binds the callback by which Java sends messages back; everything else
 * relies on that having happened. A call then takes one path: get this thread's JNIEnv, open a
 * local frame, resolve an id by exact descriptor or by reflection, convert the arguments, invoke,
 * and turn the result into a C++ value or a global reference before the frame closes. Java
 * exceptions are cleared and rethrown as JavaException.
 */
#include "platform/java/jni/JniBackend.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <optional>

#include "platform/java/Bridge.h"
#include "platform/java/JavaObject.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/TypeRegistry.h"

namespace Java {

namespace {

using Runtime::Boxed;

// Held for the whole of Start, so two threads starting at once cannot both find no VM and both try
// to create one.
std::mutex& VmMutex() {
    static std::mutex m;
    return m;
}
JavaVM* g_vm = nullptr;

// Detaches, when its thread ends, a thread that the backend attached.
struct Attachment {
    // Stays null on a thread that Java or a host had already attached, so the destructor detaches
    // just those threads that CurrentEnv attached itself.
    JavaVM* vm = nullptr;
    ~Attachment() {
        if (vm)
            vm->DetachCurrentThread();
    }
};
// One per thread, because JNI requires a native thread to detach before it exits; the thread_local
// destructor does that at thread end.
thread_local Attachment t_attachment;

// A JNIEnv belongs to one thread, so it is asked for on every use and must not be kept or handed
// to another thread. The code needs g_vm to be set, which Start does before it calls this.
JNIEnv* CurrentEnv() {
    JNIEnv* env = nullptr;
    jint got = g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_10);
    if (got == JNI_OK)
        return env;
    // A detached thread is the one case that can be mended here, by attaching it. Other codes,
    // such as an unsupported JNI version, end in an exception.
    if (got != JNI_EDETACHED)
        throw JavaException("java.lang.InternalError: this thread cannot use the Java VM (code " +
                            std::to_string(got) + ")");
    JavaVMAttachArgs args{JNI_VERSION_10, const_cast<char*>("orbina-native"), nullptr};
    if (g_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) != JNI_OK)
        throw JavaException("java.lang.InternalError: this thread could not be attached to the Java VM");
    t_attachment.vm = g_vm;
    return env;
}

// A local reference frame around one call: whatever the call makes locally goes with it.
class LocalFrame {
public:
    // The capacity is the room the VM guarantees, not a limit. If the push fails the constructor
    // throws, so the destructor does not run and no frame that was never pushed gets popped.
    explicit LocalFrame(JNIEnv* env, jint capacity = 16) : env_(env) {
        if (env_->PushLocalFrame(capacity) != 0)
            throw JavaException(JniBackend::TakeException(env_));
    }
    // Passing null carries no reference out to the enclosing frame, so a result must already be a
    // C++ value, an id or a global reference by now. The pop is also legal while a Java exception
    // is pending, and it runs when a C++ exception unwinds.
    ~LocalFrame() { env_->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* env_;
};

// JNI forbids most calls while an exception is pending, so this follows each call that may raise
// one. TakeException clears the Java exception, which leaves the env usable for whoever catches
// the C++ one.
void ThrowIfPending(JNIEnv* env) {
    if (env->ExceptionCheck())
        throw JavaException(JniBackend::TakeException(env));
}

// Needs a non-null string. The length counts UTF-16 units, so a character outside the basic plane
// counts as two. The region call copies into our buffer, which leaves nothing to release
// afterwards.
std::string ReadString(JNIEnv* env, jstring s) {
    const jsize length = env->GetStringLength(s);
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    env->GetStringRegion(s, 0, length, reinterpret_cast<jchar*>(units.data()));
    return Runtime::Text::ToUtf8(units);
}

// Goes through UTF-16 because NewStringUTF expects modified UTF-8, which encodes embedded zeros
// and characters outside the basic plane differently from standard UTF-8. The result is a local
// reference of the caller's frame.
jstring MakeString(JNIEnv* env, std::string_view text) {
    const std::u16string units = Runtime::Text::ToUtf16(text);
    jstring s =
        env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (!s)
        ThrowIfPending(env);
    return s;
}

// The reflection members the lookups of precise classes use, found once.
struct Reflection {
    // The two classes are global references because the local ones made in Load die with its
    // frame. The method ids need no such care: they are not references, and these core classes are
    // never unloaded.
    jclass stringClass = nullptr;
    jmethodID toString = nullptr;  // Object.toString()
    jmethodID className = nullptr; // Class.getName()
    jclass objectClass = nullptr;
    jmethodID getMethods = nullptr;        // Class.getMethods()
    jmethodID getConstructors = nullptr;   // Class.getConstructors()
    jmethodID constructorParams = nullptr; // Constructor.getParameterTypes()
    jmethodID getField = nullptr;          // Class.getField(String)
    jmethodID methodName = nullptr;        // Method.getName()
    jmethodID methodParams = nullptr;      // Method.getParameterTypes()
    jmethodID methodReturn = nullptr;      // Method.getReturnType()
    jmethodID methodModifiers = nullptr;   // Method.getModifiers()
    jmethodID fieldType = nullptr;         // Field.getType()
    jmethodID fieldModifiers = nullptr;    // Field.getModifiers()
    // The modifier bit for static. A public static method reports 0x0009, and 0x0009 & 0x0008 is
    // 8, so it counts as static; a plain public one reports 0x0001 and gives 0.
    static constexpr jint kStatic = 0x0008;

    void Load(JNIEnv* env) {
        LocalFrame frame(env);
        auto cls = [&](const char* name) {
            jclass c = env->FindClass(name);
            ThrowIfPending(env);
            return c;
        };
        auto method = [&](jclass c, const char* name, const char* descriptor) {
            jmethodID id = env->GetMethodID(c, name, descriptor);
            ThrowIfPending(env);
            return id;
        };
        jclass object = cls("java/lang/Object");
        jclass klass = cls("java/lang/Class");
        jclass reflectMethod = cls("java/lang/reflect/Method");
        jclass reflectField = cls("java/lang/reflect/Field");
        jclass reflectConstructor = cls("java/lang/reflect/Constructor");
        stringClass = static_cast<jclass>(env->NewGlobalRef(cls("java/lang/String")));
        objectClass = static_cast<jclass>(env->NewGlobalRef(object));
        // Looked up ahead of the other methods, because TakeException uses it for its texts. A
        // failure before this line is reported with the fallback text instead.
        toString = method(object, "toString", "()Ljava/lang/String;");
        className = method(klass, "getName", "()Ljava/lang/String;");
        getMethods = method(klass, "getMethods", "()[Ljava/lang/reflect/Method;");
        getConstructors = method(klass, "getConstructors", "()[Ljava/lang/reflect/Constructor;");
        constructorParams = method(reflectConstructor, "getParameterTypes", "()[Ljava/lang/Class;");
        getField = method(klass, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
        methodName = method(reflectMethod, "getName", "()Ljava/lang/String;");
        methodParams = method(reflectMethod, "getParameterTypes", "()[Ljava/lang/Class;");
        methodReturn = method(reflectMethod, "getReturnType", "()Ljava/lang/Class;");
        methodModifiers = method(reflectMethod, "getModifiers", "()I");
        fieldType = method(reflectField, "getType", "()Ljava/lang/Class;");
        fieldModifiers = method(reflectField, "getModifiers", "()I");
    }
};
Reflection g_reflect;

// Gives the name as Class.getName() spells it: "java.lang.String" with dots, "int" for a
// primitive, "[I" for int[]. Fits compares against these spellings. The frame keeps repeated calls
// in a search loop from piling up name references.
std::string ClassNameOf(JNIEnv* env, jclass cls) {
    LocalFrame frame(env);
    auto name = static_cast<jstring>(env->CallObjectMethod(cls, g_reflect.className));
    ThrowIfPending(env);
    return name ? ReadString(env, name) : std::string();
}

// Null marks a type held by reference, which Fits takes as the sign to go on to its reference
// rules. Void is included so that a void result matches just a method declared void.
const char* PrimitiveName(JavaType type) {
    switch (type) {
    case JavaType::Void:
        return "void";
    case JavaType::Int:
        return "int";
    case JavaType::Boolean:
        return "boolean";
    case JavaType::Float:
        return "float";
    case JavaType::Double:
        return "double";
    case JavaType::Byte:
        return "byte";
    case JavaType::Char:
        return "char";
    case JavaType::Short:
        return "short";
    case JavaType::Long:
        return "long";
    default:
        return nullptr;
    }
}

// The class of an array type (a local reference).
jclass ArrayClass(JNIEnv* env, JavaType type) {
    // For an array class FindClass takes the descriptor itself, such as "[I" or
    // "[Ljava/lang/String;", whereas an ordinary class is asked for as "java/lang/String".
    const std::string descriptor(Descriptor(type));
    jclass cls = env->FindClass(descriptor.c_str());
    ThrowIfPending(env);
    return cls;
}

bool IsPrimitiveName(const std::string& name) {
    static const char* const primitives[] = {"void", "int",   "boolean", "float", "double",
                                             "long", "short", "byte",    "char"};
    for (const char* p : primitives)
        if (name == p)
            return true;
    return false;
}

// True when a value of `type` read as such fits a declared class `declared` (the class object).
bool Fits(JNIEnv* env, jclass declared, JavaType type, const Boxed* argument) {
    // The `argument` pointer selects the direction: non-null asks whether that value can be passed
    // to `declared`, null asks whether a result or field declared so can be read as `type`.
    const std::string name = ClassNameOf(env, declared);
    // Primitives must match exactly, with no widening: an Int argument does not fit a parameter
    // declared long, and a Long result is not read from a method declared int.
    if (const char* primitive = PrimitiveName(type))
        return name == primitive;
    // A reference cannot stand for a primitive. Without this test a null argument would fit an int
    // parameter, and an Object result would be accepted from a method that returns int or void and
    // then be called through the wrong JNI function.
    if (IsPrimitiveName(name))
        return false;
    if (type == JavaType::String) {
        if (argument && argument->IsNull())
            return true;
        // A String argument goes where a String is accepted; a String result is read only from a
        // method declared to return one.
        return argument ? env->IsAssignableFrom(g_reflect.stringClass, declared) == JNI_TRUE
                        : name == "java.lang.String";
    }
    if (IsArray(type)) {
        if (argument && argument->IsNull())
            return true;
        // An array argument goes where its array class is accepted; an array result is read only
        // from a method declared to return an array that is one of the asked kind.
        jclass array = ArrayClass(env, type);
        // IsAssignableFrom asks whether its first class can be cast to its second, so the two
        // cases swap the order. A String[] argument fits a parameter declared Object[], and an
        // Object[] result may be read from a method declared to return String[], but a String[]
        // result may not come from one declared Object[].
        const bool fits = argument ? env->IsAssignableFrom(array, declared) == JNI_TRUE
                                   : env->IsAssignableFrom(declared, array) == JNI_TRUE;
        env->DeleteLocalRef(array);
        return fits;
    }
    return true; // an object: checked against the argument's class by the caller
}

jobject ObjectArgument(const Boxed& value);

// A public method of `cls` of that name and staticness whose declared types take these arguments
// and give this result, or null.
jmethodID SearchMethod(JNIEnv* env, jclass cls, bool isStatic, std::string_view name,
                       std::span<const Boxed> args, JavaType result) {
    // Returning from inside the loop is fine although both frames are popped: the result is a
    // jmethodID, not a local reference.
    LocalFrame frame(env);
    // Constructors come from their own list and skip the tests of name, staticness and return
    // type. Both lists hold public members alone; the method list includes inherited ones.
    const bool constructor = name == "<init>";
    auto methods = static_cast<jobjectArray>(
        env->CallObjectMethod(cls, constructor ? g_reflect.getConstructors : g_reflect.getMethods));
    ThrowIfPending(env);
    const jsize count = methods ? env->GetArrayLength(methods) : 0;
    // The first method that fits is taken, with no ranking among overloads. With a null argument,
    // for instance, f(String) and f(Object) both fit, and the one listed earlier is chosen.
    for (jsize i = 0; i < count; ++i) {
        // Each candidate gets its own frame, also released by `continue`, so a class with hundreds
        // of methods does not gather references over the whole search.
        LocalFrame each(env);
        jobject m = env->GetObjectArrayElement(methods, i);
        if (!constructor) {
            auto mName = static_cast<jstring>(env->CallObjectMethod(m, g_reflect.methodName));
            ThrowIfPending(env);
            if (ReadString(env, mName) != name)
                continue;
            const bool mStatic =
                (env->CallIntMethod(m, g_reflect.methodModifiers) & Reflection::kStatic) != 0;
            ThrowIfPending(env);
            if (mStatic != isStatic)
                continue;
        }
        auto params = static_cast<jobjectArray>(
            env->CallObjectMethod(m, constructor ? g_reflect.constructorParams : g_reflect.methodParams));
        ThrowIfPending(env);
        // Reflection reports a variable argument list as one array parameter, so f(String,
        // Object...) counts as two and the caller must pass the trailing values as a single array.
        if (env->GetArrayLength(params) != static_cast<jsize>(args.size()))
            continue;
        bool fits = true;
        for (std::size_t p = 0; fits && p < args.size(); ++p) {
            auto declared = static_cast<jclass>(env->GetObjectArrayElement(params, static_cast<jsize>(p)));
            const JavaType kind = ArgumentType(args[p]);
            fits = Fits(env, declared, kind, &args[p]);
            // Fits lets any reference type through for an object, so the object's real class
            // decides here: a java.util.ArrayList goes where java.util.List is declared. A null
            // has no class to test and passes.
            if (fits && kind == JavaType::Object && !args[p].IsNull())
                fits = env->IsInstanceOf(ObjectArgument(args[p]), declared) == JNI_TRUE;
        }
        if (!fits)
            continue;
        // Must come before the return type test: the id used there belongs to Method, and a
        // Constructor object does not have it.
        if (constructor)
            return env->FromReflectedMethod(m);
        auto declaredResult = static_cast<jclass>(env->CallObjectMethod(m, g_reflect.methodReturn));
        ThrowIfPending(env);
        if (!Fits(env, declaredResult, result, nullptr))
            continue;
        return env->FromReflectedMethod(m);
    }
    return nullptr;
}

// Finds a public field, inherited ones included, whose declared type need not equal the asked one.
// Asked for as Object, a field declared as another class or an array fits; asked for as String,
// just a field declared java.lang.String does. Gives null when the name, the staticness or the
// type does not match.
jfieldID SearchField(JNIEnv* env, jclass cls, bool isStatic, std::string_view name, JavaType type) {
    LocalFrame frame(env);
    jstring fieldName = MakeString(env, name);
    jobject field = env->CallObjectMethod(cls, g_reflect.getField, fieldName);
    if (env->ExceptionCheck()) { // NoSuchFieldException
        env->ExceptionClear();
        return nullptr;
    }
    const bool fStatic = (env->CallIntMethod(field, g_reflect.fieldModifiers) & Reflection::kStatic) != 0;
    ThrowIfPending(env);
    auto declared = static_cast<jclass>(env->CallObjectMethod(field, g_reflect.fieldType));
    ThrowIfPending(env);
    if (fStatic != isStatic || !Fits(env, declared, type, nullptr))
        return nullptr;
    return env->FromReflectedField(field);
}

// True when the exact descriptor may miss a method that the search finds: object or null values,
// arrays of references, or an object result.
bool NeedsSearch(std::span<const Boxed> args, JavaType result) {
    // The exact lookup compares return types literally, so a method declared to return String is
    // missed when asked for as Object. The search accepts it, since the value can be wrapped all
    // the same.
    if (result == JavaType::Object || result == JavaType::ObjectArray)
        return true;
    for (const Boxed& a : args) {
        // Tested before ArgumentType because a null has no class of its own; which reference type
        // the method declares can be learned just from its parameter list.
        if (a.IsNull())
            return true;
        const JavaType kind = ArgumentType(a);
        // A non-null String or a primitive array does not ask for a search by itself. f("x") with
        // an int result is therefore looked up by its exact descriptor and nothing else.
        if (kind == JavaType::Object || kind == JavaType::StringArray || kind == JavaType::ObjectArray)
            return true;
    }
    return false;
}

// The key a method is cached under: name, argument kinds (null told apart) and result. Calls with
// object arguments depend on the objects' classes and are not cached.
std::optional<std::string> CacheKey(std::string_view name, std::span<const Boxed> args, JavaType result) {
    // For example, a call of `add` with an Int and a null that returns a String gets the key
    // "add(IN)Ljava/lang/String;". The N is no descriptor letter, so a null never shares a key
    // with a typed argument. Arrays are keyed by their array type, since their elements play no
    // part in the choice.
    std::string key(name);
    key += '(';
    for (const Boxed& a : args) {
        if (a.IsNull()) {
            key += 'N';
            continue;
        }
        const JavaType kind = ArgumentType(a);
        if (kind == JavaType::Object)
            return std::nullopt;
        key += Descriptor(kind);
    }
    key += ')';
    key += Descriptor(result);
    return key;
}

// Tries the exact descriptor first, which is cheap and also finds methods that are not public, and
// falls back to the reflection search where the descriptor can be too strict. It never returns
// null: failure is an exception that shows the descriptor as asked for.
jmethodID ResolveMethod(JNIEnv* env, jclass cls, bool isStatic, std::string_view name,
                        std::span<const Boxed> args, JavaType result, const std::string& owner) {
    const std::string descriptor = CallDescriptor(args, result);
    const std::string methodName(name);
    jmethodID id = isStatic ? env->GetStaticMethodID(cls, methodName.c_str(), descriptor.c_str())
                            : env->GetMethodID(cls, methodName.c_str(), descriptor.c_str());
    if (!id) {
        // The failed lookup leaves an error pending, and the search may not make its JNI calls
        // until that is cleared.
        env->ExceptionClear(); // NoSuchMethodError
        if (NeedsSearch(args, result))
            id = SearchMethod(env, cls, isStatic, name, args, result);
    }
    if (!id)
        throw JavaException(NoSuchMethodText(owner, isStatic, name, descriptor));
    return id;
}

// Works like ResolveMethod, by exact descriptor first and then by reflection. The search is
// limited to reference types because a primitive field either has exactly the asked type or does
// not match. A Void field does not exist, so that request always ends in the exception.
jfieldID ResolveField(JNIEnv* env, jclass cls, bool isStatic, std::string_view name, JavaType type,
                      const std::string& owner) {
    const std::string fieldName(name);
    const std::string descriptor(Descriptor(type));
    jfieldID id = isStatic ? env->GetStaticFieldID(cls, fieldName.c_str(), descriptor.c_str())
                           : env->GetFieldID(cls, fieldName.c_str(), descriptor.c_str());
    if (!id) {
        env->ExceptionClear(); // NoSuchFieldError
        if (IsReference(type))
            id = SearchField(env, cls, isStatic, name, type);
    }
    if (!id || type == JavaType::Void)
        throw JavaException(NoSuchFieldText(owner, isStatic, name, type));
    return id;
}

// One Java object, held by a global reference for as long as the peer lives.
class JniObject final : public ObjectPeer {
public:
    // Takes its own global reference and leaves the local one to the caller's frame, so the peer
    // can outlive the call that produced it and be used from other threads.
    JniObject(JNIEnv* env, jobject local) : ref_(env->NewGlobalRef(local)) {}
    ~JniObject() override {
        // The last owner may let go on any thread, so the env is fetched afresh, attaching the
        // thread if need be. A destructor must not throw, hence the catch.
        try {
            CurrentEnv()->DeleteGlobalRef(ref_);
        } catch (...) {
            // The thread cannot reach the VM any more: the reference stays with the VM.
        }
    }
    JniObject(const JniObject&) = delete;
    JniObject& operator=(const JniObject&) = delete;

    // Lent, not given: the reference is valid while this peer lives, and callers must not delete
    // it.
    jobject Ref() const { return ref_; }

    std::string ClassName() const override {
        JNIEnv* env = CurrentEnv();
        LocalFrame frame(env);
        return ClassNameOf(env, env->GetObjectClass(ref_));
    }
    Runtime::Boxed Call(std::string_view method, JavaType result, std::span<const Boxed> args) override;
    Runtime::Boxed Get(std::string_view field, JavaType type) override;

private:
    jobject ref_;
};

// The returned reference belongs to the peer, so it stays valid as long as `value` or another
// owner keeps the object alive. The cast turns away a null handle and an object whose peer comes
// from a different backend, which has no reference to offer this VM.
jobject ObjectArgument(const Boxed& value) {
    auto handle = value.As<JavaObject>();
    auto* object = handle ? dynamic_cast<JniObject*>(handle->Peer().get()) : nullptr;
    if (!object)
        throw JavaException("java.lang.IllegalArgumentException: the object does not live in this Java VM");
    return object->Ref();
}

// A Java array of a primitive kind holding the C++ array's values.
template <class T, class J, class A>
A NewPrimitiveArray(JNIEnv* env, const Boxed& value, A (JNIEnv::*make)(jsize),
                    void (JNIEnv::*fill)(A, jsize, jsize, const J*)) {
    const auto items = value.As<Runtime::Array<T>>();
    // Converts element by element to the JNI type, because the region call reads one contiguous
    // block of J. An empty array passes through as a Java array of length 0, not as null.
    std::vector<J> copy(items->begin(), items->end());
    A array = (env->*make)(static_cast<jsize>(copy.size()));
    ThrowIfPending(env);
    (env->*fill)(array, 0, static_cast<jsize>(copy.size()), copy.data());
    ThrowIfPending(env);
    return array;
}

jobjectArray NewStringArray(JNIEnv* env, const Boxed& value) {
    const auto items = value.As<Runtime::Array<std::string>>();
    jobjectArray array =
        env->NewObjectArray(static_cast<jsize>(items->size()), g_reflect.stringClass, nullptr);
    ThrowIfPending(env);
    for (std::size_t i = 0; i < items->size(); ++i) {
        jstring item = MakeString(env, (*items)[i]);
        env->SetObjectArrayElement(array, static_cast<jsize>(i), item);
        // The array now holds the string itself, so the local reference can go at once; otherwise
        // a long array would fill the frame. Deleting is allowed with an exception pending, which
        // is why the check may follow it.
        env->DeleteLocalRef(item);
        ThrowIfPending(env);
    }
    return array;
}

jobjectArray NewObjectArray(JNIEnv* env, const Boxed& value) {
    const auto items = value.As<Runtime::Array<JavaObject>>();
    jobjectArray array =
        env->NewObjectArray(static_cast<jsize>(items->size()), g_reflect.objectClass, nullptr);
    ThrowIfPending(env);
    for (std::size_t i = 0; i < items->size(); ++i) {
        const JavaObject& item = (*items)[i];
        // The array was created filled with null, so a null item just keeps its slot.
        if (item.IsNull())
            continue;
        // No local reference is made per element here: ObjectArgument lends the peer's global one,
        // so there is nothing to delete.
        env->SetObjectArrayElement(array, static_cast<jsize>(i), ObjectArgument(item.Box()));
        ThrowIfPending(env);
    }
    return array;
}

jobject ArrayArgument(JNIEnv* env, const Boxed& a, JavaType kind) {
    switch (kind) {
    case JavaType::BooleanArray:
        return NewPrimitiveArray<bool, jboolean>(env, a, &JNIEnv::NewBooleanArray,
                                                 &JNIEnv::SetBooleanArrayRegion);
    case JavaType::ByteArray:
        return NewPrimitiveArray<std::int8_t, jbyte>(env, a, &JNIEnv::NewByteArray,
                                                     &JNIEnv::SetByteArrayRegion);
    case JavaType::CharArray:
        return NewPrimitiveArray<char16_t, jchar>(env, a, &JNIEnv::NewCharArray, &JNIEnv::SetCharArrayRegion);
    case JavaType::ShortArray:
        return NewPrimitiveArray<std::int16_t, jshort>(env, a, &JNIEnv::NewShortArray,
                                                       &JNIEnv::SetShortArrayRegion);
    case JavaType::IntArray:
        return NewPrimitiveArray<std::int32_t, jint>(env, a, &JNIEnv::NewIntArray,
                                                     &JNIEnv::SetIntArrayRegion);
    case JavaType::LongArray:
        return NewPrimitiveArray<std::int64_t, jlong>(env, a, &JNIEnv::NewLongArray,
                                                      &JNIEnv::SetLongArrayRegion);
    case JavaType::FloatArray:
        return NewPrimitiveArray<float, jfloat>(env, a, &JNIEnv::NewFloatArray, &JNIEnv::SetFloatArrayRegion);
    case JavaType::DoubleArray:
        return NewPrimitiveArray<double, jdouble>(env, a, &JNIEnv::NewDoubleArray,
                                                  &JNIEnv::SetDoubleArrayRegion);
    case JavaType::StringArray:
        return NewStringArray(env, a);
    case JavaType::ObjectArray:
        return NewObjectArray(env, a);
    default:
        return nullptr;
    }
}

// Builds the jvalue list for the JNI calls ending in A, in argument order. Strings and arrays
// become local references of the caller's frame, and objects are lent by their peers, so the list
// must be used before the frame closes and while `args` is alive. It does no matching of its own:
// the values must be those the method was resolved with.
std::vector<jvalue> Arguments(JNIEnv* env, std::span<const Boxed> args) {
    std::vector<jvalue> out(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Boxed& a = args[i];
        jvalue& v = out[i];
        // A jvalue is a union with no type tag, and resolving has already ensured that a null
        // lands on a reference parameter, so `l` is the right member to set.
        if (a.IsNull()) {
            v.l = nullptr;
            continue;
        }
        const JavaType kind = ArgumentType(a);
        switch (kind) {
        case JavaType::Int:
            v.i = a.ToInt32();
            break;
        case JavaType::Boolean:
            v.z = a.ToBoolean() ? JNI_TRUE : JNI_FALSE;
            break;
        case JavaType::Float:
            v.f = a.ToSingle();
            break;
        case JavaType::Double:
            v.d = a.ToDouble();
            break;
        case JavaType::Byte:
            v.b = a.ToSByte();
            break;
        case JavaType::Char:
            v.c = a.ToChar();
            break;
        case JavaType::Short:
            v.s = a.ToInt16();
            break;
        case JavaType::Long:
            v.j = a.ToInt64();
            break;
        case JavaType::String:
            v.l = MakeString(env, a.StringView());
            break;
        case JavaType::Object:
            v.l = ObjectArgument(a);
            break;
        case JavaType::Void:
            break;
        default:
            v.l = ArrayArgument(env, a, kind);
            break;
        }
    }
    return out;
}

// The Java array's values as a boxed C++ array.
template <class T, class J, class A>
Boxed ReadPrimitiveArray(JNIEnv* env, jobject value, void (JNIEnv::*read)(A, jsize, jsize, J*)) {
    const auto array = static_cast<A>(value);
    // The buffer is sized from the Java array, so the region read below stays in bounds, and the
    // values are copied out with nothing to release.
    std::vector<J> copy(static_cast<std::size_t>(env->GetArrayLength(array)));
    (env->*read)(array, 0, static_cast<jsize>(copy.size()), copy.data());
    ThrowIfPending(env);
    Runtime::Array<T> out;
    out.reserve(copy.size());
    for (J item : copy) {
        if constexpr (std::is_same_v<T, bool>)
            out.push_back(item == JNI_TRUE);
        else
            out.push_back(static_cast<T>(item));
    }
    return Runtime::Box(out);
}

// Declared ahead because the two call each other: an array result reads its elements through
// ObjectResult. The recursion ends after one level, since elements are read as String or Object,
// and an array inside an Object[] is wrapped as an object.
Boxed ObjectResult(JNIEnv* env, jobject value, JavaType type);

// A String[] or Object[] read element by element; each element's local reference goes at once.
template <class T>
Boxed ReadReferenceArray(JNIEnv* env, jobject value, JavaType element) {
    const auto array = static_cast<jobjectArray>(value);
    const jsize length = env->GetArrayLength(array);
    Runtime::Array<T> out;
    out.reserve(static_cast<std::size_t>(length));
    for (jsize i = 0; i < length; ++i) {
        jobject item = env->GetObjectArrayElement(array, i);
        ThrowIfPending(env);
        Boxed boxed = ObjectResult(env, item, element);
        if (item)
            env->DeleteLocalRef(item);
        // A std::string cannot be null, so a null element of a String[] becomes an empty string
        // and the two cannot be told apart afterwards.
        if constexpr (std::is_same_v<T, std::string>)
            out.push_back(boxed.IsNull() ? std::string() : std::string(boxed.StringView()));
        else
            out.push_back(detail::ResultOf<JavaObject>::From(boxed));
    }
    return Runtime::Box(out);
}

// Turns a reference into a value that no longer depends on the local frame: strings and arrays are
// copied, and other objects get a global reference through JniObject. The casts trust `type`,
// which holds because the method or field was resolved for that type. The local reference itself
// is left to the caller.
Boxed ObjectResult(JNIEnv* env, jobject value, JavaType type) {
    if (!value)
        return Boxed();
    switch (type) {
    case JavaType::String:
        return Boxed(ReadString(env, static_cast<jstring>(value)));
    case JavaType::BooleanArray:
        return ReadPrimitiveArray<bool, jboolean>(env, value, &JNIEnv::GetBooleanArrayRegion);
    case JavaType::ByteArray:
        return ReadPrimitiveArray<std::int8_t, jbyte>(env, value, &JNIEnv::GetByteArrayRegion);
    case JavaType::CharArray:
        return ReadPrimitiveArray<char16_t, jchar>(env, value, &JNIEnv::GetCharArrayRegion);
    case JavaType::ShortArray:
        return ReadPrimitiveArray<std::int16_t, jshort>(env, value, &JNIEnv::GetShortArrayRegion);
    case JavaType::IntArray:
        return ReadPrimitiveArray<std::int32_t, jint>(env, value, &JNIEnv::GetIntArrayRegion);
    case JavaType::LongArray:
        return ReadPrimitiveArray<std::int64_t, jlong>(env, value, &JNIEnv::GetLongArrayRegion);
    case JavaType::FloatArray:
        return ReadPrimitiveArray<float, jfloat>(env, value, &JNIEnv::GetFloatArrayRegion);
    case JavaType::DoubleArray:
        return ReadPrimitiveArray<double, jdouble>(env, value, &JNIEnv::GetDoubleArrayRegion);
    case JavaType::StringArray:
        return ReadReferenceArray<std::string>(env, value, JavaType::String);
    case JavaType::ObjectArray:
        return ReadReferenceArray<JavaObject>(env, value, JavaType::Object);
    default:
        // An Object result keeps its real class, so a String or an array asked for as Object
        // arrives as a JavaObject and is not converted.
        return JavaObject(std::make_shared<JniObject>(env, value)).Box();
    }
}

// Calls `id` on `self` (an instance method) or on `cls` (a static one when self is null).
Boxed Invoke(JNIEnv* env, jclass cls, jobject self, jmethodID id, JavaType result, const jvalue* argv) {
    Boxed out;
    switch (result) {
    case JavaType::Void:
        self ? env->CallVoidMethodA(self, id, argv) : env->CallStaticVoidMethodA(cls, id, argv);
        break;
    case JavaType::Int:
        out = Boxed(static_cast<std::int32_t>(self ? env->CallIntMethodA(self, id, argv)
                                                   : env->CallStaticIntMethodA(cls, id, argv)));
        break;
    case JavaType::Boolean:
        out = Boxed((self ? env->CallBooleanMethodA(self, id, argv)
                          : env->CallStaticBooleanMethodA(cls, id, argv)) == JNI_TRUE);
        break;
    case JavaType::Float:
        out = Boxed(static_cast<float>(self ? env->CallFloatMethodA(self, id, argv)
                                            : env->CallStaticFloatMethodA(cls, id, argv)));
        break;
    case JavaType::Double:
        out = Boxed(static_cast<double>(self ? env->CallDoubleMethodA(self, id, argv)
                                             : env->CallStaticDoubleMethodA(cls, id, argv)));
        break;
    case JavaType::Byte:
        out = Boxed(static_cast<std::int8_t>(self ? env->CallByteMethodA(self, id, argv)
                                                  : env->CallStaticByteMethodA(cls, id, argv)));
        break;
    case JavaType::Char:
        out = Boxed(static_cast<char16_t>(self ? env->CallCharMethodA(self, id, argv)
                                               : env->CallStaticCharMethodA(cls, id, argv)));
        break;
    case JavaType::Short:
        out = Boxed(static_cast<std::int16_t>(self ? env->CallShortMethodA(self, id, argv)
                                                   : env->CallStaticShortMethodA(cls, id, argv)));
        break;
    case JavaType::Long:
        out = Boxed(static_cast<std::int64_t>(self ? env->CallLongMethodA(self, id, argv)
                                                   : env->CallStaticLongMethodA(cls, id, argv)));
        break;
    // String, Object and the arrays share one JNI call. The pending check has to come before
    // ObjectResult, which makes further JNI calls and would otherwise take a failed call's null
    // for a real one.
    default: {
        jobject value =
            self ? env->CallObjectMethodA(self, id, argv) : env->CallStaticObjectMethodA(cls, id, argv);
        ThrowIfPending(env);
        return ObjectResult(env, value, result);
    }
    }
    // If the method threw, the primitive boxed above has no meaning; throwing here keeps it from
    // reaching the caller.
    ThrowIfPending(env);
    return out;
}

// Picks the instance or the static getter by whether `self` is null, as Invoke does. `id` must
// have been resolved for the same type and staticness, because JNI does not check that the getter
// suits the field.
Boxed ReadField(JNIEnv* env, jclass cls, jobject self, jfieldID id, JavaType type) {
    switch (type) {
    case JavaType::Int:
        return Boxed(
            static_cast<std::int32_t>(self ? env->GetIntField(self, id) : env->GetStaticIntField(cls, id)));
    case JavaType::Boolean:
        return Boxed((self ? env->GetBooleanField(self, id) : env->GetStaticBooleanField(cls, id)) ==
                     JNI_TRUE);
    case JavaType::Float:
        return Boxed(
            static_cast<float>(self ? env->GetFloatField(self, id) : env->GetStaticFloatField(cls, id)));
    case JavaType::Double:
        return Boxed(
            static_cast<double>(self ? env->GetDoubleField(self, id) : env->GetStaticDoubleField(cls, id)));
    case JavaType::Byte:
        return Boxed(
            static_cast<std::int8_t>(self ? env->GetByteField(self, id) : env->GetStaticByteField(cls, id)));
    case JavaType::Char:
        return Boxed(
            static_cast<char16_t>(self ? env->GetCharField(self, id) : env->GetStaticCharField(cls, id)));
    case JavaType::Short:
        return Boxed(static_cast<std::int16_t>(self ? env->GetShortField(self, id)
                                                    : env->GetStaticShortField(cls, id)));
    case JavaType::Long:
        return Boxed(
            static_cast<std::int64_t>(self ? env->GetLongField(self, id) : env->GetStaticLongField(cls, id)));
    case JavaType::Void:
        return Boxed();
    default:
        return ObjectResult(env, self ? env->GetObjectField(self, id) : env->GetStaticObjectField(cls, id),
                            type);
    }
}

Boxed JniObject::Call(std::string_view method, JavaType result, std::span<const Boxed> args) {
    JNIEnv* env = CurrentEnv();
    LocalFrame frame(env);
    // Uses the object's runtime class, not a declared one, so methods added by a subclass are
    // found. The id is resolved anew on each call; the lookup cache belongs to JniClass alone.
    jclass cls = env->GetObjectClass(ref_);
    jmethodID id = ResolveMethod(env, cls, false, method, args, result, ClassNameOf(env, cls));
    const std::vector<jvalue> argv = Arguments(env, args);
    return Invoke(env, cls, ref_, id, result, argv.data());
}

Boxed JniObject::Get(std::string_view field, JavaType type) {
    JNIEnv* env = CurrentEnv();
    LocalFrame frame(env);
    jclass cls = env->GetObjectClass(ref_);
    jfieldID id = ResolveField(env, cls, false, field, type, ClassNameOf(env, cls));
    return ReadField(env, cls, ref_, id, type);
}

// One Java class, held by a global reference; its method and field lookups are kept.
class JniClass final : public ClassPeer {
public:
    JniClass(JNIEnv* env, jclass local, std::string name)
        : ref_(static_cast<jclass>(env->NewGlobalRef(local))), name_(std::move(name)) {}
    ~JniClass() override {
        try {
            CurrentEnv()->DeleteGlobalRef(ref_);
        } catch (...) {
        }
    }
    JniClass(const JniClass&) = delete;
    JniClass& operator=(const JniClass&) = delete;

    std::string Name() const override { return name_; }

    Boxed CallStatic(std::string_view method, JavaType result, std::span<const Boxed> args) override {
        JNIEnv* env = CurrentEnv();
        LocalFrame frame(env);
        jmethodID id = Method(env, method, args, result, true);
        const std::vector<jvalue> argv = Arguments(env, args);
        return Invoke(env, ref_, nullptr, id, result, argv.data());
    }

    // A constructor is looked up as "<init>" with a void result, so one taking an int and a String
    // has the descriptor "(ILjava/lang/String;)V". The new object is then boxed like any Object
    // result.
    Boxed New(std::span<const Boxed> args) override {
        JNIEnv* env = CurrentEnv();
        LocalFrame frame(env);
        jmethodID id = Method(env, "<init>", args, JavaType::Void, false);
        const std::vector<jvalue> argv = Arguments(env, args);
        jobject made = env->NewObjectA(ref_, id, argv.data());
        ThrowIfPending(env);
        return ObjectResult(env, made, JavaType::Object);
    }

    Boxed GetStatic(std::string_view field, JavaType type) override {
        JNIEnv* env = CurrentEnv();
        LocalFrame frame(env);
        jfieldID id = nullptr;
        // The type is part of the key, for example "VERSION:I", because one field may be asked for
        // as both String and Object, and a request with the wrong type must not hit an entry made
        // for the right one.
        const std::string key = std::string(field) + ':' + std::string(Descriptor(type));
        {
            std::lock_guard lock(mutex_);
            if (auto it = fields_.find(key); it != fields_.end())
                id = it->second;
        }
        // Null can only mean a miss here, since ResolveField throws when it finds nothing and
        // failures are therefore never stored.
        if (!id) {
            id = ResolveField(env, ref_, true, field, type, name_);
            std::lock_guard lock(mutex_);
            fields_.emplace(key, id);
        }
        return ReadField(env, ref_, nullptr, id, type);
    }

private:
    jmethodID Method(JNIEnv* env, std::string_view method, std::span<const Boxed> args, JavaType result,
                     bool isStatic) {
        // No key means the choice depends on the classes of the argument objects, so such a call
        // neither reads nor fills the cache.
        std::optional<std::string> key = CacheKey(method, args, result);
        if (key && !isStatic)
            *key += '!'; // a constructor, kept apart from a static method of that name
        if (key) {
            std::lock_guard lock(mutex_);
            if (auto it = methods_.find(*key); it != methods_.end())
                return it->second;
        }
        // Resolved with the lock released, because the lookup can run Java code such as a class's
        // static initializer, which may call back into this class. Two threads may then resolve
        // the same method at once; emplace keeps the first entry.
        jmethodID id = ResolveMethod(env, ref_, isStatic, method, args, result, name_);
        if (key) {
            std::lock_guard lock(mutex_);
            methods_.emplace(*key, id);
        }
        return id;
    }

    // Besides serving the calls, this reference keeps the class from being unloaded, and the
    // cached ids below are valid just as long as the class stays loaded.
    jclass ref_;
    std::string name_;
    // Guards the two maps and nothing else; the reference and the name do not change after
    // construction.
    std::mutex mutex_;
    std::map<std::string, jmethodID, std::less<>> methods_;
    std::map<std::string, jfieldID, std::less<>> fields_;
};

// Runs on whichever Java thread called SendMessage. Errors are left as pending Java exceptions,
// which the VM raises once this function returns. It needs no LocalFrame, since the VM frees a
// native method's local references on return.
void JNICALL NativeSendMessage(JNIEnv* env, jclass, jstring objectName, jstring methodName,
                               jstring argument) {
    if (!objectName || !methodName) {
        if (jclass npe = env->FindClass("java/lang/NullPointerException"))
            env->ThrowNew(npe, "the object and method names must not be null");
        return;
    }
    // A C++ exception must not unwind through the VM's frames, so it is turned into a Java one
    // here.
    try {
        // Keeps a null argument apart from an empty string: null stays an empty optional, while ""
        // becomes a string of length 0.
        std::optional<std::string> text;
        if (argument)
            text = ReadString(env, argument);
        Bridge::SendMessage(ReadString(env, objectName), ReadString(env, methodName), std::move(text));
    } catch (const std::exception& e) {
        if (jclass ise = env->FindClass("java/lang/IllegalStateException"))
            env->ThrowNew(ise, e.what());
    }
}

// Binds the player class's message entry when the class path has it.
void BindMessageEntry(JNIEnv* env) {
    LocalFrame frame(env);
    std::string path = Bridge::kPlayerClassName;
    // FindClass wants slashes, so "com.example.Util" would become "com/example/Util".
    for (char& c : path)
        if (c == '.')
            c = '/';
    jclass player = env->FindClass(path.c_str());
    // A class path without the player class is no error: the backend works on without the
    // callback. The pending exception has to be cleared before the next JNI call.
    if (!player) {
        env->ExceptionClear();
        return;
    }
    constexpr const char* kDescriptor = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
    // Checked first because RegisterNatives raises an error for a method that is missing. One that
    // exists but is not declared native still fails below and makes Start throw.
    if (!env->GetStaticMethodID(player, "SendMessage", kDescriptor)) {
        env->ExceptionClear();
        return;
    }
    JNINativeMethod entry{const_cast<char*>("SendMessage"), const_cast<char*>(kDescriptor),
                          reinterpret_cast<void*>(&NativeSendMessage)};
    if (env->RegisterNatives(player, &entry, 1) != 0)
        throw JavaException(JniBackend::TakeException(env));
}

// The VM library's two entry points. The library is opened when the first VM is started, not
// when the program is loaded: a program that runs without a VM (the hub on the desktop backend)
// does not map and relocate the VM's tens of megabytes at every start. A VM library already in
// the process (a Java host that loaded this code) is the one used.
struct VmLibrary {
    jint (*createdVms)(JavaVM**, jsize, jsize*) = nullptr;
    jint (*createVm)(JavaVM**, void**, void*) = nullptr;
};

const VmLibrary& OpenVmLibrary() {
    // The static is initialized once, even with several callers. If the lambda throws, it remains
    // uninitialized and the next call tries again.
    static const VmLibrary library = [] {
        void* handle = dlopen("libjvm.so", RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            handle = dlopen(ORBINA_JVM_LIBRARY, RTLD_NOW);
        // Read right after the failed open, because later dl calls replace the message. When a
        // handle was obtained it stays null, and the text below then blames missing entry points.
        const char* error = handle ? nullptr : dlerror();
        VmLibrary found;
        if (handle) {
            found.createdVms =
                reinterpret_cast<decltype(found.createdVms)>(dlsym(handle, "JNI_GetCreatedJavaVMs"));
            found.createVm = reinterpret_cast<decltype(found.createVm)>(dlsym(handle, "JNI_CreateJavaVM"));
        }
        if (!found.createdVms || !found.createVm)
            throw JavaException(
                std::string("java.lang.InternalError: the Java VM library could not be opened (") +
                (error ? error : "it lacks the JNI entry points") + ")");
        // The library stays loaded: a VM, once made, lives as long as the process.
        return found;
    }();
    return library;
}

} // namespace

JniBackend::JniBackend(JavaVM* vm) : vm_(vm) {}

// The first call finds or creates the VM and prepares the shared state; later ones return a new
// backend over the same VM, and their options have no effect.
std::shared_ptr<JniBackend> JniBackend::Start(const Options& options) {
    std::lock_guard lock(VmMutex());
    if (!g_vm) {
        JavaVM* vm = nullptr;
        jsize count = 0;
        const VmLibrary& library = OpenVmLibrary();
        // When the process already has a VM it is adopted as it stands, and neither the class path
        // nor the other options are applied to it.
        if (library.createdVms(&vm, 1, &count) != JNI_OK || count == 0) {
            std::vector<std::string> texts{"-Djava.class.path=" + options.classPath,
                                           // The engine keeps its own signal handling (Ctrl-C, ...).
                                           "-Xrs"};
            texts.insert(texts.end(), options.vmOptions.begin(), options.vmOptions.end());
            std::vector<JavaVMOption> vmOptions(texts.size());
            // The option structs point into `texts`, so that list must be complete before the
            // addresses are taken and must outlive the createVm call. Adding a text after this
            // loop could move the strings.
            for (std::size_t i = 0; i < texts.size(); ++i)
                vmOptions[i].optionString = texts[i].data();
            JavaVMInitArgs init{};
            init.version = JNI_VERSION_10;
            init.nOptions = static_cast<jint>(vmOptions.size());
            init.options = vmOptions.data();
            // An option the VM does not know makes the start fail instead of being dropped
            // silently.
            init.ignoreUnrecognized = JNI_FALSE;
            JNIEnv* env = nullptr;
            const jint created = library.createVm(&vm, reinterpret_cast<void**>(&env), &init);
            if (created != JNI_OK)
                throw JavaException("java.lang.InternalError: the Java VM could not be started (code " +
                                    std::to_string(created) + ")");
        }
        // Set before CurrentEnv, which reads it. That call also attaches this thread when the VM
        // was made by another one. The reflection ids come next, so that an error while binding
        // can already be reported with its Java text.
        g_vm = vm;
        JNIEnv* env = CurrentEnv();
        g_reflect.Load(env);
        BindMessageEntry(env);
    }
    return std::make_shared<JniBackend>(g_vm);
}

JNIEnv* JniBackend::Env() const {
    return CurrentEnv();
}

// Takes the pending exception off the env and gives its toString() text, or an empty string if
// none is pending. It must never throw a Java exception of its own, as it serves the error paths.
std::string JniBackend::TakeException(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown)
        return {};
    // Cleared before toString runs, since calling a Java method with an exception pending is not
    // allowed.
    env->ExceptionClear();
    std::string text = "java.lang.Throwable";
    // Still null while Load is running its first lookups; the fallback text is used then.
    if (g_reflect.toString) {
        auto s = static_cast<jstring>(env->CallObjectMethod(thrown, g_reflect.toString));
        // A toString override may itself throw. That second exception is dropped, and the fallback
        // text stands for the first.
        if (env->ExceptionCheck())
            env->ExceptionClear();
        else if (s)
            text = ReadString(env, s);
        if (s)
            env->DeleteLocalRef(s);
    }
    // Deleted by hand because this also runs where no local frame is open, for example when
    // pushing one has just failed.
    env->DeleteLocalRef(thrown);
    return text;
}

// Takes a dotted name and reports a missing class with a null pointer, not with an exception as
// the member lookups do. The peer keeps the name as the caller wrote it, for use in later error
// texts.
std::shared_ptr<ClassPeer> JniBackend::FindClass(std::string_view className) {
    JNIEnv* env = CurrentEnv();
    LocalFrame frame(env);
    std::string path(className);
    for (char& c : path)
        if (c == '.')
            c = '/';
    jclass cls = env->FindClass(path.c_str());
    if (!cls) {
        env->ExceptionClear(); // NoClassDefFoundError / ClassNotFoundException
        return nullptr;
    }
    return std::make_shared<JniClass>(env, cls, std::string(className));
}

} // namespace Java
