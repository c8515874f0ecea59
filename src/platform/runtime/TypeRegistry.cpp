#include "platform/runtime/TypeRegistry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <type_traits>

namespace Runtime {

namespace {

// A declared type filed before main and not necessarily described yet.
struct Deferred {
    std::type_index cpp;
    std::string_view fullName;
    void (*describe)();
};

struct Registry {
    std::recursive_mutex lock;
    std::mutex slotLock;
    std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> slots;
    // Published (ready) types.
    mutable std::mutex readLock;
    std::vector<const TypeInfo*> order;
    std::unordered_map<std::string, const TypeInfo*> byFullName;
    std::unordered_map<std::type_index, const TypeInfo*> byCpp;
    std::vector<std::string> modules;
    // Declared types in the order they were filed, and their indexes (built at the first lookup
    // after a filing). Never locked while a type is described: a description may look types up.
    std::mutex deferLock;
    std::vector<Deferred> deferred;
    std::size_t indexed = 0; // the first entries of `deferred`, in the two indexes
    std::unordered_map<std::string_view, void (*)()> deferredByName;
    std::unordered_map<std::type_index, void (*)()> deferredByCpp;
    std::size_t described = 0;            // the first entries of `deferred`, all described
    std::atomic<bool> undescribed{false}; // some filed type may not be described yet
};

Registry& R() {
    static Registry* r = new Registry(); // never destroyed: types outlive every static
    return *r;
}

thread_local int depth = 0;
thread_local std::vector<TypeInfo*>* batch = nullptr;

const TypeInfo* Published(std::string_view fullName) {
    Registry& r = R();
    std::lock_guard g(r.readLock);
    auto it = r.byFullName.find(std::string(fullName));
    return it == r.byFullName.end() ? nullptr : it->second;
}

const TypeInfo* Published(std::type_index cppType) {
    Registry& r = R();
    std::lock_guard g(r.readLock);
    auto it = r.byCpp.find(cppType);
    return it == r.byCpp.end() ? nullptr : it->second;
}

// Waits for the batch another thread may be describing to be published. A description that looks
// up a type nobody declared describes every filed type within its own batch (DescribeAll, nested),
// so the count of described types can pass declared types that batch has not published yet: a
// lookup told that nothing is left to describe takes the registration lock once before it answers.
void AwaitOpenBatch() {
    std::lock_guard g(R().lock);
}

// Describes the filed type with this key, if there is one. Whether the key's type may have been
// published since the caller looked: it was filed, or, with nothing left undescribed, the batch
// another thread may be describing was waited for.
template <class Key>
bool DescribeDeferred(const Key& key) {
    Registry& r = R();
    if (!r.undescribed.load(std::memory_order_acquire)) {
        AwaitOpenBatch();
        return true;
    }
    void (*describe)() = nullptr;
    {
        std::lock_guard g(r.deferLock);
        if (r.indexed < r.deferred.size()) {
            r.deferredByName.reserve(r.deferred.size());
            r.deferredByCpp.reserve(r.deferred.size());
            for (; r.indexed < r.deferred.size(); ++r.indexed) {
                const Deferred& d = r.deferred[r.indexed];
                r.deferredByName.emplace(d.fullName, d.describe);
                r.deferredByCpp.emplace(d.cpp, d.describe);
            }
        }
        if constexpr (std::is_same_v<Key, std::type_index>) {
            auto it = r.deferredByCpp.find(key);
            describe = it == r.deferredByCpp.end() ? nullptr : it->second;
        } else {
            auto it = r.deferredByName.find(key);
            describe = it == r.deferredByName.end() ? nullptr : it->second;
        }
    }
    if (describe)
        describe();
    return describe != nullptr;
}

// Describes every filed type not described yet, in filing order, so that listings and the types
// registered only as part of another (containers, delegates ...) are complete; then waits for the
// batch another thread may be describing, which may hold some of them.
void DescribeAll() {
    Registry& r = R();
    while (r.undescribed.load(std::memory_order_acquire)) {
        void (*describe)() = nullptr;
        std::size_t at = 0;
        {
            std::lock_guard g(r.deferLock);
            if (r.described == r.deferred.size()) {
                r.undescribed.store(false, std::memory_order_release);
                break;
            }
            at = r.described;
            describe = r.deferred[at].describe;
        }
        describe(); // a no-op for a type described already
        std::lock_guard g(r.deferLock);
        if (r.described == at)
            r.described = at + 1;
    }
    AwaitOpenBatch();
}

// The published or declared type with this key (described if need be); null for any other.
template <class Key>
const TypeInfo* FindDeclaredType(const Key& key) {
    if (const TypeInfo* t = Published(key))
        return t;
    return DescribeDeferred(key) ? Published(key) : nullptr;
}

// Any registered type with this key: when no declaration has it, the rest are described first, as
// containers, delegates and primitives are registered only as part of the types that use them.
template <class Key>
const TypeInfo* FindAnyType(const Key& key) {
    if (const TypeInfo* t = FindDeclaredType(key))
        return t;
    DescribeAll();
    return Published(key);
}

} // namespace

void TypeRegistry::Defer(std::type_index cppType, std::string_view fullName, void (*describe)()) {
    Registry& r = R();
    std::lock_guard g(r.deferLock);
    r.deferred.push_back({cppType, fullName, describe});
    r.undescribed.store(true, std::memory_order_release);
}

TypeInfo& TypeRegistry::Slot(std::type_index cppType) {
    Registry& r = R();
    std::lock_guard g(r.slotLock);
    auto& slot = r.slots[cppType];
    if (!slot)
        slot.reset(new TypeInfo());
    return *slot;
}

void TypeRegistry::BeginDescribe() {
    R().lock.lock();
    if (depth++ == 0)
        batch = new std::vector<TypeInfo*>();
}

void TypeRegistry::EndDescribe(TypeInfo& info) {
    batch->push_back(&info);
}

void TypeRegistry::FinishBatch() {
    Registry& r = R();
    if (--depth == 0) {
        std::unique_ptr<std::vector<TypeInfo*>> done(batch);
        batch = nullptr;
        for (TypeInfo* info : *done)
            info->Finish();
        {
            std::lock_guard g(r.readLock);
            for (TypeInfo* info : *done) {
                r.order.push_back(info);
                r.byFullName.emplace(info->FullName(), info);
                r.byCpp.emplace(info->CppType(), info);
                if (std::find(r.modules.begin(), r.modules.end(), info->Module()) == r.modules.end())
                    r.modules.push_back(info->Module());
            }
        }
        for (TypeInfo* info : *done)
            info->state_.store(2, std::memory_order_release);
    }
    r.lock.unlock();
}

const TypeInfo* TypeRegistry::FindByFullName(std::string_view fullName) {
    return FindAnyType(fullName);
}

const TypeInfo* TypeRegistry::Find(std::type_index cppType) {
    return FindAnyType(cppType);
}

const TypeInfo* TypeRegistry::FindDeclared(std::type_index cppType) {
    return FindDeclaredType(cppType);
}

const TypeInfo* TypeRegistry::FindTypeOrNamespace(std::string_view name, bool& isNamespace) {
    isNamespace = false;
    if (const TypeInfo* t = FindDeclaredType(name))
        return t;
    const std::string prefix = std::string(name) + '.';
    auto under = [&](std::string_view fullName) {
        return fullName.compare(0, prefix.size(), prefix) == 0;
    };
    Registry& r = R();
    {
        std::lock_guard g(r.deferLock);
        isNamespace = std::any_of(r.deferred.begin(), r.deferred.end(),
                                  [&](const Deferred& d) { return under(d.fullName); });
    }
    if (!isNamespace) {
        // Not a declared type nor a namespace of one: a type registered as part of another may
        // still be called so, or lie under it.
        DescribeAll();
        if (const TypeInfo* t = Published(name))
            return t;
        std::lock_guard g(r.readLock);
        isNamespace = std::any_of(r.order.begin(), r.order.end(),
                                  [&](const TypeInfo* t) { return under(t->FullName()); });
    }
    return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::FindByName(std::string_view name) {
    std::vector<const TypeInfo*> out;
    for (const TypeInfo* t : All())
        if (t->Name() == name)
            out.push_back(t);
    return out;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    DescribeAll();
    Registry& r = R();
    std::lock_guard g(r.readLock);
    return r.order;
}

std::vector<const TypeInfo*> TypeRegistry::TypesInModule(std::string_view module) {
    std::vector<const TypeInfo*> out;
    for (const TypeInfo* t : All())
        if (t->Module() == module)
            out.push_back(t);
    return out;
}

std::vector<std::string> TypeRegistry::Modules() {
    DescribeAll();
    Registry& r = R();
    std::lock_guard g(r.readLock);
    return r.modules;
}

std::vector<const TypeInfo*> TypeRegistry::SubTypesOf(const TypeInfo& base) {
    std::vector<const TypeInfo*> out;
    for (const TypeInfo* t : All())
        if (t != &base && t->IsAssignableTo(base))
            out.push_back(t);
    return out;
}

// --- TypeInfo --------------------------------------------------------------------------------

void TypeInfo::Finish() {
    fieldIndex_.clear();
    propertyIndex_.clear();
    methodIndex_.clear();
    enumIndex_.clear();
    // Own members first so that a derived member hides a base member of the same name.
    for (const TypeInfo* t = this; t; t = t->base_) {
        for (const FieldInfo& f : t->fields_)
            fieldIndex_.emplace(f.Name(), &f);
        for (const FieldInfo& p : t->properties_)
            propertyIndex_.emplace(p.Name(), &p);
    }
    for (const MethodInfo& m : methods_)
        methodIndex_[m.Name()].push_back(&m);
    for (const EnumMember& e : enumMembers_)
        enumIndex_.emplace(e.name, &e);
}

bool TypeInfo::IsAssignableTo(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base_) {
        if (t == &other)
            return true;
        for (const TypeInfo* i : t->interfaces_)
            if (i->IsAssignableTo(other))
                return true;
    }
    return other.kind_ == TypeKind::Object; // everything is an object
}

void* TypeInfo::CastTo(void* obj, const TypeInfo& target) const {
    if (!obj)
        return nullptr;
    if (this == &target)
        return obj;
    for (std::size_t i = 0; i < interfaces_.size(); ++i)
        if (void* p = interfaces_[i]->CastTo(toInterface_[i](obj), target))
            return p;
    if (base_)
        return base_->CastTo(toBase_(obj), target);
    return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::Fields() const {
    std::vector<const FieldInfo*> out;
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const FieldInfo& f : t->fields_)
            out.push_back(&f);
    return out;
}

std::vector<const FieldInfo*> TypeInfo::Properties() const {
    std::vector<const FieldInfo*> out;
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const FieldInfo& f : t->properties_)
            out.push_back(&f);
    return out;
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    auto it = fieldIndex_.find(name);
    return it == fieldIndex_.end() ? nullptr : it->second;
}

const FieldInfo* TypeInfo::FindProperty(std::string_view name) const {
    auto it = propertyIndex_.find(name);
    return it == propertyIndex_.end() ? nullptr : it->second;
}

std::span<const MethodInfo* const> TypeInfo::FindMethods(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->base_) {
        auto it = t->methodIndex_.find(name);
        if (it != t->methodIndex_.end())
            return it->second;
    }
    return {};
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name, std::span<const TypeInfo* const> params) const {
    for (const TypeInfo* t = this; t; t = t->base_) {
        auto it = t->methodIndex_.find(name);
        if (it == t->methodIndex_.end())
            continue;
        for (const MethodInfo* m : it->second)
            if (std::equal(m->params_.begin(), m->params_.end(), params.begin(), params.end()))
                return m;
    }
    return nullptr;
}

const ConstructorInfo* TypeInfo::FindConstructor(std::span<const TypeInfo* const> params) const {
    for (const MethodInfo& m : constructors_)
        if (std::equal(m.params_.begin(), m.params_.end(), params.begin(), params.end()))
            return &m;
    return nullptr;
}

const ConstructorInfo* TypeInfo::DefaultConstructor() const {
    return FindConstructor({});
}

Boxed TypeInfo::CreateInstance() const {
    if (const ConstructorInfo* c = DefaultConstructor())
        return c->Invoke(nullptr, std::span<const Boxed>{});
    if (container_.create)
        return Boxed::Object(container_.create(), *this);
    throw MissingMemberException("The type '" + fullName_ + "' has no constructor without arguments.");
}

const EnumMember* TypeInfo::FindEnumMember(std::string_view name) const {
    auto it = enumIndex_.find(name);
    return it == enumIndex_.end() ? nullptr : it->second;
}

const EnumMember* TypeInfo::FindEnumValue(std::int64_t value) const {
    for (const EnumMember& e : enumMembers_)
        if (e.value == value)
            return &e;
    return nullptr;
}

// --- members ---------------------------------------------------------------------------------

namespace {
void* TargetFor(const MemberInfo& m, const Boxed& target) {
    if (m.IsStatic())
        return nullptr;
    if (target.IsNull())
        throw NullReferenceException("No object: the reference is null.");
    if (!target.IsObject())
        throw InvalidCastException("The target is not an instance of '" + m.DeclaringType().FullName() +
                                   "'.");
    void* p = target.Type().CastTo(target.ObjectAddress(), m.DeclaringType());
    if (!p)
        throw ArgumentException("The target is not an instance of '" + m.DeclaringType().FullName() + "'.");
    return p;
}
} // namespace

Boxed FieldInfo::GetValue(const Boxed& target) const {
    return GetBoxed(TargetFor(*this, target));
}

void FieldInfo::SetValue(const Boxed& target, const Boxed& value) const {
    SetBoxed(TargetFor(*this, target), value);
}

Boxed MethodInfo::Invoke(const Boxed& target, std::span<const Boxed> args) const {
    return invoke_(constructor_ ? nullptr : TargetFor(*this, target), args);
}

namespace detail {

[[noreturn]] void ThrowArgumentCount(const std::string& name, std::size_t expected, std::size_t given) {
    throw ArgumentException("Wrong number of arguments for '" + name + "': expected " +
                            std::to_string(expected) + ", given " + std::to_string(given) + ".");
}

std::string CppTypeName(const std::type_info& t) {
    int status = 0;
    char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : t.name();
    std::free(name);
    return out;
}

void SetIdentity(TypeInfo& info, std::string_view fullName, std::string_view module, std::string_view) {
    info.fullName_ = fullName;
    info.module_ = module;
    // The short name follows the last '.' or '+' (nested types) outside generic arguments.
    std::size_t end = fullName.find('<');
    std::string_view head = fullName.substr(0, end);
    std::size_t cut = head.find_last_of(".+");
    info.name_ = cut == std::string_view::npos ? fullName : fullName.substr(cut + 1);
    std::string_view outer = head.substr(0, head.find('+'));
    std::size_t dot = outer.find_last_of('.');
    info.namespace_ = dot == std::string_view::npos ? std::string_view() : outer.substr(0, dot);
}

const char* PrimitiveFullName(BoxedKind kind) {
    switch (kind) {
    case BoxedKind::Bool:
        return "System.Boolean";
    case BoxedKind::Char:
        return "System.Char";
    case BoxedKind::SByte:
        return "System.SByte";
    case BoxedKind::Byte:
        return "System.Byte";
    case BoxedKind::Int16:
        return "System.Int16";
    case BoxedKind::UInt16:
        return "System.UInt16";
    case BoxedKind::Int32:
        return "System.Int32";
    case BoxedKind::UInt32:
        return "System.UInt32";
    case BoxedKind::Int64:
        return "System.Int64";
    case BoxedKind::UInt64:
        return "System.UInt64";
    case BoxedKind::Single:
        return "System.Single";
    case BoxedKind::Double:
        return "System.Double";
    case BoxedKind::Decimal:
        return "System.Decimal";
    case BoxedKind::Date:
        return "System.DateTime";
    case BoxedKind::String:
        return "System.String";
    default:
        return "System.Object";
    }
}

std::string GenericName(std::string_view definition, std::initializer_list<const TypeInfo*> args) {
    std::string out(definition);
    out += '<';
    bool first = true;
    for (const TypeInfo* a : args) {
        if (!first)
            out += ',';
        first = false;
        out += a->FullName();
    }
    out += '>';
    return out;
}

} // namespace detail

} // namespace Runtime
