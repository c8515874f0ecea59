#pragma once
// OBJsonObject: the wrapper around one parsed (or caller-made) value, with its typed accessors and
// the mapping of a value onto typed values and registered records.
//
// In C++ the wrapper is a small value (its raw value and one pointer to the shared options); it is
// never changed after construction. The reader's containers are shared: AsList() and
// AsDictionary() give the very list and dictionary the wrapper holds, which callers may change.
// Their memory comes from the read that built them (OBJsonAllocator) while it runs, from the heap
// afterwards.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/OBJsonArena.h"
#include "foundation/json/OBJsonKey.h"
#include "foundation/json/OBJsonOptions.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina {

class OBJsonObject;
// The wrapped form's containers: every element and value is a wrapper.
using OBJsonList = std::vector<OBJsonObject, OBJsonAllocator<OBJsonObject>>;
using OBJsonDictionary =
    Runtime::OrderedDictionary<OBJsonKey, OBJsonObject, OBJsonAllocator<std::pair<OBJsonKey, OBJsonObject>>>;

namespace detail {
// Writes a failure of To<T> and the typed copies to the engine log.
void LogMappingFailure(const std::exception_ptr& e);
} // namespace detail

class OBJsonObject final {
public:
    // The options of a read, counted once for all the wrappers that share them, so that a
    // wrapper carries a single pointer for them. Null means all defaults.
    class SharedOptions {
    public:
        SharedOptions() noexcept = default;
        explicit SharedOptions(std::shared_ptr<OBJsonOptions> options);
        SharedOptions(const SharedOptions& other) noexcept : holder_(other.holder_) {
            if (holder_)
                holder_->refs.fetch_add(1, std::memory_order_relaxed);
        }
        SharedOptions(SharedOptions&& other) noexcept : holder_(other.holder_) { other.holder_ = nullptr; }
        SharedOptions& operator=(const SharedOptions& other) noexcept {
            SharedOptions copy(other);
            std::swap(holder_, copy.holder_);
            return *this;
        }
        SharedOptions& operator=(SharedOptions&& other) noexcept {
            SharedOptions taken(std::move(other));
            std::swap(holder_, taken.holder_);
            return *this;
        }
        ~SharedOptions() {
            if (holder_)
                Release();
        }
        const std::shared_ptr<OBJsonOptions>& Get() const noexcept {
            return holder_ ? holder_->options : None();
        }

    private:
        struct Holder {
            std::atomic<std::size_t> refs;
            std::shared_ptr<OBJsonOptions> options;
        };
        void Release() noexcept;
        static const std::shared_ptr<OBJsonOptions>& None() noexcept;
        Holder* holder_ = nullptr;
    };

    OBJsonObject() = default;
    // A wrapper of the value; a boxed wrapper gives up its raw value (not its options).
    explicit OBJsonObject(Runtime::Boxed value, std::shared_ptr<OBJsonOptions> options = nullptr);
    OBJsonObject(Runtime::Boxed value, SharedOptions options);
    OBJsonObject(const OBJsonObject& other, std::shared_ptr<OBJsonOptions> options)
        : obj_(other.obj_), options_(std::move(options)) {}
    OBJsonObject(const OBJsonObject&) = default;
    OBJsonObject(OBJsonObject&&) noexcept = default;
    OBJsonObject& operator=(const OBJsonObject&) = default;
    OBJsonObject& operator=(OBJsonObject&&) noexcept = default;

    // Raw values made by the reader.
    static OBJsonObject FromRaw(Runtime::Boxed raw, const std::shared_ptr<OBJsonOptions>& options) {
        return OBJsonObject(RawValue{}, SharedOptions(options), std::move(raw));
    }
    // The reader's form: the raw value is constructed in place from `raw` (the arguments of a
    // Runtime::Boxed constructor), which must not be a wrapper.
    struct RawValue {};
    template <class... A>
    OBJsonObject(RawValue, const SharedOptions& options, A&&... raw)
        : obj_(std::forward<A>(raw)...), options_(options) {}

    const Runtime::Boxed& Raw() const { return obj_; }
    const std::shared_ptr<OBJsonOptions>& Options() const { return options_.Get(); }

    // True for any sequence other than text (dictionaries count).
    bool IsList() const { return obj_.IsSequence(); }
    // True for a dictionary of any key and value types.
    bool IsDictionary() const { return obj_.IsDictionary(); }

    // The reader's list of wrappers, or null.
    std::shared_ptr<OBJsonList> AsList() const;
    // A new array copied from the reader's list of wrappers, or null.
    std::shared_ptr<Runtime::Array<OBJsonObject>> AsArray() const;
    // Element i is To(type) of element i; NullReferenceException when this is no list of wrappers.
    Runtime::Array<Runtime::Boxed> AsArray(const Runtime::TypeInfo& type) const;
    // The reader's dictionary of wrappers, or null.
    std::shared_ptr<OBJsonDictionary> AsDictionary() const;
    // A plain copy: dictionaries and sequences copied with wrappers unwrapped, recursively.
    Runtime::Boxed Unwrap() const;

    bool AsBool() const;
    std::int32_t AsInt() const;
    float AsFloat() const;
    // Null for a null raw value; texts as they are; other values in their default text form
    // ("True", "2.5", "1E+15"; a list or dictionary gives its JSON text).
    std::optional<std::string> AsString() const;

    // The raw value mapped onto `type` (failures raise).
    Runtime::Boxed To(const Runtime::TypeInfo& type) const;
    // To(T) as a T; any failure is logged and gives T's default.
    template <class T>
    T To() const;

    // Typed copies: null when this is no list; NullReferenceException when this is no list (array
    // form) or no dictionary.
    template <class T>
    std::shared_ptr<std::vector<T>> AsList() const;
    template <class T>
    Runtime::Array<T> AsArray() const;
    template <class T>
    Runtime::OrderedDictionary<std::string, T> AsDictionary() const;

    // The raw value's hash; NullReferenceException for a null raw value.
    std::size_t GetHashCode() const;
    // The raw value written as JSON without options.
    std::string ToString() const;

private:
    const OBJsonList* List() const;
    Runtime::Boxed ToRecord(const Runtime::TypeInfo& type) const;
    Runtime::Boxed ToDate() const;
    void TakeInnerRaw();

    Runtime::Boxed obj_;
    SharedOptions options_;
};

ORBINA_TYPE(OBJsonObject, "Orbina.OBJsonObject", "orbina_foundation") {}

template <class T>
T OBJsonObject::To() const {
    try {
        const Runtime::TypeInfo& type = Runtime::TypeOf<T>();
        Runtime::Boxed value = To(type);
        if constexpr (std::is_same_v<T, Runtime::Boxed>) {
            return value;
        } else {
            if (value.IsNull() && type.IsValueType())
                throw Runtime::NullReferenceException("The value is null and " + type.FullName() +
                                                      " is a value type.");
            return Runtime::Unbox<T>(value);
        }
    } catch (...) {
        detail::LogMappingFailure(std::current_exception());
        return T{};
    }
}

template <class T>
std::shared_ptr<std::vector<T>> OBJsonObject::AsList() const {
    const OBJsonList* list = List();
    if (!list)
        return nullptr;
    auto out = std::make_shared<std::vector<T>>();
    out->reserve(list->size());
    for (const OBJsonObject& e : *list)
        out->push_back(e.template To<T>());
    return out;
}

template <class T>
Runtime::Array<T> OBJsonObject::AsArray() const {
    const OBJsonList* list = List();
    if (!list)
        throw Runtime::NullReferenceException("No object: the reference is null.");
    Runtime::Array<T> out;
    out.reserve(list->size());
    for (const OBJsonObject& e : *list)
        out.push_back(e.template To<T>());
    return out;
}

template <class T>
Runtime::OrderedDictionary<std::string, T> OBJsonObject::AsDictionary() const {
    auto dict = AsDictionary();
    if (!dict)
        throw Runtime::NullReferenceException("No object: the reference is null.");
    Runtime::OrderedDictionary<std::string, T> out;
    out.Reserve(dict->Count());
    for (const auto& [key, value] : *dict)
        out.Set(key, value.template To<T>());
    return out;
}

} // namespace Orbina
