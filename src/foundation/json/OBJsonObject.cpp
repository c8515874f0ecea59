/*
 * Turns one wrapped JSON value into what a caller asks for: a plain unwrapped copy, a simple
 * value, a date, a container or a registered record. To picks the conversion from the kind of the
 * target type and calls itself on elements and members, so nested values are mapped depth first
 * and each wrapper applies its own options. The accessors leave the wrapper unchanged. A simple
 * conversion that fails raises, while a list or dictionary target logs the failure and gives null.
 */
#include "foundation/json/OBJsonObject.h"

#include <cmath>

#include "foundation/json/OBJson.h"
#include "foundation/json/OBJsonSerializer.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Text.h"

namespace Orbina {

using Runtime::Boxed;
using Runtime::BoxedKind;
using Runtime::TypeInfo;
using Runtime::TypeKind;

namespace detail {
void LogMappingFailure(const std::exception_ptr& e) {
    Engine::Debug::LogException(e);
}
} // namespace detail

// A wrapper is its raw value and one pointer: lists and dictionaries of them stay small.
static_assert(sizeof(OBJsonObject) == sizeof(Boxed) + sizeof(void*));

namespace {

// Looked up once and then compared by address, so the checks below rely on one TypeInfo object per
// type.
const TypeInfo& WrapperType() {
    static const TypeInfo& t = Runtime::TypeOf<OBJsonObject>();
    return t;
}
const TypeInfo& ListType() {
    static const TypeInfo& t = Runtime::TypeOf<OBJsonList>();
    return t;
}
const TypeInfo& DictionaryType() {
    static const TypeInfo& t = Runtime::TypeOf<OBJsonDictionary>();
    return t;
}

[[noreturn]] void NullReference() {
    throw Runtime::NullReferenceException("No object: the reference is null.");
}

// The text reads as a 32-bit decimal integer (white space around and a sign allowed).
bool TryInt32(std::string_view text, std::int32_t& out) {
    try {
        out = Boxed(text).ToInt32();
        return true;
    } catch (const Runtime::Exception&) {
        // A failed conversion is an answer here, not an error; out keeps its old value.
        return false;
    }
}

// Enumeration text: a member name (letter case significant), several names joined by commas
// (OR-ed), or a decimal number.
Boxed ParseEnum(const TypeInfo& type, const std::string& text) {
    std::string trimmed = Runtime::Text::Trim(text);
    // A leading digit or sign settles that the text is a number, so it is not tried as a name
    // afterwards.
    if (!trimmed.empty() &&
        (trimmed[0] == '-' || trimmed[0] == '+' || (trimmed[0] >= '0' && trimmed[0] <= '9'))) {
        // This also serves numbers that TryInt32 refused, such as 3000000000, which needs 64 bits.
        // A format failure falls through to the ArgumentException at the end; a failure of another
        // type passes to the caller as it is.
        try {
            return Boxed::Enum(type, Boxed(trimmed).ToInt64());
        } catch (const Runtime::FormatException&) {
        }
    } else if (!trimmed.empty()) {
        std::int64_t value = 0;
        bool ok = true;
        // With members A = 1 and C = 4, the text "A, C" gives 1 | 4 = 5. One unknown name rejects
        // the whole text, so a partial value is not returned.
        for (const std::string& part : Runtime::Text::Split(trimmed, U',')) {
            const Runtime::EnumMember* m = type.FindEnumMember(Runtime::Text::Trim(part));
            if (!m) {
                ok = false;
                break;
            }
            value |= m->value;
        }
        if (ok)
            return Boxed::Enum(type, value);
    }
    throw Runtime::ArgumentException("The value '" + text + "' is not one of the type's names.");
}

// Changes one ASCII capital only: "Name" becomes "name" and "ID" becomes "iD". A name that starts
// with any other character is returned unchanged.
std::string FirstLetterToLower(const std::string& name) {
    std::string out = name;
    if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z')
        out[0] = static_cast<char>(out[0] + 32);
    return out;
}

// The address a member accessor works on. An inherited member needs the address of its declaring
// base within the object, which can differ from the object's own; a static member has no instance
// and gets null.
void* Target(const Boxed& instance, const Runtime::MemberInfo& m) {
    return m.IsStatic() ? nullptr : instance.Type().CastTo(instance.ObjectAddress(), m.DeclaringType());
}

} // namespace

OBJsonObject::SharedOptions::SharedOptions(std::shared_ptr<OBJsonOptions> options) {
    // Null options allocate nothing: holder_ stays null and Get answers with None. Otherwise the
    // count starts at 1, for this owner.
    if (options)
        holder_ = new Holder{{1}, std::move(options)};
}

void OBJsonObject::SharedOptions::Release() noexcept {
    // fetch_sub returns the count before the decrement, so 1 means this was the last owner. The
    // acquire-release order makes the other owners' earlier work visible before the delete.
    if (holder_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete holder_;
}

const std::shared_ptr<OBJsonOptions>& OBJsonObject::SharedOptions::None() noexcept {
    // Get returns a reference, so the null pointer it refers to has to outlive the call.
    static const std::shared_ptr<OBJsonOptions> none;
    return none;
}

OBJsonObject::OBJsonObject(Boxed value, std::shared_ptr<OBJsonOptions> options)
    : obj_(std::move(value)), options_(std::move(options)) {
    TakeInnerRaw();
}

OBJsonObject::OBJsonObject(Boxed value, SharedOptions options)
    : obj_(std::move(value)), options_(std::move(options)) {
    TakeInnerRaw();
}

void OBJsonObject::TakeInnerRaw() {
    // Repeats until the raw value is no wrapper, so a wrapper boxed inside another is peeled as
    // well. The other methods then need not expect a wrapper in obj_.
    while (obj_.IsObject() && &obj_.Type() == &WrapperType()) {
        // The inner value is copied out first, because replacing obj_ may destroy the boxed
        // wrapper that holds it.
        Boxed inner = static_cast<const OBJsonObject*>(obj_.ObjectAddress())->obj_;
        obj_ = std::move(inner);
    }
}

// A borrowed pointer, good only while the raw value keeps the list alive. A list of another
// element type gives null, even though IsList may be true for it.
const OBJsonList* OBJsonObject::List() const {
    return obj_.IsObject() && &obj_.Type() == &ListType()
               ? static_cast<const OBJsonList*>(obj_.ObjectAddress())
               : nullptr;
}

std::shared_ptr<OBJsonList> OBJsonObject::AsList() const {
    if (!List())
        return nullptr;
    return std::static_pointer_cast<OBJsonList>(obj_.ObjectPtr());
}

std::shared_ptr<Runtime::Array<OBJsonObject>> OBJsonObject::AsArray() const {
    const OBJsonList* list = List();
    if (!list)
        return nullptr;
    return std::make_shared<Runtime::Array<OBJsonObject>>(list->begin(), list->end());
}

Runtime::Array<Boxed> OBJsonObject::AsArray(const TypeInfo& type) const {
    const OBJsonList* list = List();
    if (!list)
        NullReference();
    Runtime::Array<Boxed> out;
    out.reserve(list->size());
    // An element that cannot be converted raises out of the loop, so no partly filled array is
    // returned.
    for (const OBJsonObject& e : *list)
        out.push_back(e.To(type));
    return out;
}

std::shared_ptr<OBJsonDictionary> OBJsonObject::AsDictionary() const {
    if (!obj_.IsObject() || &obj_.Type() != &DictionaryType())
        return nullptr;
    return std::static_pointer_cast<OBJsonDictionary>(obj_.ObjectPtr());
}

namespace {
Boxed UnwrapValue(const Boxed& v);

// Wrappers are opened, dictionaries and sequences are rebuilt, and any other object, such as a
// record, is returned as the same shared object rather than a copy.
Boxed UnwrapObject(const Boxed& v) {
    const TypeInfo& type = v.Type();
    if (&type == &WrapperType())
        return static_cast<const OBJsonObject*>(v.ObjectAddress())->Unwrap();
    const Runtime::ContainerOps* ops = type.Container();
    if (type.Kind() == TypeKind::Dictionary && ops) {
        auto out = std::make_shared<Runtime::BoxedDictionary>();
        // The wrapped form is walked directly, which avoids boxing each key and value; other
        // dictionaries go through their registered operations.
        if (&type == &DictionaryType()) {
            const auto& d = *static_cast<const OBJsonDictionary*>(v.ObjectAddress());
            out->Reserve(d.Count());
            for (const auto& [key, value] : d)
                out->Set(key, value.Unwrap());
        } else {
            ops->forEach(v.ObjectAddress(), [&](const Boxed& key, const Boxed& value) {
                // The plain form has text keys only, so an integer key 7 is filed under "7".
                out->Set(key.IsString() ? std::string(key.StringView()) : key.ToString(), UnwrapValue(value));
            });
        }
        return Boxed::Dictionary(std::move(out));
    }
    // Arrays and sets also come out as plain lists, so the original container type is not kept.
    if ((type.Kind() == TypeKind::List || type.Kind() == TypeKind::Array || type.Kind() == TypeKind::Set) &&
        ops) {
        auto out = std::make_shared<Runtime::BoxedList>();
        if (&type == &ListType()) {
            const auto& l = *static_cast<const OBJsonList*>(v.ObjectAddress());
            out->reserve(l.size());
            for (const OBJsonObject& e : l)
                out->push_back(e.Unwrap());
        } else {
            ops->forEach(v.ObjectAddress(),
                         [&](const Boxed& e, const Boxed&) { out->push_back(UnwrapValue(e)); });
        }
        return Boxed::List(std::move(out));
    }
    return v;
}

// Only objects can hold wrappers; null, text and numbers go back as they are.
Boxed UnwrapValue(const Boxed& v) {
    return v.IsObject() ? UnwrapObject(v) : v;
}
} // namespace

Boxed OBJsonObject::Unwrap() const {
    return UnwrapValue(obj_);
}

bool OBJsonObject::AsBool() const {
    return obj_.ToBoolean();
}

std::int32_t OBJsonObject::AsInt() const {
    return obj_.ToInt32();
}

float OBJsonObject::AsFloat() const {
    return obj_.ToSingle();
}

std::optional<std::string> OBJsonObject::AsString() const {
    switch (obj_.Kind()) {
    case BoxedKind::Null:
        return std::nullopt;
    case BoxedKind::String:
        return std::string(obj_.StringView());
    case BoxedKind::Object:
        if (obj_.IsSequence())
            return OBJsonSerializer::Serialize(obj_, nullptr);
        return obj_.ToString();
    default:
        return obj_.ToString();
    }
}

std::size_t OBJsonObject::GetHashCode() const {
    if (obj_.IsNull())
        NullReference();
    return obj_.Hash();
}

std::string OBJsonObject::ToString() const {
    return OBJson::Serialize(obj_, nullptr);
}

Boxed OBJsonObject::ToDate() const {
    using Format = OBJsonOptions::DateTimeFormat;
    const OBJsonOptions* o = options_.Get().get();
    // Counts seconds from the start of 1970: 86400 gives 2 January 1970. The unsigned 32-bit
    // argument sets the range of dates a number can express.
    auto fromTimeStamp = [](std::uint32_t seconds) {
        return Boxed(Runtime::DateTime(1970, 1, 1)
                         .AddTicks(static_cast<std::int64_t>(seconds) * Runtime::TimeSpan::TicksPerSecond));
    };
    // A custom format takes precedence over datetimeFormat; an empty one counts as not set.
    if (o && o->customDatetimeFromatString && !o->customDatetimeFromatString->empty()) {
        std::optional<std::string> text = AsString();
        if (!text)
            NullReference();
        return Boxed(Runtime::DateTime::ParseExact(*text, *o->customDatetimeFromatString));
    }
    // Without options a date is read as whole Unix seconds.
    if (!o || o->datetimeFormat == Format::Unix)
        return fromTimeStamp(obj_.ToUInt32());
    if (o->datetimeFormat == Format::UnixMilliseconds) {
        // Milliseconds are cut to whole seconds, so 1500 gives 1. A value of -500 gives negative
        // zero, which passes the check below and reads as the start of 1970. The check is written
        // in negated form so that a NaN is refused too, before the cast to an integer.
        double seconds = std::trunc(obj_.ToDouble() / 1000.0);
        // Outside the unsigned 32-bit second range (before 1970, after 2106) is an overflow, as
        // it is for the second form.
        if (!(seconds >= 0 && seconds <= 4294967295.0))
            throw Runtime::OverflowException("Out of range for an unsigned 32-bit number.");
        return fromTimeStamp(static_cast<std::uint32_t>(seconds));
    }
    // The three text forms the writer produces, then the common forms; anything else is the
    // least date.
    std::optional<std::string> text = AsString();
    if (!text)
        return Boxed(Runtime::DateTime());
    // RFC 1123 and the universal form state UTC; the sortable form states no zone.
    static const char* const patterns[] = {"R", "s", "u"};
    // The exact patterns are tried before the looser parse, and the first match wins.
    Runtime::DateTime d;
    for (const char* p : patterns)
        if (Runtime::DateTime::TryParseExact(*text, p, d))
            return Boxed(d);
    if (Runtime::DateTime::TryParse(*text, d))
        return Boxed(d);
    return Boxed(Runtime::DateTime());
}

// Simple kinds are answered inside the switch. Containers, wrappers and records break out of it
// and are told apart below, with ToRecord as the last resort.
Boxed OBJsonObject::To(const TypeInfo& type) const {
    switch (type.Kind()) {
    case TypeKind::Enum: {
        std::int32_t n;
        // Numeric text is taken as the enumeration's value without checking that a member has it.
        // A raw number takes the longer way: 3 becomes the text "3", which ParseEnum reads as a
        // number.
        if (obj_.IsString() && TryInt32(obj_.StringView(), n))
            return Boxed::Enum(type, n);
        // AsString is empty only for a null raw value, so this check is what allows the text to be
        // dereferenced below.
        if (obj_.IsNull())
            NullReference();
        std::optional<std::string> text = AsString();
        return ParseEnum(type, *text);
    }
    case TypeKind::Primitive:
        switch (type.Primitive()) {
        case BoxedKind::Bool:
            return Boxed(obj_.ToBoolean());
        case BoxedKind::Char:
            return Boxed(obj_.ToChar());
        case BoxedKind::SByte:
            return Boxed(obj_.ToSByte());
        case BoxedKind::Byte:
            return Boxed(obj_.ToByte());
        case BoxedKind::Int16:
            return Boxed(obj_.ToInt16());
        case BoxedKind::UInt16:
            return Boxed(obj_.ToUInt16());
        case BoxedKind::Int32:
            return Boxed(AsInt());
        case BoxedKind::UInt32:
            return Boxed(obj_.ToUInt32());
        case BoxedKind::Int64:
            return Boxed(obj_.ToInt64());
        case BoxedKind::UInt64:
            return Boxed(obj_.ToUInt64());
        case BoxedKind::Single:
            return Boxed(AsFloat());
        case BoxedKind::Double:
            return Boxed(obj_.ToDouble());
        case BoxedKind::Decimal:
            return Boxed(obj_.ToDecimal());
        default:
            break;
        }
        break;
    case TypeKind::Date:
        return ToDate();
    case TypeKind::String: {
        // A null raw value stays null and does not turn into empty text.
        std::optional<std::string> s = AsString();
        return s ? Boxed(*s) : Boxed();
    }
    default:
        break;
    }
    // The new wrapper shares the raw value but carries no options; wrappers inside a list or
    // dictionary keep their own.
    if (&type == &WrapperType())
        return Runtime::Box(OBJsonObject(obj_));
    const OBJsonList* list = List();
    const Runtime::ContainerOps* ops = type.Container();
    if (type.Kind() == TypeKind::Array) {
        if (!list)
            return Boxed();
        // No catch here, unlike the list case: one bad element fails the whole conversion and the
        // caller sees the exception.
        std::shared_ptr<void> out = ops->create();
        for (const OBJsonObject& e : *list)
            ops->append(out.get(), e.To(*type.ElementType()));
        return Boxed::Object(std::move(out), type);
    }
    if (type.Kind() == TypeKind::List) {
        if (!list)
            return Boxed();
        // All or nothing: if one element fails, the partly filled list is dropped and the result
        // is null. The enclosing conversion goes on, so a record can still be filled with this
        // member null.
        try {
            std::shared_ptr<void> out = ops->create();
            for (const OBJsonObject& e : *list)
                ops->append(out.get(), e.To(*type.ElementType()));
            return Boxed::Object(std::move(out), type);
        } catch (...) {
            detail::LogMappingFailure(std::current_exception());
            return Boxed();
        }
    }
    auto dict = AsDictionary();
    if (type.Kind() == TypeKind::Dictionary) {
        if (!dict)
            return Boxed();
        try {
            std::shared_ptr<void> out = ops->create();
            // Keys are text in the source, so each is wrapped to pass through the same
            // conversions: "7" becomes 7 for an integer key. Passing the options on makes date
            // keys follow the same format as date values.
            for (const auto& [key, value] : *dict)
                ops->add(out.get(), OBJsonObject(Boxed(key), options_).To(*type.KeyType()),
                         value.To(*type.ValueType()));
            return Boxed::Object(std::move(out), type);
        } catch (...) {
            detail::LogMappingFailure(std::current_exception());
            return Boxed();
        }
    }
    if (type.Kind() == TypeKind::Object)
        return dict ? Boxed::NewDictionary() : Boxed();
    if (type.Kind() == TypeKind::Set) {
        // A set is no list type here: it maps as a record without members, so an object gives a
        // new empty set and anything else null.
        if (!dict)
            return Boxed();
        return Boxed::Object(ops->create(), type);
    }
    return ToRecord(type);
}

// Fills a new instance from the entries that match its members. Entries without a member are
// ignored, and members without an entry keep what CreateInstance gave them. A member's failure
// that raises ends the whole record.
Boxed OBJsonObject::ToRecord(const TypeInfo& type) const {
    auto dict = AsDictionary();
    if (!dict)
        return Boxed();
    Boxed instance = type.CreateInstance();
    // Members are taken from the type of the created instance, which is also the type Target casts
    // from.
    const TypeInfo& actual = instance.Type();
    for (const Runtime::FieldInfo* f : actual.Fields()) {
        if (!f->IsPublic() || f->IsJsonIgnored() || f->IsReadOnly())
            continue;
        // Field names have to match the entry exactly, letter case included.
        if (const OBJsonObject* entry = dict->Find(f->Name()))
            f->SetBoxed(Target(instance, *f), entry->To(f->FieldType()));
    }
    // Properties follow the fields, so a setter runs on an instance whose matching fields are
    // already filled.
    for (const Runtime::FieldInfo* p : actual.Properties()) {
        if (!p->IsPublic() || p->IsJsonIgnored() || !p->CanRead() || !p->CanWrite())
            continue;
        const OBJsonObject* entry = dict->Find(p->Name());
        // The exact name wins: for a property "Name", the entry "name" is used only when there is
        // no "Name".
        if (!entry)
            entry = dict->Find(FirstLetterToLower(p->Name()));
        if (entry)
            p->SetBoxed(Target(instance, *p), entry->To(p->FieldType()));
    }
    return instance;
}

} // namespace Orbina
