// Mapping read JSON onto records: fields, properties, nested records, lists, dictionaries, enums,
// vectors and dates, from whatever the lenient reader makes of the input.
#include "FuzzSupport.h"
#include "foundation/json/OBJson.h"
#include "platform/engine/EngineTypes.h"

namespace FuzzTypes {

enum class Tint { None = 0, Red = 2, Blue = 4 };
ORBINA_TYPE(Tint, "Orbina.Fuzz.Tint", "fuzz") {
    t.Flags();
    ORBINA_ENUM_VALUE(None);
    ORBINA_ENUM_VALUE(Red);
    ORBINA_ENUM_VALUE(Blue);
}

struct Inner {
    int n = 0;
    std::string s;
    double d = 0;
    bool b = false;
    long long l = 0;
};
ORBINA_TYPE(Inner, "Orbina.Fuzz.Inner", "fuzz") {
    ORBINA_FIELD(n);
    ORBINA_FIELD(s);
    ORBINA_FIELD(d);
    ORBINA_FIELD(b);
    ORBINA_FIELD(l);
}

struct Outer {
    int Value = -1;
    std::shared_ptr<Inner> inner;
    Runtime::Array<int> numbers;
    std::shared_ptr<std::vector<Inner>> items;
    Runtime::OrderedDictionary<std::string, double> weights;
    Tint tint = Tint::None;
    Engine::Vector3 position;
    Runtime::DateTime when;
};
ORBINA_TYPE(Outer, "Orbina.Fuzz.Outer", "fuzz") {
    ORBINA_FIELD(Value);
    ORBINA_FIELD(inner);
    ORBINA_FIELD(numbers);
    ORBINA_FIELD(items);
    ORBINA_FIELD(weights);
    ORBINA_FIELD(tint);
    ORBINA_FIELD(position);
    ORBINA_FIELD(when);
}

} // namespace FuzzTypes

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = FuzzSupport::Text(data, size);
    std::optional<Orbina::OBJsonObject> json = Orbina::OBJson::DeserializeSafeMode(text);
    if (!json)
        return 0;
    FuzzSupport::Expected([&] { (void)json->To(Runtime::TypeOf<FuzzTypes::Outer>()); });
    FuzzSupport::Expected([&] { (void)json->To(Runtime::TypeOf<std::vector<FuzzTypes::Inner>>()); });
    (void)json->To<FuzzTypes::Outer>();
    return 0;
}
