#pragma once
// View variables: values set on a Lua-bound behaviour in the scene editor and injected into its
// script's environment. A Variable holds one value, an OBVariables an array; object kinds keep
// the engine objects (as weak handles: a variable never keeps a destroyed object alive), asset
// references are kept as they are, every other kind as Base64 text of DataConverter.
//
// SetValue with a value of another kind than the variable's is an InvalidCastException; a kind
// outside the enumeration (and, for arrays, AssetReference) is a NotSupportedException. Decoding
// never fails (the kind's default).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/addressables/AssetReference.h"
#include "platform/runtime/TypeRegistry.h"

namespace Orbina::Framework::Lunexs::Views {

enum class VariableType {
    Object = 0,
    GameObject = 1,
    Component = 2,
    Boolean = 3,
    Integer = 4,
    Float = 5,
    String = 6,
    Color = 7,
    Vector2 = 8,
    Vector3 = 9,
    Vector4 = 10,
    AssetReference = 11,
};

class Variable {
public:
    using AssetReferencePtr = std::shared_ptr<Engine::AddressableAssets::AssetReference>;

    std::string name;
    std::string dataValue;
    AssetReferencePtr r;
    VariableType variableType = VariableType::Object;

    virtual ~Variable() = default;

    std::shared_ptr<Engine::Object> objectValue() const { return objectValue_.Lock(); }
    void SetobjectValue(const std::shared_ptr<Engine::Object>& value) { objectValue_ = value; }

    virtual const std::string& Name() const { return name; }
    virtual void SetName(std::string value) { name = std::move(value); }
    virtual VariableType GetVariableType() const { return variableType; }
    // The value's type: the value kinds' own types; for the object kinds (and asset references)
    // the stored object's run-time type, or the kind's type when none is stored.
    virtual std::type_index ValueType() const;
    virtual void SetValue(const Runtime::Boxed& value);
    virtual Runtime::Boxed GetValue() const;

    // Typed forms that cast (InvalidCastException when the value is not a T).
    template <class T>
    T GetValue() const {
        return Runtime::Unbox<T>(GetValue());
    }
    template <class T>
    void SetValue(const T& value) {
        SetValue(Runtime::Box(value));
    }

private:
    Engine::Ref<Engine::Object> objectValue_;
};

class VariableArray {
public:
    std::vector<Variable> variables;

    VariableArray() = default;
    explicit VariableArray(std::vector<Variable> list) : variables(std::move(list)) {}

    const std::vector<Variable>& Variables() const { return variables; }
    // ArgumentOutOfRangeException outside the list.
    Variable& operator[](int index);
    Variable At(int index) const;
    // The value of the first variable named exactly `name`; none when nothing matches.
    Runtime::Boxed Get(const std::string& name) const;
    template <class T>
    T Get(const std::string& name) const {
        return Runtime::Unbox<T>(Get(name));
    }
    std::vector<Variable> ToList() const { return variables; }
};

class OBVariables {
public:
    std::string name;
    std::vector<std::string> dataValues;
    VariableType variableType = VariableType::Object;

    virtual ~OBVariables() = default;

    Runtime::Array<std::shared_ptr<Engine::Object>> objectValues() const;
    void SetobjectValues(const Runtime::Array<std::shared_ptr<Engine::Object>>& values);

    // The number of stored objects when there are any, else of stored texts.
    int Size() const;
    virtual const std::string& Name() const { return name; }
    virtual void SetName(std::string value) { name = std::move(value); }
    virtual VariableType GetVariableType() const { return variableType; }
    // The element type: for the object kinds the first stored object's run-time type, or the
    // kind's type when none is stored.
    virtual std::type_index ValueType() const;
    // Takes any sequence (a registered container or a Lua table).
    virtual void SetValue(const Runtime::Boxed& values);
    // The stored objects for the object kinds; a new typed array for the value kinds.
    virtual Runtime::Boxed GetValue() const;

    template <class T>
    Runtime::Array<T> GetValue() const {
        return Runtime::Unbox<Runtime::Array<T>>(GetValue());
    }

private:
    std::vector<Engine::Ref<Engine::Object>> objectValues_;
};

class OBVariableses {
public:
    std::optional<std::vector<OBVariables>> oBVariableses;

    OBVariableses() = default;
    explicit OBVariableses(std::vector<OBVariables> list) : oBVariableses(std::move(list)) {}

    // None when there is no list.
    std::optional<std::vector<OBVariables>> Variables() const { return oBVariableses; }
    OBVariables& operator[](int index);
    OBVariables At(int index) const;
    Runtime::Boxed Get(const std::string& name) const;
    template <class T>
    Runtime::Array<T> Get(const std::string& name) const {
        return Runtime::Unbox<Runtime::Array<T>>(Get(name));
    }
    std::vector<OBVariables> ToList() const { return oBVariableses.value_or(std::vector<OBVariables>{}); }
};

ORBINA_TYPE(VariableType, "Orbina.Framework.Lunexs.Views.VariableType", "orbina_framework_behaviours") {
    ORBINA_ENUM_VALUE(Object);
    ORBINA_ENUM_VALUE(GameObject);
    ORBINA_ENUM_VALUE(Component);
    ORBINA_ENUM_VALUE(Boolean);
    ORBINA_ENUM_VALUE(Integer);
    ORBINA_ENUM_VALUE(Float);
    ORBINA_ENUM_VALUE(String);
    ORBINA_ENUM_VALUE(Color);
    ORBINA_ENUM_VALUE(Vector2);
    ORBINA_ENUM_VALUE(Vector3);
    ORBINA_ENUM_VALUE(Vector4);
    ORBINA_ENUM_VALUE(AssetReference);
}

ORBINA_TYPE(Variable, "Orbina.Framework.Lunexs.Views.Variable", "orbina_framework_behaviours") {
    using V = Variable;
    ORBINA_FIELD(name);
    t.Property<&V::objectValue, &V::SetobjectValue>("objectValue");
    ORBINA_FIELD(dataValue);
    ORBINA_FIELD(r);
    ORBINA_FIELD(variableType);
    t.Property<&V::Name, &V::SetName>("Name");
    t.Property<&V::GetVariableType>("VariableType");
    t.Property<&V::ValueType>("ValueType");
    t.Method<static_cast<void (V::*)(const Runtime::Boxed&)>(&V::SetValue)>("SetValue");
    t.Method<static_cast<Runtime::Boxed (V::*)() const>(&V::GetValue)>("GetValue");
}

ORBINA_TYPE(VariableArray, "Orbina.Framework.Lunexs.Views.VariableArray", "orbina_framework_behaviours") {
    using A = VariableArray;
    ORBINA_FIELD(variables);
    t.Property<&A::Variables>("Variables");
    t.Method<&A::At>("get_Item");
    t.Method<static_cast<Runtime::Boxed (A::*)(const std::string&) const>(&A::Get)>("Get");
    ORBINA_METHOD(ToList);
}

ORBINA_TYPE(OBVariables, "Orbina.Framework.Lunexs.Views.OBVariables", "orbina_framework_behaviours") {
    using V = OBVariables;
    ORBINA_FIELD(name);
    t.Property<&V::objectValues, &V::SetobjectValues>("objectValues");
    ORBINA_FIELD(dataValues);
    ORBINA_FIELD(variableType);
    t.Property<&V::Size>("Size");
    t.Property<&V::Name, &V::SetName>("Name");
    t.Property<&V::GetVariableType>("VariableType");
    t.Property<&V::ValueType>("ValueType");
    t.Method<&V::SetValue>("SetValue");
    t.Method<static_cast<Runtime::Boxed (V::*)() const>(&V::GetValue)>("GetValue");
}

ORBINA_TYPE(OBVariableses, "Orbina.Framework.Lunexs.Views.OBVariableses", "orbina_framework_behaviours") {
    using A = OBVariableses;
    ORBINA_FIELD(oBVariableses);
    t.Property<&A::Variables>("Variables");
    t.Method<&A::At>("get_Item");
    t.Method<static_cast<Runtime::Boxed (A::*)(const std::string&) const>(&A::Get)>("Get");
    ORBINA_METHOD(ToList);
}

} // namespace Orbina::Framework::Lunexs::Views
