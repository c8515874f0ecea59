#pragma once
// Records of every member kind the JSON mapping fills: fields, an ignored field, a nested record,
// lists, dictionaries, a flags enum, a vector, a date, properties and a getter. Shared by the
// mapping tests and the mapping fuzz target.
#include <memory>
#include <string>
#include <vector>

#include "foundation/json/OBJson.h"
#include "platform/engine/EngineTypes.h"

namespace MappingTestTypes {

enum class Tint { None = 0, Red = 2, Blue = 4 };
ORBINA_TYPE(Tint, "Orbina.Tests.Tint", "foundation_tests") {
    t.Flags();
    ORBINA_ENUM_VALUE(None);
    ORBINA_ENUM_VALUE(Red);
    ORBINA_ENUM_VALUE(Blue);
}

struct Inner {
    int n = 0;
    std::string s;
};
ORBINA_TYPE(Inner, "Orbina.Tests.Inner", "foundation_tests") {
    ORBINA_FIELD(n);
    ORBINA_FIELD(s);
}

class Outer {
public:
    int Value = -1;               // a field: exact name only
    std::string skipped = "keep"; // marked ignore
    std::shared_ptr<Inner> inner;
    Runtime::Array<int> numbers;
    std::shared_ptr<std::vector<Inner>> items;
    Runtime::OrderedDictionary<std::string, double> weights;
    Tint tint = Tint::None;
    Engine::Vector3 position;
    Runtime::DateTime when;
    int Count() const { return count_; } // a property: Count, else count
    void SetCount(int v) { count_ = v; }
    int ReadOnly() const { return 5; }

private:
    int count_ = 0;
};
ORBINA_TYPE(Outer, "Orbina.Tests.Outer", "foundation_tests") {
    ORBINA_FIELD(Value);
    ORBINA_FIELD(skipped, Orbina::OBJsonIgnoreAttribute);
    ORBINA_FIELD(inner);
    ORBINA_FIELD(numbers);
    ORBINA_FIELD(items);
    ORBINA_FIELD(weights);
    ORBINA_FIELD(tint);
    ORBINA_FIELD(position);
    ORBINA_FIELD(when);
    ORBINA_PROPERTY(Count);
    ORBINA_GETTER(ReadOnly);
}

struct NoDefault {
    explicit NoDefault(int) {}
};
ORBINA_TYPE(NoDefault, "Orbina.Tests.NoDefault", "foundation_tests") {}

} // namespace MappingTestTypes
