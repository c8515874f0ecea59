/*
 * Pins how configurations parse their text, convert values on reading and combine with one
 * another. Lines of a properties text become stored texts; a typed getter passes them through
 * converters, the latest added first, and falls back to a default when the key is absent. A
 * composite puts a writable memory layer ahead of its files, and a subset is a view that adds a
 * prefix and reads and writes the configuration beneath. Many failures are checked by their
 * message as well as their type, because the wording names the line, value or target type.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/app/config/AlreadyExistsException.h"
#include "foundation/app/config/CompositeConfiguration.h"
#include "foundation/app/config/MemoryConfiguration.h"
#include "foundation/app/config/SubsetConfiguration.h"
#include "platform/engine/EngineTypes.h"
#include "platform/runtime/Text.h"
#include "support/EngineHarness.h"

namespace Orbina::Modules::Configurations {
namespace {

using Runtime::Boxed;
using Strings = std::vector<std::optional<std::string>>;

std::shared_ptr<PropertiesConfiguration> Props(const std::string& text) {
    return std::make_shared<PropertiesConfiguration>(text);
}

// Runs f and returns the message of the E it throws. An exception of another type passes through
// and fails the test. If nothing is thrown, ADD_FAILURE records that and the function goes on to
// return an empty text; FAIL could not be used because it returns void.
template <class E>
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    }
    ADD_FAILURE() << "no exception of the expected kind";
    return {};
}

TEST(PropertiesText, LinesParseIntoKeysAndValues) {
    // CR LF, LF and a lone CR all end a line. The first equals sign splits it, so the value of a
    // keeps its second one, and blanks around key and value are dropped. A hash starts a comment
    // at the beginning of a line, even after blanks, but is ordinary text inside a value. Keys
    // come back in file order.
    auto c = Props("a=b=c\r\n  spaced  =  value  \n#x=1\n//y=1\n   # z\n\nhash=b#c\rlast=1");
    EXPECT_EQ(c->GetKeys(), (std::vector<std::string>{"a", "spaced", "hash", "last"}));
    EXPECT_EQ(c->GetString("a"), "b=c");
    EXPECT_EQ(c->GetString("spaced"), "value");
    EXPECT_EQ(c->GetString("hash"), "b#c");
    EXPECT_EQ(c->GetString("last"), "1");
    EXPECT_FALSE(c->ContainsKey("#x"));
    EXPECT_FALSE(c->ContainsKey("A")) << "keys are case-sensitive";
}

TEST(PropertiesText, MalformedLinesNameTheTrimmedLine) {
    // The lines lack a key, a value or the equals sign. The expected message quotes the line after
    // trimming, so "  a =  " is reported as "a =".
    for (const std::string line : {"a=", "=b", "ab", "  a =  "}) {
        SCOPED_TRACE(line);
        const std::string trimmed = Runtime::Text::Trim(line);
        EXPECT_EQ(MessageOf<Runtime::FormatException>([&] { Props("ok=1\n" + line); }),
                  "This line is not formatted correctly.line:" + trimmed);
    }
    EXPECT_EQ(MessageOf<AlreadyExistsException>([] { Props("k=1\n k = 2 "); }),
              "This key already exists.line:k = 2");
}

TEST(TypedGetters, ConvertStoredTextsAndFallBackToDefaults) {
    auto c = Props("yes= YES \nno=No\nt=true\ni=-42\nl=9000000000\ns=7\nf=2.5\nd=1e300\n"
                   "v=1.2.3\ndt=2024-01-02T03:04:05\ncol=#FF000080\nname=lime\nv3=(1, 2, 3)\nrect=1,2,3,4");
    EXPECT_TRUE(c->GetBoolean("yes"));
    // The default passed here is the opposite of the stored value, so false cannot come from the
    // fallback.
    EXPECT_FALSE(c->GetBoolean("no", true));
    EXPECT_TRUE(c->GetBoolean("t"));
    EXPECT_EQ(c->GetInt("i"), -42);
    EXPECT_EQ(c->GetLong("l"), 9000000000LL);
    EXPECT_EQ(c->GetShort("s"), 7);
    EXPECT_FLOAT_EQ(c->GetFloat("f"), 2.5f);
    EXPECT_DOUBLE_EQ(c->GetDouble("d"), 1e300);
    EXPECT_EQ(c->GetVersion("v"), Runtime::Version(1, 2, 3));
    EXPECT_EQ(c->GetDateTime("dt"), Runtime::DateTime(2024, 1, 2, 3, 4, 5));
    // Eight digits are red, green, blue and alpha in that order; hex 80 is 128, hence 128/255 for
    // alpha.
    const auto red = c->GetObject<Engine::Color>("col");
    EXPECT_NEAR(red.r, 1.0f, 1e-6);
    EXPECT_NEAR(red.a, 128.0f / 255.0f, 1e-6);
    EXPECT_NEAR(c->GetObject<Engine::Color>("name").g, 1.0f, 1e-6);
    EXPECT_EQ(c->GetObject<Engine::Vector3>("v3"), Engine::Vector3(1, 2, 3));
    const auto rect = c->GetObject<Engine::Rect>("rect");
    EXPECT_EQ(rect.width, 3.0f);
    EXPECT_EQ(rect.height, 4.0f);

    // An absent key gives the passed default, or else an empty value of the type. For a version
    // that is 1.0.0 and for a date the smallest one.
    EXPECT_EQ(c->GetInt("absent"), 0);
    EXPECT_EQ(c->GetInt("absent", 5), 5);
    EXPECT_EQ(c->GetString("absent"), std::nullopt);
    EXPECT_EQ(c->GetVersion("absent"), Runtime::Version(1, 0, 0));
    EXPECT_EQ(c->GetDateTime("absent"), Runtime::DateTime::MinValue());
    EXPECT_FALSE(c->GetBoolean("absent"));
}

TEST(TypedGetters, FormattedStringUsesCompositeFormat) {
    auto c = Props("greet={0} has {1:F1} points");
    const std::vector<Boxed> args{Boxed("Ann"), Boxed(2.25)};
    // 2.25 is exact in binary, so this pins that a tie is rounded away from zero; rounding to even
    // would give 2.2.
    EXPECT_EQ(c->GetFormattedString("greet", args), "Ann has 2.3 points");
    EXPECT_EQ(c->GetFormattedString("absent", args), std::nullopt);
}

// The default converter's targets the getters above do not reach, each read from a text.
TEST(Converters, DefaultConverterTargetsFromText) {
    auto c = std::make_shared<MemoryConfiguration>();
    struct Case {
        const Runtime::TypeInfo& type;
        std::string text;
        Boxed expected; // null: a format error naming the value and the type is expected
    };
    // Numbers outside the target's range are format errors and do not wrap: -128 fits an int8
    // while 128 fails. A version takes two to four parts, none of them negative. For vectors,
    // blanks and outer parentheses are ignored and empty pieces skipped, so 1,,2 makes a Vector2.
    // A three-digit colour gets full alpha, and colour names ignore case.
    const std::vector<Case> cases{
        {Runtime::TypeOf<char16_t>(), "x", Boxed(u'x')},
        {Runtime::TypeOf<std::int8_t>(), "-128", Boxed(std::int8_t{-128})},
        {Runtime::TypeOf<std::int8_t>(), "128", Boxed()},
        {Runtime::TypeOf<std::uint8_t>(), "255", Boxed(std::uint8_t{255})},
        {Runtime::TypeOf<std::uint8_t>(), "-1", Boxed()},
        {Runtime::TypeOf<std::uint16_t>(), "65535", Boxed(std::uint16_t{65535})},
        {Runtime::TypeOf<std::int16_t>(), "40000", Boxed()},
        {Runtime::TypeOf<std::uint32_t>(), "4294967295", Boxed(std::uint32_t{4294967295u})},
        {Runtime::TypeOf<std::uint64_t>(), "18446744073709551615",
         Boxed(std::uint64_t{18446744073709551615ull})},
        {Runtime::TypeOf<Runtime::Version>(), "1.2.3.4", Runtime::Box(Runtime::Version(1, 2, 3, 4))},
        {Runtime::TypeOf<Runtime::Version>(), "1", Boxed()},
        {Runtime::TypeOf<Runtime::Version>(), "1.2.3.4.5", Boxed()},
        {Runtime::TypeOf<Runtime::Version>(), "1.-2", Boxed()},
        {Runtime::TypeOf<Engine::Vector2>(), " ( 1.5 , -2 ) ", Runtime::Box(Engine::Vector2(1.5f, -2.0f))},
        {Runtime::TypeOf<Engine::Vector4>(), "1,2,3,4", Runtime::Box(Engine::Vector4(1, 2, 3, 4))},
        {Runtime::TypeOf<Engine::Vector4>(), "1,2,3", Boxed()},
        {Runtime::TypeOf<Engine::Vector2>(), "1,,2", Runtime::Box(Engine::Vector2(1, 2))},
        {Runtime::TypeOf<Engine::Vector2>(), "1,b", Boxed()},
        {Runtime::TypeOf<Engine::Rect>(), "(1,2,3)", Boxed()},
        {Runtime::TypeOf<Engine::Color>(), "#F00", Runtime::Box(Engine::Color(1, 0, 0, 1))},
        {Runtime::TypeOf<Engine::Color>(), "RED", Runtime::Box(Engine::Color(1, 0, 0, 1))},
        {Runtime::TypeOf<Engine::Color>(), "#GG0000", Boxed()},
        {Runtime::TypeOf<Engine::Color>(), "nocolour", Boxed()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type.Name() + " from \"" + k.text + "\"");
        if (k.expected.IsNull()) {
            EXPECT_EQ(MessageOf<Runtime::FormatException>([&] { c->ConvertTo(k.type, Boxed(k.text)); }),
                      "This value \"" + k.text + "\" cannot be converted to the type \"" + k.type.Name() +
                          "\"");
        } else {
            const Boxed got = c->ConvertTo(k.type, Boxed(k.text));
            // Type descriptors are compared by address, so this proves that the result has exactly
            // the requested type.
            EXPECT_EQ(&got.Type(), &k.type);
            // Boxed records compare by identity; their texts show every component.
            EXPECT_EQ(got.ToString(), k.expected.ToString());
        }
    }
    // The general conversion's own format error goes on as it is.
    EXPECT_THROW(c->ConvertTo(Runtime::TypeOf<char16_t>(), Boxed("xy")), Runtime::FormatException);
}

class ConversionFailures : public Orbina::Testing::EngineTest {};

TEST_F(ConversionFailures, FormatErrorsReachTheCallerAfterAWarning) {
    auto c = Props("one=1\nmixed=12abc\nbig=99999999999\nvec=1,2\nbadcol=#12");
    EXPECT_THROW(c->GetBoolean("one"), Runtime::FormatException);
    EXPECT_TRUE(HasLog("This value \"1\" cannot be converted to type \"Boolean\"", Engine::LogType::Warning));
    EXPECT_THROW(c->GetInt("mixed"), Runtime::FormatException);

    // Errors of other kinds become a format error carrying them.
    try {
        // The number is well formed but too large for an Int32, so the first failure is not one of
        // format; it is kept as the inner exception. The message and the inner exception are both
        // checked, hence the try block.
        c->GetInt("big");
        FAIL();
    } catch (const Runtime::FormatException& e) {
        EXPECT_EQ(e.Message(), "This value \"99999999999\" cannot be converted to the type \"Int32\"");
        EXPECT_TRUE(e.InnerException() != nullptr);
    }
    EXPECT_EQ(MessageOf<Runtime::FormatException>([&] { c->GetObject<Engine::Vector3>("vec"); }),
              "This value \"1,2\" cannot be converted to the type \"Vector3\"");
    EXPECT_THROW(c->GetObject<Engine::Color>("badcol"), Runtime::FormatException);
}

struct Point {
    int x = 0;
};
ORBINA_TYPE(Point, "Orbina.Tests.Point", "foundation_app_tests") {
    ORBINA_FIELD(x);
}

TEST_F(ConversionFailures, UnsupportedTypesFailWithoutALogLine) {
    auto c = Props("p=1");

    // The message uses the short name Point, not the full name the type was registered with.
    EXPECT_EQ(MessageOf<Runtime::NotSupportedException>([&] { c->GetObject<Point>("p"); }),
              "This value \"1\" cannot be converted to the type \"Point\"");
    // This is the wording of the log warning; the exceptions say "to the type" instead, so the two
    // can be told apart.
    EXPECT_FALSE(HasLog("cannot be converted to type"));
}

// Parses "x:<n>" into a Point; put in front of the default converter.
class PointConverter : public ITypeConverter {
public:
    bool Support(const Runtime::TypeInfo& type) const override { return &type == &Runtime::TypeOf<Point>(); }
    Boxed Convert(const Runtime::TypeInfo&, const Boxed& value) const override {
        Point p;
        // Skips the two characters "x:", so "x:41" gives 41. A text shorter than two characters
        // makes substr throw.
        p.x = Boxed(std::string(value.StringView().substr(2))).ToInt32();
        return Runtime::Box(p);
    }
};

// Claims every type and answers with a string, which is no int.
class WrongTypeConverter : public ITypeConverter {
public:
    bool Support(const Runtime::TypeInfo&) const override { return true; }
    Boxed Convert(const Runtime::TypeInfo&, const Boxed&) const override { return Boxed("text"); }
};

TEST(Converters, LaterConvertersAreAskedFirst) {
    auto c = std::make_shared<MemoryConfiguration>();
    c->SetProperty("p", Boxed("x:41"));
    c->AddTypeConverter(std::make_shared<PointConverter>());
    EXPECT_EQ(c->GetObject<Point>("p").x, 41);
    c->AddTypeConverter(std::make_shared<WrongTypeConverter>());
    // The converter added last claims Point too and is asked before PointConverter, but its text
    // cannot be unboxed as a Point. String reads go through it as well, hence "text" below in
    // place of the stored "x:41".
    EXPECT_THROW(c->GetObject<Point>("p"), Runtime::InvalidCastException);
    EXPECT_EQ(c->GetString("p"), "text");
}

TEST(Arrays, TextsSplitAtCommasAndBadPiecesBecomeEmpty) {
    auto c = Props("s=a, b\nints=1,x,3\nempty=\"\"\ncocos=[\"a\", \"b\"]\nbare=[a,b]\nnone=[]\none=x\n");
    // These values are set directly because a properties text cannot hold them: an empty value
    // would be a malformed line, and the others are not texts.
    c->SetProperty("blank", Boxed(""));
    c->SetProperty("list", Runtime::Box(std::vector<std::string>{"4", "5"}));
    c->SetProperty("same", Runtime::Box(std::vector<std::int32_t>{7, 8}));
    c->SetProperty("number", Boxed(3));

    EXPECT_EQ(c->GetArray<std::optional<std::string>>("s"), (Strings{"a", " b"}));
    // An unreadable piece does not fail the whole read: x becomes 0 and keeps its place, so
    // positions still match the text.
    EXPECT_EQ(c->GetArray<std::int32_t>("ints"), (std::vector<std::int32_t>{1, 0, 3}));
    EXPECT_TRUE(c->GetArray<std::int32_t>("blank").empty());
    // An empty text counts as no array, so the passed default is returned.
    EXPECT_EQ(c->GetArray<std::int32_t>("blank", {9}), (std::vector<std::int32_t>{9}));
    EXPECT_EQ(c->GetArray<std::int32_t>("list"), (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(c->GetArray<std::int32_t>("same"), (std::vector<std::int32_t>{7, 8}));
    EXPECT_EQ(MessageOf<Runtime::FormatException>([&] { c->GetArray<std::int32_t>("number"); }),
              "This value \"3\" cannot be converted to an \"Int32\" array.");
    // An element type without a converter is not treated as a bad piece; the whole read throws.
    EXPECT_THROW(c->GetArray<Point>("s"), Runtime::NotSupportedException);

    const auto boxed = c->GetArray("ints", Runtime::TypeOf<std::int32_t>());
    ASSERT_EQ(boxed.size(), 3u);
    EXPECT_EQ(boxed[1], Boxed(0)) << "a failed element is the type's empty value";

    // This form drops the enclosing brackets and then the quotes of each piece. Unquoted pieces
    // turn into empty elements, and [] gives one empty element instead of an empty array.
    EXPECT_EQ(c->GetCocosArray<std::optional<std::string>>("cocos"), (Strings{"a", "b"}));
    EXPECT_EQ(c->GetCocosArray<std::optional<std::string>>("bare"), (Strings{std::nullopt, std::nullopt}));
    EXPECT_EQ(c->GetCocosArray<std::optional<std::string>>("none"), (Strings{std::nullopt}));
    EXPECT_TRUE(c->GetCocosArray<std::optional<std::string>>("absent").empty());
    // The stored text is the single character x, too short to lose a bracket at both ends.
    EXPECT_THROW(c->GetCocosArray<std::optional<std::string>>("one"), Runtime::ArgumentOutOfRangeException);
}

TEST(Composite, LaterConfigurationsWinAndWritesStayInMemory) {
    auto base = Props("shared=base\nonlyBase=1");
    auto platform = Props("shared=platform");
    auto c = std::make_shared<CompositeConfiguration>(
        std::vector<std::shared_ptr<IConfiguration>>{base, nullptr, platform});
    // The null entry is skipped and the memory layer is counted: memory, base and platform make 3.
    EXPECT_EQ(c->getNumberOfConfigurations(), 3);
    EXPECT_EQ(c->GetString("shared"), "platform");
    EXPECT_EQ(c->GetString("onlyBase"), "1");
    EXPECT_EQ(c->GetFirstConfiguration("shared"), platform);
    EXPECT_EQ(c->GetFirstConfiguration("absent"), nullptr);
    // The memory layer sits at index 0, ahead of the files. Index 3 is one past the end and gives
    // null, not an exception.
    EXPECT_EQ(c->GetConfiguration(0), c->getMemoryConfiguration());
    EXPECT_EQ(c->GetConfiguration(3), nullptr);
    EXPECT_EQ(c->GetKeys(), (std::vector<std::string>{"shared", "onlyBase"}));

    c->AddConfiguration(base); // already listed
    EXPECT_EQ(c->getNumberOfConfigurations(), 3);

    c->SetProperty("shared", Boxed("memory"));
    EXPECT_EQ(c->GetString("shared"), "memory");
    // Removal acts on the memory layer, so the platform value hidden by the write comes back.
    c->RemoveProperty("shared");
    EXPECT_EQ(c->GetString("shared"), "platform");
    c->RemoveProperty("onlyBase");
    EXPECT_EQ(c->GetString("onlyBase"), "1") << "a file value cannot be hidden";
    c->AddProperty("fresh", Boxed(1));
    EXPECT_THROW(c->AddProperty("fresh", Boxed(2)), AlreadyExistsException);

    c->RemoveConfiguration(c->getMemoryConfiguration());
    // The memory layer cannot be removed; the request is ignored without an error.
    EXPECT_EQ(c->getNumberOfConfigurations(), 3);
    c->RemoveConfiguration(platform);
    EXPECT_EQ(c->GetString("shared"), "base");
    EXPECT_FALSE(c->IsEmpty());
    c->Clear();
    // What remains is the memory layer, and it has lost its contents too, such as the fresh key
    // added above.
    EXPECT_EQ(c->getNumberOfConfigurations(), 1);
    EXPECT_TRUE(c->IsEmpty());
}

TEST(Subset, ViewsMapKeysUnderThePrefix) {
    auto c = std::make_shared<CompositeConfiguration>(std::vector<std::shared_ptr<IConfiguration>>{
        Props("application.moduleName=Main\napplication.log.level=3\nother=1")});
    auto app = c->Subset("application");
    EXPECT_EQ(app->GetString("moduleName"), "Main");
    // The view strips its own prefix with the dot and leaves deeper dots alone. The next call
    // filters by a further prefix, yet still names the keys relative to the view and not to that
    // filter.
    EXPECT_EQ(app->GetKeys(), (std::vector<std::string>{"moduleName", "log.level"}));
    EXPECT_EQ(app->GetKeys("log"), (std::vector<std::string>{"log.level"}));
    EXPECT_TRUE(app->ContainsKey("moduleName"));
    EXPECT_FALSE(app->ContainsKey("other"));

    auto log = app->Subset("log");
    auto* view = dynamic_cast<SubsetConfiguration*>(log.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Prefix(), "application.log") << "views do not nest";
    EXPECT_EQ(log->GetInt("level"), 3);

    app->SetProperty("added", Boxed("x"));
    // A write through the view lands in the composite's memory layer under the full key, which is
    // why Clear can take it away again below.
    EXPECT_EQ(c->GetString("application.added"), "x");
    EXPECT_THROW(app->GetString(""), Runtime::ArgumentNullException);
    EXPECT_THROW(c->Subset(""), Runtime::ArgumentException);

    app->Clear(); // removes from the memory layer only: file values stay
    EXPECT_EQ(c->GetString("application.added"), std::nullopt);
    EXPECT_EQ(app->GetString("moduleName"), "Main");
}

TEST(Text, ToStringListsEveryKey) {
    auto m = std::make_shared<MemoryConfiguration>();
    m->SetProperty("a", Boxed(1));
    m->SetProperty("b", Boxed("x"));
    // The opening line ends in a blank before its line break, and entries are indented by two
    // blanks.
    EXPECT_EQ(m->ToString(), "MemoryConfiguration{ \n  a = 1\n  b = x\n}");
}

} // namespace
} // namespace Orbina::Modules::Configurations
