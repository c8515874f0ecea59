/*
 * Stores material properties by name in three separate maps, so a texture, a colour and a float
 * can share a name without replacing each other. Two values are shared by the whole process: the
 * shader cache inside Find and the material that SetPass leaves for CurrentPass.
 */
#include "platform/engine/Material.h"

#include <unordered_map>

namespace Engine {
namespace {

std::shared_ptr<Material>& CurrentPassMaterial() {
    static std::shared_ptr<Material> current;
    return current;
}

} // namespace

Shader::Shader(std::string name, std::string textureProperty_)
    : textureProperty(std::move(textureProperty_)) {
    SetName(std::move(name));
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    static std::unordered_map<std::string, std::shared_ptr<Shader>> shaders;
    // Indexing inserts a null entry for a new name, which the next lines fill; the cache then
    // keeps that shader alive until the program ends.
    auto& shader = shaders[name];
    if (!shader) {
        shader = std::make_shared<Shader>(name);
    }
    return shader;
}

Material::Material(std::shared_ptr<Engine::Shader> shader) : shader_(std::move(shader)) {
    // The name is taken here once; a later SetShader leaves it as it is.
    if (shader_) {
        SetName(shader_->Name());
    }
}

// The copy gets its own maps, but the textures and the shader in them are shared pointers to the
// same objects.
Material::Material(const Material& source)
    : Object(source), mainTextureScale(source.mainTextureScale), mainTextureOffset(source.mainTextureOffset),
      renderQueue(source.renderQueue), shader_(source.shader_), textures_(source.textures_),
      colors_(source.colors_), floats_(source.floats_) {}

// A null source gives a material without a shader. The empty pointer is typed because a bare
// nullptr would fit both pointer constructors.
Material::Material(const std::shared_ptr<Material>& source)
    : Material(source ? *source : Material(std::shared_ptr<Engine::Shader>())) {}

void Material::SetTexture(const std::string& name, std::shared_ptr<Texture> texture) {
    // A null texture is stored too, so HasProperty then answers true while GetTexture returns
    // null.
    textures_[name] = std::move(texture);
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

void Material::SetColor(const std::string& name, const Color& color) {
    colors_[name] = color;
}

Color Material::GetColor(const std::string& name) const {
    auto it = colors_.find(name);
    if (it != colors_.end()) {
        return it->second;
    }
    return name == "_Color" ? Color::white : Color::clear;
}

void Material::SetFloat(const std::string& name, float value) {
    floats_[name] = value;
}

float Material::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

bool Material::HasProperty(const std::string& name) const {
    return name == "_MainTex" || name == "_Color" || textures_.count(name) != 0 || colors_.count(name) != 0 ||
           floats_.count(name) != 0;
}

bool Material::SetPass(int pass) {
    if (pass != 0) {
        return false;
    }
    // The material must already be owned by a shared_ptr for shared_from_this to work. The stored
    // pointer keeps it alive until another material takes its place.
    CurrentPassMaterial() = std::static_pointer_cast<Material>(shared_from_this());
    return true;
}

std::shared_ptr<Material> Material::CurrentPass() {
    return CurrentPassMaterial();
}

} // namespace Engine
