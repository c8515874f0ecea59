/*
 * Turns the bytes of a bundle entry into an engine asset, and JSON descriptions into object trees.
 * A load picks a decoder by type name; a prefab is parsed and built beneath one shared inactive
 * holder, while scene roots are built with no parent. Both go through the same recursive builder,
 * which creates an object, sets its state, adds its components and then descends into its
 * children. Component fields are set through runtime type information, with JSON values converted
 * to the member's declared type. Bad input surfaces as an exception, and a failed prefab build is
 * removed from the holder before the exception travels on.
 */
#include "platform/engine/addressables/AssetLoading.h"

#include "platform/engine/AudioClip.h"
#include "platform/engine/ISerializationCallbackReceiver.h"
#include "platform/engine/ImageCodec.h"
#include "platform/engine/Sprite.h"
#include "platform/engine/TextAsset.h"
#include "platform/engine/Transform.h"
#include "platform/engine/VideoClip.h"
#include "platform/engine/addressables/ComponentFactory.h"
#include "platform/engine/animation/AnimationClip.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/TypeRegistry.h"

namespace Engine::AddressableAssets::Detail {

namespace {

// Cuts at the first dot of the file name, so "ui/Hero.idle.png" gives "Hero". A name that starts
// with a dot is kept whole, as cutting there would leave nothing: ".hidden" stays ".hidden".
std::string StemOf(const std::string& path) {
    // The file name: what follows the last separator (nothing after a trailing one).
    const auto slash = path.rfind('/');
    std::string_view name(path);
    if (slash != std::string::npos) {
        name.remove_prefix(slash + 1);
    }
    // The search runs on the name alone, so a dot in a folder, as in "v1.2/Hero", does not count.
    auto dot = name.find('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

// Requires exactly three elements; they are narrowed to float in x, y, z order. The text in what
// names the member in error messages.
Vector3 ReadVector(const Json::Value& v, std::string_view what) {
    const auto& a = v.AsArray(what);
    if (a.size() != 3) {
        throw Runtime::FormatException(std::string(what) + " must list three numbers");
    }
    return Vector3(static_cast<float>(a[0].AsNumber(what)), static_cast<float>(a[1].AsNumber(what)),
                   static_cast<float>(a[2].AsNumber(what)));
}

// Declared ahead because SetMembers and ToBoxed call each other for nested records.
Runtime::Boxed ToBoxed(const Json::Value& v, const Runtime::TypeInfo& type, const std::string& what);

// A record that tidies itself once its fields are filled does so now.
void AfterDeserialize(const Runtime::Boxed& instance, const Runtime::TypeInfo& type) {
    const auto& receiver = Runtime::TypeOf<ISerializationCallbackReceiver>();
    // CastTo gives null when the type does not implement the interface. Otherwise it yields the
    // address of the interface part of the instance, which the static_cast from void* relies on.
    if (void* p = type.CastTo(instance.ObjectAddress(), receiver)) {
        static_cast<ISerializationCallbackReceiver*>(p)->OnAfterDeserialize();
    }
}

// Sets the members one after another and stops at the first failure, so a throw can leave the
// target partly filled.
void SetMembers(const Runtime::Boxed& target, const Runtime::TypeInfo& type, const Json::Value& fields,
                const std::string& what) {
    for (const auto& [name, value] : fields.AsObject(what)) {
        // A field wins over a property of the same name.
        const Runtime::FieldInfo* member = type.FindField(name);
        if (!member) {
            member = type.FindProperty(name);
        }
        // Unknown, static and read-only members all fail alike, so a misspelt name in a
        // description is reported instead of being dropped.
        if (!member || member->IsStatic() || !member->CanWrite()) {
            throw Runtime::FormatException(what + ": the type " + type.FullName() +
                                           " has no writable member \"" + name + "\"");
        }
        // The path grows with each level, so an error deep inside reads like
        // "Game.Hero.stats.items[2]".
        member->SetValue(target, ToBoxed(value, member->FieldType(), what + "." + name));
    }
}

// Converts by the kind of the JSON value first and consults the declared type only for texts,
// arrays and objects. Null, booleans and numbers are boxed as they are, leaving the fit with the
// member to SetValue.
Runtime::Boxed ToBoxed(const Json::Value& v, const Runtime::TypeInfo& type, const std::string& what) {
    if (v.IsNull()) {
        return Runtime::Boxed();
    }
    if (v.IsBool()) {
        return Runtime::Boxed(v.AsBool());
    }
    if (v.IsNumber()) {
        return Runtime::Boxed(v.AsNumber());
    }
    if (v.IsString()) {
        // An enumeration member takes its value by name; the text must match a registered member
        // or the load fails.
        if (type.IsEnum()) {
            const auto* member = type.FindEnumMember(v.AsString());
            if (!member) {
                throw Runtime::FormatException(what + ": \"" + v.AsString() + "\" is not a value of " +
                                               type.FullName());
            }
            return Runtime::Boxed::Enum(type, member->value);
        }
        return Runtime::Boxed(v.AsString());
    }
    // A type without an element type or an append operation falls through to the exception at the
    // end.
    if (v.IsArray() && type.ElementType() && type.Container() && type.Container()->append) {
        // Lists and arrays element by element (view variables, their stored texts).
        const Runtime::ContainerOps& ops = *type.Container();
        Runtime::Boxed list = Runtime::Boxed::Object(ops.create(), type);
        std::size_t i = 0;
        for (const auto& e : v.AsArray(what)) {
            ops.append(list.ObjectAddress(),
                       ToBoxed(e, *type.ElementType(), what + "[" + std::to_string(i) + "]"));
            ++i;
        }
        return list;
    }
    // Nested objects are built for record types only. The callback runs after SetMembers, since it
    // may depend on the filled fields.
    if (v.IsObject() && type.Kind() == Runtime::TypeKind::Record) {
        Runtime::Boxed instance = type.CreateInstance();
        SetMembers(instance, type, v, what);
        AfterDeserialize(instance, type);
        return instance;
    }
    throw Runtime::FormatException(what + ": this kind of value cannot be set on a " + type.FullName());
}

void AddComponents(GameObject& go, const Json::Value& list) {
    for (const auto& c : list.AsArray("components")) {
        const std::string& typeName = c.Find("type") ? c.Find("type")->AsString("type") : c.AsString("type");
        // The type information is needed below to reach the fields, so the lookup comes before
        // anything is added to the object.
        const Runtime::TypeInfo* info = Runtime::TypeRegistry::FindByFullName(typeName);
        if (!info) {
            throw Runtime::FormatException("The component type \"" + typeName + "\" is not registered");
        }
        auto added = ComponentFactory::Add(go, typeName);
        if (!added.component) {
            throw Runtime::FormatException("The type \"" + typeName + "\" cannot be added as a component");
        }
        if (const auto* fields = c.Find("fields")) {
            // The box wraps the instance just added, so the fields are written into that
            // component.
            SetMembers(Runtime::Boxed::Object(added.instance, *info), *info, *fields, typeName);
        }
    }
}

// Builds one object and, recursively, its children. The root has depth 0 and depth 64 is still
// accepted, so a chain of 65 objects passes and the next level throws. The limit bounds the
// recursion on hostile or broken nesting.
std::shared_ptr<GameObject> BuildObject(const Json::Value& d, const Ref<Transform>& parent, int depth) {
    if (depth > 64) {
        throw Runtime::FormatException("The object hierarchy is nested too deeply");
    }
    // Called only for its check: a description that is not an object throws before anything is
    // created.
    d.AsObject("an object description");
    std::string name = d.Find("name") ? d.Find("name")->AsString("name") : std::string("GameObject");
    auto go = GameObject::Create(name).Lock();
    auto t = go->Transform().Lock();
    // Attached before the rest is read, so that BuildPrefab finds a half-built tree under the
    // holder when a later step throws. Scene roots come with a null parent and skip this.
    if (parent) {
        t->SetParent(parent, false);
    }
    bool active = d.Find("active") ? d.Find("active")->AsBool("active") : true;
    if (!active) {
        go->SetActive(false); // before any component, so nothing wakes
    }
    if (const auto* v = d.Find("tag")) {
        go->SetTag(v->AsString("tag"));
    }
    if (const auto* v = d.Find("layer")) {
        go->SetLayer(v->AsInt("layer"));
    }
    if (const auto* v = d.Find("position")) {
        t->SetLocalPosition(ReadVector(*v, "position"));
    }
    if (const auto* v = d.Find("rotation")) {
        t->SetLocalEulerAngles(ReadVector(*v, "rotation"));
    }
    if (const auto* v = d.Find("scale")) {
        t->SetLocalScale(ReadVector(*v, "scale"));
    }
    if (const auto* v = d.Find("components")) {
        AddComponents(*go, *v);
    }
    if (const auto* v = d.Find("children")) {
        for (const auto& child : v->AsArray("children")) {
            BuildObject(child, t, depth + 1);
        }
    }
    return go;
}

// Returns the shared parent of the prefab templates, creating it on first use and again if the
// reference no longer points to a live object.
Ref<Transform> PrefabHolder() {
    static Ref<GameObject> holder;
    if (!holder) {
        auto go = GameObject::Create("[Addressable prefabs]");
        go.Lock()->SetActive(false);
        Object::DontDestroyOnLoad(go);
        holder = go;
    }
    return holder.Lock()->Transform();
}

} // namespace

std::shared_ptr<Texture2D> DecodePng(const std::string& bytes) {
    DecodedImage image = ImageCodec::DecodePng(bytes);
    auto texture = std::make_shared<Texture2D>(image.width, image.height);
    texture->LoadRawData(std::move(image.rgba));
    return texture;
}

std::shared_ptr<Object> LoadBundledAsset(const AssetBundle& bundle, const std::string& assetPath,
                                         std::string_view locationType, std::string_view requestedType) {
    // A specific request overrides the catalog's type: "Texture2D" asked of a "Sprite" location
    // decodes a texture, while "Object" or an empty request decodes a sprite.
    std::string_view type = requestedType.empty() || requestedType == "Object" ? locationType : requestedType;
    std::string bytes = bundle.ReadBytes(assetPath);
    std::shared_ptr<Object> asset;
    if (type == "TextAsset") {
        asset = std::make_shared<TextAsset>(std::move(bytes));
    } else if (type == "Texture2D") {
        asset = DecodePng(bytes);
    } else if (type == "Sprite") {
        auto texture = DecodePng(bytes);
        // The texture is a separate object from the sprite, and the naming at the end reaches only
        // the sprite.
        texture->SetName(StemOf(assetPath));
        asset = Sprite::Create(texture);
    } else if (type == "AudioClip") {
        asset = AudioClip::FromWav(bytes);
    } else if (type == "VideoClip") {
        asset = std::make_shared<VideoClip>(std::move(bytes));
    } else if (type == "AnimationClip") {
        asset = AnimationClip::FromJson(bytes);
    } else if (type == "GameObject") {
        asset = BuildPrefab(Json::Parse(bytes));
        return asset; // named by its description
    } else {
        throw Runtime::NotSupportedException("Assets of type " + std::string(type) +
                                             " cannot be loaded from a bundle");
    }
    asset->SetName(StemOf(assetPath));
    return asset;
}

std::shared_ptr<GameObject> BuildPrefab(const Json::Value& description) {
    auto holder = PrefabHolder();
    // The count marks where this build starts: with 3 templates present, a failed build leaves 4
    // children, and the loop below removes the one at index 3.
    int before = holder.Lock()->ChildCount();
    try {
        return BuildObject(description, holder, 0);
    } catch (...) {
        // Take away what a failed description had built already.
        auto t = holder.Lock();
        while (t->ChildCount() > before) {
            // Destruction must be immediate: the loop ends only when the child count falls, which
            // a deferred destroy would not bring about here. Going from the end leaves earlier
            // templates untouched.
            Object::DestroyImmediate(t->GetChild(t->ChildCount() - 1).Lock()->GameObject());
        }
        throw;
    }
}

void BuildScene(const Json::Value& description) {
    const auto* roots = description.Find("roots");
    // A missing list is an error, but an empty one is accepted and builds nothing.
    if (!roots) {
        throw Runtime::FormatException("The scene description lacks \"roots\"");
    }
    for (const auto& root : roots->AsArray("roots")) {
        BuildObject(root, nullptr, 0);
    }
}

std::string SceneNameOf(const std::string& address) {
    return StemOf(address);
}

} // namespace Engine::AddressableAssets::Detail
