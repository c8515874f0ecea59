/*
 * Converts boxed values to and from the stored form of view variables, one at a time or as arrays.
 * The variable's kind picks the route: object kinds pass through ObjectOfKind into weak handles,
 * value kinds through Encode into text and back through Decode or DecodeArray. Asset references
 * skip the text form and are taken by single variables only. Setting variableType converts
 * nothing, so stored data is read by the kind in force at that moment.
 */
#include "framework/behaviours/Variables.h"

#include <string_view>

#include "framework/behaviours/DataConverter.h"
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Vector2.h"
#include "platform/engine/Vector3.h"
#include "platform/engine/Vector4.h"
#include "platform/lua/LuaTable.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework::Lunexs::Views {

namespace {

using AssetReference = Engine::AddressableAssets::AssetReference;

bool IsObjectKind(VariableType kind) {
    return kind == VariableType::Object || kind == VariableType::GameObject ||
           kind == VariableType::Component;
}

// The message carries the kind as its number: a text set on an Integer variable reports kind 4.
[[noreturn]] void CastError(VariableType kind) {
    throw Runtime::InvalidCastException("The value does not fit a variable of kind " +
                                        std::to_string(static_cast<int>(kind)) + ".");
}

[[noreturn]] void KindError(VariableType kind) {
    throw Runtime::NotSupportedException("The variable kind " + std::to_string(static_cast<int>(kind)) +
                                         " is not supported here.");
}

std::type_index KindType(VariableType kind) {
    switch (kind) {
    case VariableType::Object:
        return typeid(Engine::Object);
    case VariableType::GameObject:
        return typeid(Engine::GameObject);
    case VariableType::Component:
        return typeid(Engine::Component);
    case VariableType::Boolean:
        return typeid(bool);
    case VariableType::Integer:
        return typeid(std::int32_t);
    case VariableType::Float:
        return typeid(float);
    case VariableType::String:
        return typeid(std::string);
    case VariableType::Color:
        return typeid(Engine::Color);
    case VariableType::Vector2:
        return typeid(Engine::Vector2);
    case VariableType::Vector3:
        return typeid(Engine::Vector3);
    case VariableType::Vector4:
        return typeid(Engine::Vector4);
    case VariableType::AssetReference:
        return typeid(AssetReference);
    }
    // Each of the twelve named kinds returns above, so only a number outside the enumeration, such
    // as 12, gets here.
    KindError(kind);
}

// The engine object of an object kind; none for null. A value of another kind is a cast error.
std::shared_ptr<Engine::Object> ObjectOfKind(const Runtime::Boxed& value, VariableType kind) {
    if (value.IsNull())
        return nullptr;
    // Null was accepted above, so an empty result here means a value that is no engine object, and
    // it fails the test below.
    auto object = value.As<Engine::Object>();
    // Object takes any engine object, while the other two kinds need a successful downcast. A
    // component given to a GameObject variable is refused, not replaced by the game object it sits
    // on.
    const bool fits =
        object &&
        (kind == VariableType::Object ||
         (kind == VariableType::GameObject && std::dynamic_pointer_cast<Engine::GameObject>(object)) ||
         (kind == VariableType::Component && std::dynamic_pointer_cast<Engine::Component>(object)));
    if (!fits)
        CastError(kind);
    return object;
}

// The reference comes from a pointer obtained from the boxed value, so use it at once, while that
// value is alive, as Encode does.
template <class T>
const T& Exactly(const Runtime::Boxed& value, VariableType kind) {
    const T* p = value.TryGet<T>();
    if (!p)
        CastError(kind);
    return *p;
}

// One value of a value kind as its text.
std::string Encode(const Runtime::Boxed& value, VariableType kind) {
    switch (kind) {
    case VariableType::Boolean:
        if (value.Kind() != Runtime::BoxedKind::Bool)
            CastError(kind);
        return DataConverter::GetString(value.RawBool());
    case VariableType::Integer:
        // Integer wants an integral value, so 2.5 is a cast error here, while Float below takes
        // any number.
        if (!value.IsIntegral())
            CastError(kind);
        return DataConverter::GetString(value.ToInt32());
    case VariableType::Float:
        if (!value.IsNumber())
            CastError(kind);
        return DataConverter::GetString(value.ToSingle());
    case VariableType::String:
        // Null is a legal string and reaches the converter as an empty optional, which keeps it
        // apart from a present but empty text.
        if (value.IsNull())
            return DataConverter::GetString(std::optional<std::string>());
        if (!value.IsString())
            CastError(kind);
        return DataConverter::GetString(std::optional<std::string>(std::string(value.StringView())));
    case VariableType::Color:
        return DataConverter::GetString(Exactly<Engine::Color>(value, kind));
    case VariableType::Vector2:
        return DataConverter::GetString(Exactly<Engine::Vector2>(value, kind));
    case VariableType::Vector3:
        return DataConverter::GetString(Exactly<Engine::Vector3>(value, kind));
    case VariableType::Vector4:
        return DataConverter::GetString(Exactly<Engine::Vector4>(value, kind));
    // Object kinds and asset references have no text form and end here too, so callers must divert
    // them first.
    default:
        KindError(kind);
    }
}

// Covers the same eight kinds as Encode. A new value kind has to be added to both, to KindType and
// to the switch in OBVariables::GetValue.
Runtime::Boxed Decode(const std::string& text, VariableType kind) {
    switch (kind) {
    case VariableType::Boolean:
        return Runtime::Boxed(DataConverter::ToBoolean(text));
    case VariableType::Integer:
        return Runtime::Boxed(DataConverter::ToInt32(text));
    case VariableType::Float:
        return Runtime::Boxed(DataConverter::ToSingle(text));
    case VariableType::String:
        return Runtime::Boxed(DataConverter::ToString(text));
    case VariableType::Color:
        return Runtime::Box(DataConverter::ToColor(text));
    case VariableType::Vector2:
        return Runtime::Box(DataConverter::ToVector2(text));
    case VariableType::Vector3:
        return Runtime::Box(DataConverter::ToVector3(text));
    case VariableType::Vector4:
        return Runtime::Box(DataConverter::ToVector4(text));
    default:
        KindError(kind);
    }
}

// T cannot be deduced from the converter, so the caller names it; it fixes the element type of the
// boxed array. An empty list gives an empty array of T, not null.
template <class T, class F>
Runtime::Boxed DecodeArray(const std::vector<std::string>& texts, F decode) {
    Runtime::Array<T> out;
    out.reserve(texts.size());
    for (const auto& text : texts)
        out.push_back(decode(text));
    return Runtime::Box(out);
}

// The elements of any sequence: a registered container, a boxed list or a Lua table (1..n).
std::vector<Runtime::Boxed> Elements(const Runtime::Boxed& values) {
    std::vector<Runtime::Boxed> out;
    // Null counts as an empty sequence, so setting null on an array variable empties it.
    if (values.IsNull())
        return out;
    if (const auto* list = values.AsList()) {
        for (const auto& e : *list)
            out.push_back(e);
        return out;
    }
    if (auto table = values.As<Lua::LuaTable>()) {
        // Lua counts from 1: a length of 3 reads the keys 1, 2 and 3. Named keys are not read, and
        // a table with holes has no single well-defined length.
        const std::int64_t n = table->Length();
        for (std::int64_t i = 1; i <= n; ++i)
            out.push_back(table->Get<Runtime::Boxed>(i));
        return out;
    }
    if (values.IsSequence()) {
        // The walk passes two values for each entry; only the first is an element here.
        values.Type().Container()->forEach(
            values.ObjectAddress(),
            [&out](const Runtime::Boxed& e, const Runtime::Boxed&) { out.push_back(e); });
        return out;
    }
    throw Runtime::InvalidCastException("The value is not an array.");
}

} // namespace

// Dereferencing inside typeid gives the object's dynamic type, so a Component variable reports the
// derived component it holds. An object destroyed in the meantime locks to null, and the kind's
// own type is returned.
std::type_index Variable::ValueType() const {
    if (IsObjectKind(variableType)) {
        if (auto object = objectValue())
            return typeid(*object);
    } else if (variableType == VariableType::AssetReference && r) {
        return typeid(*r);
    }
    return KindType(variableType);
}

// Every branch converts before it assigns, so a refused value leaves the previous one in place.
// Only the storage of the current kind is written.
void Variable::SetValue(const Runtime::Boxed& value) {
    if (IsObjectKind(variableType)) {
        objectValue_ = ObjectOfKind(value, variableType);
    } else if (variableType == VariableType::AssetReference) {
        if (value.IsNull()) {
            r.reset();
        } else if (auto ref = value.As<AssetReference>()) {
            r = ref;
        } else {
            CastError(variableType);
        }
    } else {
        dataValue = Encode(value, variableType);
    }
}

// An object destroyed since it was set comes back as a boxed empty pointer, not as an error.
Runtime::Boxed Variable::GetValue() const {
    if (IsObjectKind(variableType))
        return Runtime::Box(objectValue());
    if (variableType == VariableType::AssetReference)
        return Runtime::Box(r);
    return Decode(dataValue, variableType);
}

// Indexes start at 0, so three variables accept 0 to 2. The reference points into the vector and
// may dangle once `variables` grows or shrinks.
Variable& VariableArray::operator[](int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= variables.size())
        throw Runtime::ArgumentOutOfRangeException("index");
    return variables[static_cast<std::size_t>(index)];
}

// The cast only reuses the range check above; nothing is written. The result is a copy, so
// changing it does not change the list.
Variable VariableArray::At(int index) const {
    return const_cast<VariableArray&>(*this)[index];
}

// Searches from the front, so of two variables with the same name the later one is never reached.
Runtime::Boxed VariableArray::Get(const std::string& name) const {
    for (const auto& v : variables)
        if (v.Name() == name)
            return v.GetValue();
    return Runtime::Boxed();
}

// Destroyed objects stay in the result as null entries, which keeps every index in step with the
// stored list. The array holds strong pointers for as long as it lives.
Runtime::Array<std::shared_ptr<Engine::Object>> OBVariables::objectValues() const {
    Runtime::Array<std::shared_ptr<Engine::Object>> out;
    out.reserve(objectValues_.size());
    for (const auto& ref : objectValues_)
        out.push_back(ref.Lock());
    return out;
}

// Replaces the whole list with weak handles. Unlike SetValue, it does not check the elements
// against variableType.
void OBVariables::SetobjectValues(const Runtime::Array<std::shared_ptr<Engine::Object>>& values) {
    objectValues_.assign(values.begin(), values.end());
}

// Handles are counted, not living objects: three stored objects of which one was destroyed still
// give 3, the length of objectValues().
int OBVariables::Size() const {
    if (!objectValues_.empty())
        return static_cast<int>(objectValues_.size());
    return static_cast<int>(dataValues.size());
}

// Only the first entry is asked. When that one is null or destroyed the kind's type is returned,
// even if later entries are alive.
std::type_index OBVariables::ValueType() const {
    if (variableType == VariableType::AssetReference)
        return KindType(variableType);
    if (IsObjectKind(variableType)) {
        if (!objectValues_.empty())
            if (auto first = objectValues_.front().Lock())
                return typeid(*first);
    }
    return KindType(variableType);
}

void OBVariables::SetValue(const Runtime::Boxed& values) {
    // Tested before the values are read, so even null is refused for this kind.
    if (variableType == VariableType::AssetReference)
        KindError(variableType);
    const auto elements = Elements(values);
    if (IsObjectKind(variableType)) {
        // The new list is built aside and moved in once every element fits. If the third of five
        // is refused, the stored array stays as it was; the texts below work the same way.
        std::vector<Engine::Ref<Engine::Object>> objects;
        for (const auto& e : elements)
            objects.emplace_back(ObjectOfKind(e, variableType));
        objectValues_ = std::move(objects);
        return;
    }
    std::vector<std::string> texts;
    for (const auto& e : elements)
        texts.push_back(Encode(e, variableType));
    dataValues = std::move(texts);
}

Runtime::Boxed OBVariables::GetValue() const {
    switch (variableType) {
    case VariableType::Object:
    case VariableType::GameObject:
    case VariableType::Component:
        return Runtime::Box(objectValues());
    case VariableType::Boolean:
        return DecodeArray<bool>(dataValues, &DataConverter::ToBoolean);
    case VariableType::Integer:
        return DecodeArray<std::int32_t>(dataValues, &DataConverter::ToInt32);
    case VariableType::Float:
        return DecodeArray<float>(dataValues, &DataConverter::ToSingle);
    case VariableType::String:
        return DecodeArray<std::string>(dataValues, &DataConverter::ToString);
    case VariableType::Color:
        return DecodeArray<Engine::Color>(dataValues, &DataConverter::ToColor);
    case VariableType::Vector2:
        return DecodeArray<Engine::Vector2>(dataValues, &DataConverter::ToVector2);
    case VariableType::Vector3:
        return DecodeArray<Engine::Vector3>(dataValues, &DataConverter::ToVector3);
    case VariableType::Vector4:
        return DecodeArray<Engine::Vector4>(dataValues, &DataConverter::ToVector4);
    // AssetReference has no array form and ends here along with numbers outside the enumeration.
    default:
        KindError(variableType);
    }
}

OBVariables& OBVariableses::operator[](int index) {
    // The test for a list must come first, because reading the size dereferences the optional. A
    // missing list thus acts like an empty one: every index is out of range.
    if (!oBVariableses || index < 0 || static_cast<std::size_t>(index) >= oBVariableses->size())
        throw Runtime::ArgumentOutOfRangeException("index");
    return (*oBVariableses)[static_cast<std::size_t>(index)];
}

OBVariables OBVariableses::At(int index) const {
    return const_cast<OBVariableses&>(*this)[index];
}

// A missing list and an unknown name give the same empty value. The first match wins.
Runtime::Boxed OBVariableses::Get(const std::string& name) const {
    if (!oBVariableses)
        return Runtime::Boxed();
    for (const auto& v : *oBVariableses)
        if (v.Name() == name)
            return v.GetValue();
    return Runtime::Boxed();
}

} // namespace Orbina::Framework::Lunexs::Views
