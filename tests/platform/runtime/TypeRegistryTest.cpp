/*
 * Declares a small family of types with the registration macros, then inspects them through
 * TypeInfo, FieldInfo, MethodInfo and Boxed. Each ORBINA_TYPE body fills in a description through
 * t, and the tests reach that description by C++ type, by full name or from a boxed instance. The
 * types are shaped for the awkward cases: a base that cannot be created and has a private and a
 * static member, a derived class that hides a field and overloads a method, a flags enum, and a
 * struct that holds a list of its own kind.
 */
#include "platform/runtime/TypeRegistry.h"

#include <gtest/gtest.h>

namespace RegistryTestTypes {

class IShape {
public:
    virtual ~IShape() = default;
    virtual double Area() const = 0;
};
ORBINA_TYPE(IShape, "Orbina.Tests.IShape", "runtime_tests") {
    t.Interface();
    t.Method<&IShape::Area>("Area");
}

// Area stays pure here, so only derived classes can be created. The friend line lets the
// description take the address of the private secret_.
class Shape : public IShape {
public:
    std::string name = "shape";
    static inline int created = 0;
    int Id() const { return id_; }
    void SetId(int v) { id_ = v; }
    virtual std::string Describe() const { return "shape " + name; }

private:
    int id_ = 7;
    std::string secret_ = "s";
    ORBINA_TYPE_FRIEND(Shape);
};
ORBINA_TYPE(Shape, "Orbina.Tests.Shape", "runtime_tests") {
    t.Abstract().Implements<IShape>();
    ORBINA_FIELD(name);
    t.Field<&Shape::created>("created");
    // Id is registered as a property: reading goes through Id() and writing through SetId, so id_
    // itself is never listed as a field.
    ORBINA_PROPERTY(Id);
    t.Field<&Shape::secret_>("secret_", Runtime::MemberFlags::NonPublic);
    ORBINA_METHOD(Describe);
}

class Circle : public Shape {
public:
    Circle() = default;
    explicit Circle(double r) : radius(r) {}
    double radius = 1;
    double Area() const override { return 3 * radius * radius; }
    std::string Describe() const override { return "circle"; }
    double Scale(double k) { return radius *= k; }
    double Scale(double kx, double ky) { return radius *= kx * ky; }
    // A second string beside Shape::name, not a replacement. Both are listed among the fields, and
    // a lookup by name must pick this one.
    std::string name = "hidden by derived";
};
ORBINA_TYPE(Circle, "Orbina.Tests.Circle", "runtime_tests") {
    // Only the one-argument constructor is listed, yet CreateInstance, which passes no arguments,
    // also works on Circle.
    t.Base<Shape>().Constructor<double>();
    ORBINA_FIELD(radius);
    ORBINA_FIELD(name);
    // The casts choose one overload each, since the bare address of Scale would be ambiguous.
    t.Method<static_cast<double (Circle::*)(double)>(&Circle::Scale)>("Scale");
    t.Method<static_cast<double (Circle::*)(double, double)>(&Circle::Scale)>("Scale");
}

// The named values are separate bits, so Red and Blue can be combined. The bits worth 1 and 8 have
// no name, which the printing test relies on.
enum class Tint { None = 0, Red = 2, Blue = 4 };
ORBINA_TYPE(Tint, "Orbina.Tests.Tint", "runtime_tests") {
    t.Flags();
    ORBINA_ENUM_VALUE(None);
    ORBINA_ENUM_VALUE(Red);
    ORBINA_ENUM_VALUE(Blue);
}

struct Node {
    int value = 0;
    std::vector<std::shared_ptr<Node>> children; // refers to itself
};
ORBINA_TYPE(Node, "Orbina.Tests.Node", "runtime_tests") {
    t.ValueType();
    ORBINA_FIELD(value);
    ORBINA_FIELD(children);
}

} // namespace RegistryTestTypes

using namespace Runtime;
using namespace RegistryTestTypes;

TEST(TypeRegistryTest, NamesKindsAndMarks) {
    const TypeInfo& circle = TypeOf<Circle>();
    EXPECT_EQ(circle.FullName(), "Orbina.Tests.Circle");
    EXPECT_EQ(circle.Name(), "Circle");
    EXPECT_EQ(circle.Namespace(), "Orbina.Tests");
    EXPECT_EQ(circle.Module(), "runtime_tests");
    EXPECT_EQ(circle.Kind(), TypeKind::Record);
    EXPECT_EQ(circle.BaseType(), &TypeOf<Shape>());
    EXPECT_TRUE(TypeOf<Shape>().IsAbstract());
    EXPECT_TRUE(TypeOf<IShape>().IsInterface());
    EXPECT_FALSE(circle.IsAbstract());
    EXPECT_TRUE(TypeOf<Node>().IsValueType());

    EXPECT_EQ(TypeOf<std::vector<int>>().Kind(), TypeKind::List);
    EXPECT_EQ(TypeOf<Array<int>>().Kind(), TypeKind::Array);
    EXPECT_EQ(TypeOf<Array<int>>().FullName(), "System.Int32[]");
    EXPECT_EQ(TypeOf<std::vector<int>>().ElementType(), &TypeOf<int>());
    const TypeInfo& dict = TypeOf<OrderedDictionary<std::string, std::vector<double>>>();
    EXPECT_EQ(dict.Kind(), TypeKind::Dictionary);
    EXPECT_EQ(dict.KeyType(), &TypeOf<std::string>());
    EXPECT_EQ(dict.ValueType(), &TypeOf<std::vector<double>>());
    // A shared pointer goes by the name of the type it points to.
    EXPECT_EQ(TypeOf<std::shared_ptr<Circle>>().FullName(), "Orbina.Tests.Circle");
    EXPECT_EQ(TypeOf<std::int64_t>().FullName(), "System.Int64");
    EXPECT_EQ(TypeOf<Boxed>().Kind(), TypeKind::Object);
}

TEST(TypeRegistryTest, LookupsByNameAndSubclassDiscovery) {
    (void)TypeOf<Circle>();
    EXPECT_EQ(TypeRegistry::FindByFullName("Orbina.Tests.Circle"), &TypeOf<Circle>());
    EXPECT_EQ(TypeRegistry::FindByFullName("Orbina.Tests.Nope"), nullptr);
    // Found through its declaration alone, without a TypeOf call in this test.
    EXPECT_NE(TypeRegistry::FindByFullName("Orbina.Tests.Tint"), nullptr);
    // The search is transitive and leaves out the type asked about: Circle reaches IShape only
    // through Shape, and IShape itself is not in the result.
    auto subs = TypeRegistry::SubTypesOf(TypeOf<IShape>());
    EXPECT_NE(std::find(subs.begin(), subs.end(), &TypeOf<Shape>()), subs.end());
    EXPECT_NE(std::find(subs.begin(), subs.end(), &TypeOf<Circle>()), subs.end());
    EXPECT_EQ(std::find(subs.begin(), subs.end(), &TypeOf<IShape>()), subs.end());
    auto mods = TypeRegistry::Modules();
    EXPECT_NE(std::find(mods.begin(), mods.end(), "runtime_tests"), mods.end());
    // A lower bound, because other code may register types in the same module. The five are
    // IShape, Shape, Circle, Tint and Node.
    EXPECT_EQ(TypeRegistry::TypesInModule("runtime_tests").size() >= 5, true);
}

TEST(TypeRegistryTest, FieldsAndPropertiesInDeclarationOrderWithInheritance) {
    const TypeInfo& circle = TypeOf<Circle>();
    std::vector<std::string> names;
    for (const FieldInfo* f : circle.Fields())
        names.push_back(f->Name());
    // Circle's own fields come first, then those of Shape, each group in the order of its
    // description. Id is missing because it is a property.
    EXPECT_EQ(names, (std::vector<std::string>{"radius", "name", "name", "created", "secret_"}));
    // The derived field hides the base one in lookups.
    EXPECT_EQ(&circle.FindField("name")->DeclaringType(), &circle);
    const FieldInfo* id = circle.FindProperty("Id");
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(id->IsProperty());
    EXPECT_TRUE(id->CanWrite());
    EXPECT_EQ(&id->DeclaringType(), &TypeOf<Shape>());
    EXPECT_TRUE(circle.FindField("created")->IsStatic());
    EXPECT_FALSE(circle.FindField("secret_")->IsPublic());
    EXPECT_EQ(circle.FindField("nothing"), nullptr);
}

TEST(TypeRegistryTest, BoxedAndTypedAccessAgree) {
    auto c = std::make_shared<Circle>(2.0);
    // The box shares the circle with c, so a write through one shows through the other.
    Boxed boxed = Box(c);
    EXPECT_EQ(&boxed.Type(), &TypeOf<Circle>());
    const TypeInfo& circle = TypeOf<Circle>();
    const FieldInfo* radius = circle.FindField("radius");
    EXPECT_EQ(radius->GetValue(boxed).ToDouble(), 2.0);
    radius->SetValue(boxed, Boxed(std::int64_t{5})); // converted to double
    EXPECT_EQ(c->radius, 5.0);
    EXPECT_EQ(radius->Get<double>(c.get()), 5.0);
    radius->Set<double>(c.get(), 6.0);
    EXPECT_EQ(*static_cast<double*>(radius->Address(c.get())), 6.0);
    // Typed access does not convert: the field is a double, so asking for a float throws, while
    // the boxed write above turned an integer into a double.
    EXPECT_THROW(radius->Get<float>(c.get()), InvalidCastException);

    // A base member reached through a derived instance.
    const FieldInfo* id = circle.FindProperty("Id");
    id->SetValue(boxed, Boxed(42));
    EXPECT_EQ(c->Id(), 42);
    auto getter = id->TypedGetter<int>();
    // The getter belongs to Shape, so the circle's address is first converted to the address of
    // its Shape part.
    EXPECT_EQ(getter(circle.CastTo(c.get(), id->DeclaringType())), 42);

    // Static fields ignore the target.
    circle.FindField("created")->SetValue(Boxed(), Boxed(3));
    EXPECT_EQ(Shape::created, 3);
}

TEST(TypeRegistryTest, MethodsOverloadsAndConstructors) {
    const TypeInfo& circle = TypeOf<Circle>();
    EXPECT_EQ(circle.FindMethods("Scale").size(), 2u);
    // One list of parameter types serves two lookups: the Scale overload that takes a single
    // double, and the constructor that takes the radius.
    const TypeInfo* one[] = {&TypeOf<double>()};
    const MethodInfo* scale = circle.FindMethod("Scale", one);
    ASSERT_NE(scale, nullptr);
    Boxed made = circle.FindConstructor(one)->Invoke(nullptr, std::vector<Boxed>{Boxed(3.0)});
    auto c = made.As<Circle>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->radius, 3.0);
    Boxed args[] = {Boxed(2)};
    // The boxed integer 2 is converted to the double parameter. Scale changes the radius as well
    // as returning it, so 3 becomes 6 here and the typed call below brings it back to 3 with 6 *
    // 0.5.
    EXPECT_EQ(scale->Invoke(made, args).ToDouble(), 6.0);
    auto typed = scale->Typed<double(double)>();
    EXPECT_EQ(typed(c.get(), 0.5), 3.0);
    EXPECT_THROW(scale->Invoke(made, std::span<const Boxed>{}), ArgumentException);
    // Virtual dispatch through the base's registration.
    const MethodInfo* describe = circle.FindMethods("Describe")[0];
    EXPECT_EQ(describe->Invoke(made, std::span<const Boxed>{}).StringView(), "circle");
    EXPECT_EQ(TypeOf<Shape>().DefaultConstructor(), nullptr);
    EXPECT_THROW(TypeOf<Shape>().CreateInstance(), MissingMemberException);
    EXPECT_TRUE(circle.CreateInstance().As<Circle>());
}

TEST(TypeRegistryTest, PolymorphicBoxingFindsTheMostDerivedType) {
    std::shared_ptr<Shape> s = std::make_shared<Circle>(1.0);
    Boxed b = Box(s);
    EXPECT_EQ(&b.Type(), &TypeOf<Circle>());
    EXPECT_EQ(b.As<Shape>().get(), s.get());
    // The cast gives the address of the IShape part, and As must arrive at the same address.
    EXPECT_EQ(b.As<IShape>().get(), static_cast<IShape*>(s.get()));
    // An unrelated type gives null rather than an exception.
    EXPECT_EQ(b.As<Node>(), nullptr);
}

TEST(TypeRegistryTest, EnumsAndSelfReferentialTypes) {
    const TypeInfo& tint = TypeOf<Tint>();
    EXPECT_EQ(tint.Kind(), TypeKind::Enum);
    EXPECT_EQ(tint.UnderlyingType(), &TypeOf<int>());
    EXPECT_EQ(tint.FindEnumMember("Red")->value, 2);
    EXPECT_EQ(tint.FindEnumMember("red"), nullptr);
    EXPECT_EQ(Box(Tint::Red).ToString(), "Red");
    // 6 is 2 + 4, so both names are printed. 9 is 8 + 1, which no names cover, so the number
    // itself is printed.
    EXPECT_EQ(Boxed::Enum(tint, 6).ToString(), "Red, Blue");
    EXPECT_EQ(Boxed::Enum(tint, 9).ToString(), "9");
    EXPECT_EQ(Unbox<Tint>(Boxed(4)), Tint::Blue);

    const TypeInfo& node = TypeOf<Node>();
    const FieldInfo* children = node.FindField("children");
    EXPECT_EQ(children->FieldType().ElementType(), &node);
    Node root;
    auto child = std::make_shared<Node>();
    child->value = 9;
    root.children.push_back(child);
    // The list is boxed from the address of its owner, and the container operations then work on
    // the list's own address.
    Boxed list = children->GetBoxed(&root);
    const ContainerOps* ops = list.Type().Container();
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->count(list.ObjectAddress()), 1u);
    // The element is the very node that was added, not a copy of it.
    EXPECT_EQ(ops->at(list.ObjectAddress(), 0).As<Node>().get(), child.get());
}
