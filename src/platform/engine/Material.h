#pragma once
// Shaders and materials as the headless renderer reads them. A shader is known by its name only
// (Shader::Find answers one for any name); every shader draws its material's main texture tinted
// by the material's colour and blends by alpha. A material holds named textures, colours and
// floats; "_MainTex" is its main texture and "_Color" its colour (white until set).

#include <map>
#include <memory>
#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/EngineTypes.h"
#include "platform/engine/Object.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Vector2.h"

namespace Engine {

class Shader : public Object {
public:
    explicit Shader(std::string name, std::string textureProperty = "_MainTex");
    // The shader of that name (one object per name); null for an empty name.
    static std::shared_ptr<Shader> Find(const std::string& name);

    // The material texture the shader draws (a sprite renderer's sprite stands for "_MainTex").
    std::string textureProperty;
};

class Material : public Object {
public:
    explicit Material(std::shared_ptr<Engine::Shader> shader);
    // A copy of the source's shader and properties, under the source's name.
    Material(const Material& source);
    explicit Material(const std::shared_ptr<Material>& source);

    const std::shared_ptr<Engine::Shader>& shader() const { return shader_; }
    void SetShader(std::shared_ptr<Engine::Shader> shader) { shader_ = std::move(shader); }

    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& color) { SetColor("_Color", color); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture("_MainTex", std::move(texture)); }
    Vector2 mainTextureScale = Vector2(1.0f, 1.0f);
    Vector2 mainTextureOffset;
    int renderQueue = 3000;

    void SetTexture(const std::string& name, std::shared_ptr<Texture> texture);
    // Null when the material has no texture of that name.
    std::shared_ptr<Texture> GetTexture(const std::string& name) const;
    void SetColor(const std::string& name, const Color& color);
    // White for "_Color" until set, clear for other names never set.
    Color GetColor(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    // Whether any property of that name was set ("_MainTex" and "_Color" are always there).
    bool HasProperty(const std::string& name) const;

    int passCount() const { return 1; }
    // Makes this material the one immediate-mode drawing (GL) uses; false for a pass other than 0.
    bool SetPass(int pass);
    // The material SetPass chose last, or null.
    static std::shared_ptr<Material> CurrentPass();

private:
    std::shared_ptr<Engine::Shader> shader_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
};

ORBINA_TYPE(Shader, "Vireo.Shader", "Vireo.CoreModule") {
    t.Base<Object>();
    ORBINA_METHOD(Find);
}
ORBINA_TYPE(Material, "Vireo.Material", "Vireo.CoreModule") {
    t.Base<Object>();
    t.Constructor<std::shared_ptr<Shader>>();
    t.Constructor<const std::shared_ptr<Material>&>();
    t.Property<&Material::shader, &Material::SetShader>("shader");
    t.Property<static_cast<Color (Material::*)() const>(&Material::color),
               static_cast<void (Material::*)(const Color&)>(&Material::SetColor)>("color");
    t.Property<&Material::mainTexture, &Material::SetMainTexture>("mainTexture");
    ORBINA_FIELD(mainTextureScale);
    ORBINA_FIELD(mainTextureOffset);
    ORBINA_FIELD(renderQueue);
    ORBINA_METHOD(SetTexture);
    ORBINA_METHOD(GetTexture);
    t.Method<static_cast<void (Material::*)(const std::string&, const Color&)>(&Material::SetColor)>(
        "SetColor");
    t.Method<static_cast<Color (Material::*)(const std::string&) const>(&Material::GetColor)>("GetColor");
    ORBINA_METHOD(SetFloat);
    ORBINA_METHOD(GetFloat);
    ORBINA_METHOD(HasProperty);
    ORBINA_METHOD(SetPass);
}

} // namespace Engine
