/*
 * Looks up Java-style members in tables of C++ callables and runs them, with a locked map from
 * class names to the classes that own such tables. Registration appends to a table, and a lookup
 * scans it from the front, so the earliest fitting entry wins. Errors from the callables are
 * translated to JavaException on the way out. The backend's mutex covers the class map, not the
 * member tables.
 */
#include "platform/java/InProcessBackend.h"

#include <algorithm>

namespace Java {

namespace {

// A null argument fits any reference parameter, so a call with null may fit both a String and an
// Object overload; the one registered first is then taken.
bool ParamsMatch(const std::vector<JavaType>& params, std::span<const Runtime::Boxed> args) {
    if (params.size() != args.size())
        return false;
    for (std::size_t i = 0; i < params.size(); ++i)
        if (!Matches(args[i], params[i]))
            return false;
    return true;
}

} // namespace

MemberTable& MemberTable::Method(std::string name, std::vector<JavaType> params, JavaType result, Body body) {
    // Nothing rejects a duplicate signature; a later one is stored but stays hidden behind the
    // first.
    methods_.push_back({std::move(name), std::move(params), result, std::move(body)});
    return *this;
}

MemberTable& MemberTable::Constructor(std::vector<JavaType> params, Body body) {
    return Method("<init>", std::move(params), JavaType::Void, std::move(body));
}

MemberTable& MemberTable::Field(std::string name, JavaType type, Getter get) {
    fields_.push_back({std::move(name), type, std::move(get)});
    return *this;
}

Runtime::Boxed MemberTable::Invoke(const std::string& owner, bool isStatic, std::string_view name,
                                   JavaType result, std::span<const Runtime::Boxed> args) const {
    auto it = std::find_if(methods_.begin(), methods_.end(), [&](const MethodDef& m) {
        // The result type is part of the key: a method registered as Int to Int is not found when
        // a Long result is asked for.
        return m.name == name && m.result == result && ParamsMatch(m.params, args);
    });
    if (it == methods_.end())
        throw JavaException(NoSuchMethodText(owner, isStatic, name, CallDescriptor(args, result)));
    try {
        return it->body(args);
    } catch (const JavaException&) {
        // Comes before the general handler so that a JavaException keeps its own text and is not
        // wrapped a second time.
        throw;
    } catch (const std::exception& e) {
        throw JavaException("java.lang.RuntimeException: " + std::string(e.what()), std::current_exception());
    }
}

Runtime::Boxed MemberTable::Read(const std::string& owner, bool isStatic, std::string_view name,
                                 JavaType type) const {
    auto it = std::find_if(fields_.begin(), fields_.end(),
                           [&](const FieldDef& f) { return f.name == name && f.type == type; });
    if (it == fields_.end())
        throw JavaException(NoSuchFieldText(owner, isStatic, name, type));
    try {
        // The getter runs at each read, so a field can answer a changing value.
        return it->get();
    } catch (const JavaException&) {
        throw;
    } catch (const std::exception& e) {
        throw JavaException("java.lang.RuntimeException: " + std::string(e.what()), std::current_exception());
    }
}

InProcessClass& InProcessBackend::DefineClass(const std::string& className) {
    std::lock_guard lock(mutex_);
    // Indexing inserts an empty slot for a new name. The class lives behind a shared_ptr and is
    // not removed here, so the returned reference stays valid while the map grows.
    auto& slot = classes_[className];
    if (!slot)
        slot = std::make_shared<InProcessClass>(className);
    return *slot;
}

std::shared_ptr<ClassPeer> InProcessBackend::FindClass(std::string_view className) {
    std::lock_guard lock(mutex_);
    // The map's transparent comparator lets the string_view be searched without building a
    // std::string.
    auto it = classes_.find(className);
    return it == classes_.end() ? nullptr : it->second;
}

} // namespace Java
