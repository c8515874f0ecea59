/*
 * Copies textures over targets and draws immediate-mode geometry on the CPU. Blit samples and
 * writes the pixels itself, while the GL calls gather vertices in one shared state and hand them
 * to the Rasterizer. A vertex is transformed as soon as it is given, so matrices, colour and
 * texture coordinate must be set before the vertices they are meant for. The target and the
 * material, in contrast, are looked up only when End draws.
 */
#include "platform/engine/Graphics.h"

#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/Rasterizer.h"

namespace Engine {
namespace {

// Everything that lasts between GL calls. A mode of -1 means no Begin is open; each stack entry
// holds the projection first and the model-view second.
struct GLState {
    Matrix4x4 projection = Matrix4x4::identity;
    Matrix4x4 modelview = Matrix4x4::identity;
    std::vector<std::pair<Matrix4x4, Matrix4x4>> stack;
    int mode = -1;
    Vector2 uv;
    Engine::Color color = Engine::Color::white;
    std::vector<RasterVertex> vertices;
};

// Built on the first call and kept afterwards, so colour, texture coordinate and matrices carry
// over from one Begin to the next.
GLState& State() {
    static GLState state;
    return state;
}

// Left and bottom are 0, so x runs from 0 to `width` across clip space -1 to 1: with a width of
// 200, x = 50 lands at -0.5.
Matrix4x4 OrthoOverTarget(float width, float height) {
    return Matrix4x4::Ortho(0.0f, width, 0.0f, height, -1.0f, 100.0f);
}

} // namespace

void Graphics::Blit(const std::shared_ptr<Texture>& source,
                    const std::shared_ptr<RenderTexture>& destination) {
    Blit(source, destination, nullptr);
}

void Graphics::Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& destination,
                    const std::shared_ptr<Material>& material) {
    // Happens before the source is checked, so a null source still changes the active target.
    RenderTexture::SetActive(destination);
    RenderTexture& target = RenderTexture::CurrentTarget();
    if (!source || (!target.IsCreated() && !target.Create())) {
        return;
    }
    const Engine::Color tint = material ? material->color() : Engine::Color::white;
    const float w = static_cast<float>(target.Width());
    const float h = static_cast<float>(target.Height());
    for (int y = 0; y < target.Height(); ++y) {
        for (int x = 0; x < target.Width(); ++x) {
            // The added 0.5 samples at pixel centres: a target 4 pixels wide reads u = 0.125,
            // 0.375, 0.625 and 0.875.
            const Color32 c(
                source->Sample((static_cast<float>(x) + 0.5f) / w, (static_cast<float>(y) + 0.5f) / h) *
                tint);
            // All four channels are overwritten, alpha included; nothing is blended with the old
            // pixel.
            std::uint8_t* p = target.PixelPointer(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
}

void GL::PushMatrix() {
    auto& s = State();
    s.stack.emplace_back(s.projection, s.modelview);
}

void GL::PopMatrix() {
    auto& s = State();
    if (s.stack.empty()) {
        Debug::LogError("GL.PopMatrix: no matrices were pushed.");
        return;
    }
    s.projection = s.stack.back().first;
    s.modelview = s.stack.back().second;
    s.stack.pop_back();
}

void GL::LoadOrtho() {
    State().projection = OrthoOverTarget(1.0f, 1.0f);
    State().modelview = Matrix4x4::identity;
}

void GL::LoadPixelMatrix() {
    const RenderTexture& target = RenderTexture::CurrentTarget();
    State().projection =
        OrthoOverTarget(static_cast<float>(target.Width()), static_cast<float>(target.Height()));
    State().modelview = Matrix4x4::identity;
}

void GL::LoadIdentity() {
    State().modelview = Matrix4x4::identity;
}

void GL::LoadProjectionMatrix(const Matrix4x4& projection) {
    State().projection = projection;
}

void GL::MultMatrix(const Matrix4x4& matrix) {
    // Multiplied on the right, so the new matrix acts on a vertex before the ones already loaded.
    State().modelview = State().modelview * matrix;
}

Matrix4x4 GL::modelview() {
    return State().modelview;
}

void GL::SetModelview(const Matrix4x4& matrix) {
    State().modelview = matrix;
}

void GL::Begin(int mode) {
    auto& s = State();
    s.mode = mode;
    s.vertices.clear();
}

void GL::Vertex3(float x, float y, float z) {
    auto& s = State();
    if (s.mode < 0) {
        Debug::LogError("GL.Vertex outside GL.Begin and GL.End.");
        return;
    }
    RasterVertex v;
    v.clip = s.projection * (s.modelview * Vector4(x, y, z, 1.0f));
    v.uv = s.uv;
    v.color = s.color;
    s.vertices.push_back(v);
}

void GL::TexCoord2(float x, float y) {
    State().uv = Vector2(x, y);
}

void GL::Color(const Engine::Color& c) {
    State().color = c;
}

void GL::End() {
    auto& s = State();
    const int mode = s.mode;
    // Closes the block before drawing, so a later vertex without a new Begin is refused. End
    // without Begin finds -1 here, matches no mode and draws nothing.
    s.mode = -1;
    std::vector<int> indices;
    const int n = static_cast<int>(s.vertices.size());
    if (mode == QUADS) {
        // Splits each quad along its first and third corners. Leftover vertices are dropped: 7
        // vertices give one quad, as 0 1 2 and 0 2 3.
        for (int i = 0; i + 3 < n; i += 4) {
            indices.insert(indices.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
        }
    } else if (mode == TRIANGLES) {
        for (int i = 0; i + 2 < n; i += 3) {
            indices.insert(indices.end(), {i, i + 1, i + 2});
        }
    } else if (mode == TRIANGLE_STRIP) {
        // Each vertex after the second makes a triangle with the two before it: 5 vertices give 0
        // 1 2, 1 2 3 and 2 3 4.
        for (int i = 0; i + 2 < n; ++i) {
            indices.insert(indices.end(), {i, i + 1, i + 2});
        }
    }
    if (!indices.empty()) {
        RenderTexture& target = RenderTexture::CurrentTarget();
        const auto material = Material::CurrentPass();
        std::shared_ptr<Texture> texture;
        Engine::Color tint = Engine::Color::white;
        if (material) {
            // The shader says which property holds its main texture; a material without a shader
            // falls back to the usual name. With no material the texture stays null and the tint
            // white.
            const std::string property =
                material->shader() ? material->shader()->textureProperty : std::string("_MainTex");
            texture = material->GetTexture(property);
            tint = material->color();
        }
        const Rect viewport(0.0f, 0.0f, static_cast<float>(target.Width()),
                            static_cast<float>(target.Height()));
        Rasterizer::DrawTriangles(target, viewport, s.vertices, indices, texture.get(), tint);
    }
    s.vertices.clear();
}

void GL::Clear(bool clearDepth, bool clearColor, const Engine::Color& backgroundColor, float depth) {
    (void)clearDepth;
    (void)depth;
    if (!clearColor) {
        return;
    }
    RenderTexture& target = RenderTexture::CurrentTarget();
    Rasterizer::Clear(
        target, Rect(0.0f, 0.0f, static_cast<float>(target.Width()), static_cast<float>(target.Height())),
        backgroundColor);
}

} // namespace Engine
