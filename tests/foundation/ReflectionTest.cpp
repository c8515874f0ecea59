/*
 * Exercises lookup and invocation by name on objects and types, and then the search for types
 * across loaded modules. The first half wraps a target with Reflection() and passes the wrapper to
 * getters, setters and invokers, checking which members are visible and when a miss gives null or
 * throws. The second half works on lists of modules, filtered by name patterns, and compares the
 * types or new instances found. The expected sets depend on how the test types are split over two
 * modules: Derived and AbstractShape in reflect_tests_a, and Far, NoDefault and Throwing in
 * reflect_tests_b. Some tests also capture the engine log, because search failures are logged
 * instead of thrown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ReflectionTestTypes.h"
#include "foundation/reflection/ReflectionExtensions.h"
#include "foundation/reflection/ReflectionUtil.h"
#include "platform/engine/Debug.h"
#include "platform/runtime/Exceptions.h"

namespace {

using namespace Orbina::Tests::Reflect;
using Orbina::App::Extensions::BindingFlags;
using Orbina::App::Extensions::ReflectionExtensions;
using Orbina::App::Util::Assemblies;
using Orbina::App::Util::Assembly;
using Orbina::App::Util::ReflectionUtil;
using Runtime::Boxed;
using Args = std::vector<Boxed>;
using RE = ReflectionExtensions;
using ::testing::UnorderedElementsAre;

// Records the engine log.
class EngineLog {
public:
    // The sink keeps a pointer to this object, so the recorder must stay where it is and remain
    // alive for as long as the sink is set.
    EngineLog() {
        Engine::Debug::SetStdoutEnabled(false);
        Engine::Debug::SetSink(
            [this](Engine::LogType type, const std::string& text) { entries.emplace_back(type, text); });
    }
    // Clears the sink before entries goes away. Otherwise the next log call would write through a
    // pointer to a dead recorder.
    ~EngineLog() { Engine::Debug::SetSink({}); }
    std::vector<std::pair<Engine::LogType, std::string>> entries;
};

// ---------------------------------------------------------------------------------------------
// ReflectionExtensions

TEST(ReflectionExtensionsTest, MissingMembersGiveNullOrANullReferenceWhenAsked) {
    // Without the extra flag a miss is quiet: reads and calls give null, and writes do nothing.
    const auto w = RE::Reflection(Runtime::Box(std::make_shared<Derived>()));
    EXPECT_TRUE(RE::GetPropertyValue(w, "missing").IsNull());
    EXPECT_TRUE(RE::GetFieldValue(w, "missing").IsNull());
    EXPECT_TRUE(RE::Invoke(w, "missing").IsNull());
    EXPECT_NO_THROW(RE::SetPropertyValue(w, "missing", 1));
    EXPECT_NO_THROW(RE::SetFieldValue(w, "missing", 1));
    // The trailing true turns the same misses into exceptions, for reads, writes and calls alike.
    EXPECT_THROW(RE::GetPropertyValue(w, "missing", true), Runtime::NullReferenceException);
    EXPECT_THROW(RE::GetFieldValue(w, "missing", true), Runtime::NullReferenceException);
    EXPECT_THROW(RE::SetPropertyValue(w, "missing", 1, true), Runtime::NullReferenceException);
    EXPECT_THROW(RE::SetFieldValue(w, "missing", 1, true), Runtime::NullReferenceException);
    EXPECT_THROW(RE::InvokeEx(w, "missing", true), Runtime::NullReferenceException);
    EXPECT_THROW(RE::InvokeEx<int>(w, "missing", true), Runtime::NullReferenceException);
    // A quiet miss has to return something of the requested type, and for int that is 0. The
    // caller cannot tell it from a method that really returned 0.
    EXPECT_EQ(RE::InvokeEx<int>(w, "missing", false), 0);
}

TEST(ReflectionExtensionsTest, FieldLookupsWalkUpToPrivateBaseFields) {
    auto d = std::make_shared<Derived>();
    const auto w = RE::Reflection(Runtime::Box(d));
    // The field "secret" is declared by Base, so it is found only because the lookup goes on from
    // Derived to its base class.
    EXPECT_EQ(RE::GetFieldValue(w, "secret"), Boxed(42));
    EXPECT_EQ(RE::GetFieldValue(w, "hidden"), Boxed(7));
    // Writes take the same path up the base classes as reads, so the value read back is the
    // changed one.
    RE::SetFieldValue(w, "secret", 43);
    EXPECT_EQ(RE::GetFieldValue<int>(w, "secret"), 43);
    // Instance lookups leave static fields out.
    EXPECT_TRUE(RE::GetFieldValue(w, "counter").IsNull());
}

TEST(ReflectionExtensionsTest, PropertiesAreLookedForOnTheClassAlone) {
    // Unlike the field lookups, property lookups on an instance do let static members through:
    // Label is found here, while the static field "counter" is not found on an instance.
    const auto w = RE::Reflection(Runtime::Box(std::make_shared<Derived>()));
    EXPECT_EQ(RE::GetPropertyValue(w, "Size"), Boxed(10));
    EXPECT_EQ(RE::GetPropertyValue(w, "Label"), Boxed("L")); // static, through an instance
    EXPECT_EQ(RE::GetPropertyValue(w, "Level"), Boxed(3));   // the base's public one is part of the class
    RE::SetPropertyValue(w, "Size", 12);
    EXPECT_EQ(RE::GetPropertyValue<int>(w, "Size"), 12);
}

TEST(ReflectionExtensionsTest, ArgumentTypesChooseTheOverload) {
    // Invoke first looks for an overload whose parameters match the runtime types of the arguments
    // exactly. Two ints find the adding Add, which gives 3, and one string finds the other, which
    // gives "x!". If that fails it goes by name alone, and with two methods named Add this is
    // ambiguous.
    const auto w = RE::Reflection(Runtime::Box(std::make_shared<Derived>()));
    struct Case {
        Args args;
        Boxed result; // null: ambiguous
    };
    const Case cases[] = {
        {{1, 2}, 3},
        {{"x"}, "x!"},
        {{1LL, 2LL}, nullptr},   // no exact overload: by name, and the name has two
        {{Boxed(), 2}, nullptr}, // a null argument: by name
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        // A null result marks a case that must throw, so a call that really returns null cannot be
        // listed in this table.
        if (c.result.IsNull()) {
            EXPECT_THROW(RE::Invoke(w, "Add", c.args), Runtime::AmbiguousMatchException);
        } else {
            EXPECT_EQ(RE::Invoke(w, "Add", c.args), c.result);
        }
    }
    // A null argument looks the method up by name alone, which finds the one Echo.
    EXPECT_EQ(RE::Invoke(w, "Echo", Args{Boxed()}), Boxed("none"));
    EXPECT_EQ(RE::Invoke<std::string>(w, "Echo", Args{Runtime::Box(std::make_shared<Base>())}), "some");
    // Explicit types.
    const Runtime::TypeInfo* text[] = {&Runtime::TypeOf<std::string>()};
    // With the parameter types spelled out, the overload is settled by them and not by the
    // arguments.
    EXPECT_EQ(RE::InvokeType(w, "Add", text, Args{"y"}), Boxed("y!"));
    EXPECT_EQ(RE::InvokeType<std::string>(w, "Add", text, Args{"z"}), "z!");
    // The call itself yields a string. Asking for an int is refused with an exception, and no
    // conversion is tried.
    EXPECT_THROW(RE::InvokeType<int>(w, "Add", text, Args{"z"}), Runtime::InvalidCastException);
}

TEST(ReflectionExtensionsTest, MethodLookupsWalkUpTheBaseClasses) {
    const auto flags = RE::GetBindingAttr(false);
    const Runtime::TypeInfo& derived = Runtime::TypeOf<Derived>();
    // The empty braces stand for an empty parameter list. Whisper belongs to Base, so finding it
    // from Derived shows the climb to the base class.
    const Runtime::MethodInfo* whisper = RE::GetMethod(derived, "Whisper", {}, flags);
    ASSERT_NE(whisper, nullptr);
    // Types are compared by address, which works because TypeOf gives the same TypeInfo object for
    // a type each time.
    EXPECT_EQ(&whisper->DeclaringType(), &Runtime::TypeOf<Base>());
    EXPECT_EQ(&RE::GetMethod(derived, "Greet", {}, flags)->DeclaringType(), &derived);
    EXPECT_EQ(RE::GetMethod(derived, "Twice", {}, flags), nullptr); // static, instance lookup
    EXPECT_NE(RE::GetMethod(derived, "Twice", {}, RE::GetBindingAttr(true)), nullptr);
    EXPECT_EQ(RE::GetMethod(derived, "missing", {}, flags), nullptr);
    // Far derives from Derived, so Whisper is now two levels up from the starting class.
    const auto w = RE::Reflection(Runtime::Box(std::make_shared<Far>()));
    EXPECT_EQ(RE::Invoke(w, "Whisper"), Boxed("psst"));
    EXPECT_EQ(RE::Invoke(w, "Secret"), Boxed(99));
    // An error raised by the invoked method is not swallowed or turned into a null result; it
    // reaches the caller of Invoke.
    EXPECT_THROW(RE::Invoke(w, "Fail"), std::runtime_error);

    EXPECT_EQ(RE::GetBindingAttr(true),
              BindingFlags::Static | BindingFlags::Public | BindingFlags::NonPublic);
    // Fields are found over the same distance, and the result still names the class that declared
    // the field, not the one the search began with.
    EXPECT_EQ(&RE::GetField(Runtime::TypeOf<Far>(), "secret", flags)->DeclaringType(),
              &Runtime::TypeOf<Base>());
    EXPECT_EQ(RE::GetProperty(Runtime::TypeOf<Far>(), "Size", flags)->Name(), "Size");
}

TEST(ReflectionExtensionsTest, TypeTargetsReachStaticMembers) {
    // The counter is static and outlives a single test, so it is set to a known value before 0 is
    // expected from it below.
    Base::counter = 0;
    // Wrapping a type instead of an object switches the lookups to static members. There is no
    // instance behind this wrapper.
    const auto w = RE::Reflection(Runtime::TypeOf<Derived>());
    EXPECT_EQ(RE::Invoke(w, "Twice", Args{4}), Boxed(8));
    EXPECT_EQ(RE::GetFieldValue(w, "counter"), Boxed(0)); // declared by the base class
    RE::SetFieldValue(w, "counter", 5);
    // Read through plain C++ here, which proves that the reflected write reached the real variable
    // and not a copy.
    EXPECT_EQ(Base::counter, 5);
    RE::SetPropertyValue(w, "Label", "M");
    EXPECT_EQ(Derived::Label(), "M");
    // Instance members are out of a static lookup's sight.
    EXPECT_TRUE(RE::GetFieldValue(w, "name").IsNull());
    // Greet exists as an instance method, yet from a type target it counts as missing: null by
    // default, and an exception when one is asked for.
    EXPECT_TRUE(RE::Invoke(w, "Greet").IsNull());
    EXPECT_THROW(RE::InvokeEx(w, "Greet", true), Runtime::NullReferenceException);
    // An instance property found on the type has no object to be read on.
    EXPECT_THROW(RE::GetPropertyValue(w, "Size"), Runtime::ArgumentException);
}

TEST(ReflectionExtensionsTest, NullTargetIsANullReference) {
    // Wrapping null is allowed and the failure comes at first use. These calls throw without the
    // extra flag, in contrast to a missing member on a real object, which is quiet by default.
    const auto w = RE::Reflection(Boxed());
    EXPECT_EQ(w.TargetType(), nullptr);
    EXPECT_THROW(RE::GetFieldValue(w, "name"), Runtime::NullReferenceException);
    EXPECT_THROW(RE::SetFieldValue(w, "name", 1), Runtime::NullReferenceException);
    EXPECT_THROW(RE::GetPropertyValue(w, "Size"), Runtime::NullReferenceException);
    EXPECT_THROW(RE::SetPropertyValue(w, "Size", 1), Runtime::NullReferenceException);
    EXPECT_THROW(RE::Invoke(w, "Greet"), Runtime::NullReferenceException);
}

TEST(ReflectionExtensionsTest, ConstructorsByExactParameterTypes) {
    const Runtime::TypeInfo& point = Runtime::TypeOf<Point>();
    // Point has a constructor for two ints but none for two doubles. Parameter types must match
    // exactly, so the doubles are not narrowed to reach the int version.
    const Runtime::TypeInfo* intInt[] = {&Runtime::TypeOf<int>(), &Runtime::TypeOf<int>()};
    const Runtime::TypeInfo* doubles[] = {&Runtime::TypeOf<double>(), &Runtime::TypeOf<double>()};
    EXPECT_EQ(RE::InvokeConstructor<std::shared_ptr<Point>>(point, intInt, Args{1, 2})->y, 2);
    // No matching constructor gives null, or an exception when the flag before the types is true.
    EXPECT_TRUE(RE::InvokeConstructor(point, doubles, Args{1.0, 2.0}).IsNull());
    EXPECT_THROW(RE::InvokeConstructor(point, true, doubles, Args{1.0, 2.0}),
                 Runtime::NullReferenceException);
    // Types without values (or values without types) are both taken as none: the parameterless one.
    EXPECT_EQ(RE::InvokeConstructor<std::shared_ptr<Point>>(point, intInt, {})->y, 0);
    // Here the values 1 and 2 come without types, so they are dropped and x is 0, not 1.
    EXPECT_EQ(RE::InvokeConstructor<std::shared_ptr<Point>>(point, false, {}, Args{1, 2})->x, 0);
    // In the typed form a quiet miss becomes an empty shared_ptr, so callers have to check it
    // before use.
    EXPECT_EQ(RE::InvokeConstructor<std::shared_ptr<Point>>(point, false, doubles, Args{1.0, 2.0}), nullptr);
    // The constructor is found this time, but a Point cannot be handed back as a string.
    EXPECT_THROW(RE::InvokeConstructor<std::string>(point, intInt, Args{1, 2}),
                 Runtime::InvalidCastException);
}

// ---------------------------------------------------------------------------------------------
// ReflectionUtil

std::vector<std::string> Names(const std::vector<const Runtime::TypeInfo*>& types) {
    // Full names stand in for type pointers, so a failed comparison prints something readable.
    std::vector<std::string> out;
    for (const auto* t : types)
        out.push_back(t->FullName());
    return out;
}

std::vector<std::string> ModuleNames(const Assemblies& modules) {
    std::vector<std::string> out;
    for (const auto& m : modules)
        out.push_back(m->GetName());
    return out;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ReflectionUtilTest, SubTypesIncludeAbstractOnesButNotTheBaseOrInterfaces) {
    // The search covers the module that declares the type argument. AbstractShape is listed
    // because this call returns types and creates nothing.
    EXPECT_THAT(Names(ReflectionUtil::FindSubTypesInTypeAssembly<IShape>()),
                UnorderedElementsAre("Orbina.Tests.Reflect.Derived", "Orbina.Tests.Reflect.AbstractShape"));
    // Base itself is left out, and its other descendants live in the second module, so Derived is
    // the whole answer until all modules are searched below.
    EXPECT_THAT(Names(ReflectionUtil::FindSubTypesInTypeAssembly<Base>()),
                UnorderedElementsAre("Orbina.Tests.Reflect.Derived"));
    EXPECT_THAT(Names(ReflectionUtil::FindSubTypesInAllAssemblies<Base>()),
                UnorderedElementsAre("Orbina.Tests.Reflect.Derived", "Orbina.Tests.Reflect.Far",
                                     "Orbina.Tests.Reflect.NoDefault", "Orbina.Tests.Reflect.Throwing"));
}

TEST(ReflectionUtilTest, SubClassesAreNewInstancesOfConcreteSubclassesAcrossModules) {
    // Has to be in place before the search, since the failures are logged while the instances are
    // being made.
    EngineLog log;
    // This search makes an object of each concrete subclass. Of the four descendants of Base,
    // NoDefault lacks a parameterless constructor and Throwing fails while being built, which
    // leaves Derived and Far.
    const auto found = ReflectionUtil::FindSubClassesInAllAssemblies<Base>();
    std::vector<std::string> kinds;
    for (const auto& b : found)
        kinds.push_back(Runtime::Box(b).Type().FullName());
    EXPECT_THAT(kinds, UnorderedElementsAre("Orbina.Tests.Reflect.Derived", "Orbina.Tests.Reflect.Far"));
    // The two that cannot be made are logged at plain level and left out.
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].first, Engine::LogType::Log);
    EXPECT_EQ(log.entries[1].first, Engine::LogType::Log);
    // The two messages are joined so that the checks below do not depend on which type was tried
    // first.
    const std::string both = log.entries[0].second + "\n" + log.entries[1].second;
    EXPECT_NE(both.find("Orbina.Runtime.MissingMemberException"), std::string::npos);
    EXPECT_NE(both.find("cannot make"), std::string::npos);

    const auto shapes = ReflectionUtil::FindSubClassesInTypeAssembly<IShape>();
    // The type search for IShape finds two types, but AbstractShape cannot be instantiated, so one
    // object remains.
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0]->Kind(), "derived");
    // Two searches give two different objects, so results are neither cached nor shared between
    // callers.
    EXPECT_NE(shapes[0], ReflectionUtil::FindSubClassesInTypeAssembly<IShape>()[0]);
}

TEST(ReflectionUtilTest, PatternsExcludeModulesByName) {
    // Patterns name the modules to leave out, not the ones to keep. This one drops names ending in
    // "_b", which here means reflect_tests_b.
    const ReflectionUtil::Patterns noB = {std::regex("_b$")};
    // A null pattern list excludes nothing, so this is the full set that the filtered results are
    // measured against.
    const Assemblies all = ReflectionUtil::GetAssemblies(nullptr);
    EXPECT_THAT(Names(ReflectionUtil::FindSubTypesInAssemblies<Base>(all, &noB)),
                UnorderedElementsAre("Orbina.Tests.Reflect.Derived"));
    // The one subclass of Derived that can be made is Far, and it lives in the excluded module.
    // Without the filter it is found again.
    EXPECT_TRUE(ReflectionUtil::FindSubClassesInAssemblies<Derived>(all, &noB).empty());
    EXPECT_EQ(ReflectionUtil::FindSubClassesInAssemblies<Derived>(all, nullptr).size(), 1u);

    const auto names = ModuleNames(all);
    EXPECT_TRUE(Has(names, "orbina_runtime"));
    EXPECT_TRUE(Has(names, "reflect_tests_a"));
    EXPECT_TRUE(Has(names, "reflect_tests_b"));
    const auto system = ModuleNames(ReflectionUtil::GetAssemblies(&ReflectionUtil::CommonAsmExceptions));
    EXPECT_FALSE(Has(system, "orbina_runtime"));
    EXPECT_TRUE(Has(system, "reflect_tests_a"));
    // Exactly one module fewer than in the full list, so the pattern removes the second test
    // module and no other.
    EXPECT_EQ(ModuleNames(ReflectionUtil::GetAssemblies(&noB)).size(), names.size() - 1);
}

// Both directions matter. A platform module that slips through would add its types to searches,
// and a pattern that is too wide would hide modules that should be searched, such as
// orbina_foundation, which shares its prefix with two platform modules.
TEST(ReflectionUtilTest, CommonPatternsMatchThePlatformModules) {
    struct Case {
        const char* module;
        bool platform;
    };
    const Case cases[] = {
        {"orbina_runtime", true},      {"Vireo.CoreModule", true},
        {"Glidex.Modules", true},      {"System.Core", true},
        {"orbina_platform_lua", true}, {"orbina_foundation", false},
        {"reflect_tests_a", false},    {"MyVireo", false},
    };
    for (const Case& c : cases) {
        const bool matched = std::any_of(
            ReflectionUtil::CommonAsmExceptions.begin(), ReflectionUtil::CommonAsmExceptions.end(),
            [&](const std::regex& re) { return std::regex_search(c.module, re); });
        EXPECT_EQ(matched, c.platform) << c.module;
    }
}

TEST(ReflectionUtilTest, FindTypesByFullName) {
    const std::string derived = "Orbina.Tests.Reflect.Derived";
    EXPECT_EQ(ReflectionUtil::FindType("reflect_tests_a", derived), &Runtime::TypeOf<Derived>());
    // The type exists, but not in the module asked for. That gives null and not an exception.
    EXPECT_EQ(ReflectionUtil::FindType("reflect_tests_b", derived), nullptr);
    // With several modules a miss in the first does not end the search: reflect_tests_b lacks the
    // type, and reflect_tests_a then supplies it.
    EXPECT_EQ(ReflectionUtil::FindType(ReflectionUtil::Names{"reflect_tests_b", "reflect_tests_a"}, derived),
              &Runtime::TypeOf<Derived>());
    EXPECT_EQ(ReflectionUtil::FindType(*Assembly::Of(Runtime::TypeOf<Far>()), "Orbina.Tests.Reflect.Far"),
              &Runtime::TypeOf<Far>());
    EXPECT_EQ(ReflectionUtil::FindType(ReflectionUtil::GetAssemblies(nullptr), "Orbina.Tests.Reflect.Nope"),
              nullptr);
    EXPECT_EQ(ReflectionUtil::SearchType(derived, &ReflectionUtil::CommonAsmExceptions),
              &Runtime::TypeOf<Derived>());
    // The built-in int is registered under this full name in a platform module. It is found with
    // no exclusions and lost once the common patterns filter that module out.
    EXPECT_EQ(ReflectionUtil::SearchType("System.Int32", nullptr), &Runtime::TypeOf<int>());
    EXPECT_EQ(ReflectionUtil::SearchType("System.Int32", &ReflectionUtil::CommonAsmExceptions), nullptr);

    // Names that the given modules do not hold are dropped without a placeholder. Three are asked
    // for and two come back, so results cannot be matched to the request by position.
    EXPECT_THAT(Names(ReflectionUtil::FindTypes(
                    ReflectionUtil::Names{"reflect_tests_b"},
                    {"Orbina.Tests.Reflect.Far", derived, "Orbina.Tests.Reflect.Throwing"})),
                UnorderedElementsAre("Orbina.Tests.Reflect.Far", "Orbina.Tests.Reflect.Throwing"));
    EXPECT_THAT(Names(ReflectionUtil::SearchTypes({derived, "Orbina.Tests.Reflect.Far"}, nullptr)),
                UnorderedElementsAre(derived, "Orbina.Tests.Reflect.Far"));
    EXPECT_THAT(Names(ReflectionUtil::GetTypes(ReflectionUtil::Names{"reflect_tests_b"})),
                UnorderedElementsAre("Orbina.Tests.Reflect.Far", "Orbina.Tests.Reflect.NoDefault",
                                     "Orbina.Tests.Reflect.Throwing"));
}

// A module whose type listing fails.
class BrokenAssembly : public Assembly {
public:
    BrokenAssembly() : Assembly("broken", "broken, Version=1.0") {}
    std::vector<const Runtime::TypeInfo*> GetTypes() const override {
        // Counted before the throw, so failed attempts are included and the test can tell whether
        // a listing was tried again.
        ++listings;
        throw Runtime::IOException("listing failed");
    }
    // Mutable because GetTypes is const and still has to count its calls.
    mutable int listings = 0;
};

TEST(ReflectionUtilTest, ModuleWhoseListingFailedIsSkippedFromThenOn) {
    EngineLog log;
    auto broken = std::make_shared<BrokenAssembly>();
    // The failing module comes first, so the three types found below also prove that its error
    // does not stop the modules after it.
    const Assemblies modules = {broken, Assembly::Of(Runtime::TypeOf<Far>())};
    EXPECT_EQ(ReflectionUtil::GetTypes(modules).size(), 3u);
    ASSERT_EQ(log.entries.size(), 1u);
    // The logged text is the full name of the exception type, a colon and its message.
    EXPECT_EQ(log.entries[0], std::make_pair(Engine::LogType::Log,
                                             std::string("Orbina.Runtime.IOException: listing failed")));

    // From here on the broken module must not be asked again, whichever search is used: by type,
    // by subtype or by new instances. The counters at the end check this, with one listing and one
    // log entry in total.
    EXPECT_EQ(ReflectionUtil::GetTypes(modules).size(), 3u);
    EXPECT_TRUE(ReflectionUtil::GetTypes(*broken).empty());
    EXPECT_TRUE(ReflectionUtil::FindSubTypesInAssemblies<Base>({broken}, nullptr).empty());
    EXPECT_TRUE(ReflectionUtil::FindSubClassesInAssemblies<Base>({broken}, nullptr).empty());
    // Another module object with the same full name is skipped too.
    EXPECT_TRUE(ReflectionUtil::GetTypes(*std::make_shared<BrokenAssembly>()).empty());
    // The object made in the line above has a counter of its own, so this number speaks for the
    // first module alone. The log size below covers them both.
    EXPECT_EQ(broken->listings, 1);
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST(ReflectionUtilTest, IsNumber) {
    struct Case {
        // Held by reference, so the table points at the registered type objects themselves and
        // makes no copies of them.
        const Runtime::TypeInfo& type;
        bool number;
    };
    // The rule is narrower than arithmetic types in C++: bool and char16_t are integral there but
    // do not count as numbers here, while Decimal does.
    const Case cases[] = {
        {Runtime::TypeOf<std::int8_t>(), true},
        {Runtime::TypeOf<std::uint8_t>(), true},
        {Runtime::TypeOf<std::int16_t>(), true},
        {Runtime::TypeOf<std::uint16_t>(), true},
        {Runtime::TypeOf<int>(), true},
        {Runtime::TypeOf<unsigned>(), true},
        {Runtime::TypeOf<long long>(), true},
        {Runtime::TypeOf<unsigned long long>(), true},
        {Runtime::TypeOf<float>(), true},
        {Runtime::TypeOf<double>(), true},
        {Runtime::TypeOf<Runtime::Decimal>(), true},
        {Runtime::TypeOf<bool>(), false},
        {Runtime::TypeOf<char16_t>(), false},
        {Runtime::TypeOf<Color>(), false},
        {Runtime::TypeOf<std::string>(), false},
        {Runtime::TypeOf<Point>(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReflectionUtil::IsNumber(c.type), c.number) << c.type.FullName();
}

} // namespace
