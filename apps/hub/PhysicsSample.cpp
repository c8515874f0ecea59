/*
 * Builds a small physics scene in code, steps the current player through it and saves the final
 * screen as a PNG. The helpers make the sprites and the box bodies, and Run gathers them with the
 * water under one root that stays inactive until the scene is assembled. The camera stands outside
 * that root and is disabled for all steps but the last, so the capture reads the one frame it
 * drew. Run creates no player of its own: one must be current before the call.
 */
#include "PhysicsSample.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <span>
#include <string>

#include "physics/components/HYBody.h"
#include "physics/components/HYDrawParticleSystem.h"
#include "physics/components/HYFixture.h"
#include "physics/components/HYManager.h"
#include "physics/components/HYParticleGroup.h"
#include "physics/components/HYParticleSystem.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Player.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ScreenCapture.h"
#include "platform/engine/Sprite.h"
#include "platform/engine/Texture2D.h"
#include "platform/engine/Transform.h"
#include "platform/runtime/AtomicFile.h"

namespace PhysicsSample {

namespace {

using namespace Orbina::Physics;

// A white square of 100 pixels: one world unit at the default 100 pixels per unit.
std::shared_ptr<Engine::Sprite> Square() {
    auto texture = std::make_shared<Engine::Texture2D>(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            texture->SetPixel(x, y, Engine::Color::white);
    texture->Apply();
    return Engine::Sprite::Create(texture);
}

// A soft round drop, opaque in the middle and fading to its rim.
std::shared_ptr<Engine::Sprite> Drop() {
    constexpr int size = 32;
    auto texture = std::make_shared<Engine::Texture2D>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixel centres are mapped to -1..1 on both axes, which keeps the drop symmetric: x =
            // 0 gives -0.969 and x = 31 gives 0.969.
            const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Alpha is 1 up to distance 0.35, then falls linearly: d = 0.675 gives 1 - 0.325 /
            // 0.65 = 0.5. Corner pixels lie at about 1.37, so the test for d >= 1 keeps their
            // alpha from going negative.
            const float alpha = d >= 1 ? 0 : d <= 0.35f ? 1 : 1 - (d - 0.35f) / 0.65f;
            texture->SetPixel(x, y, {1, 1, 1, alpha});
        }
    texture->Apply();
    return Engine::Sprite::Create(texture);
}

// A box body with a box fixture of that size, drawn as a tinted square on a child object (the
// body's own scale would enter its fixture's shape).
std::shared_ptr<HYBody> Crate(const std::shared_ptr<Engine::Sprite>& square, const char* name,
                              HYBodyTypes type, Engine::Vector3 position, Engine::Vector2 size, float angle,
                              Engine::Color colour) {
    auto object = Engine::GameObject::Create(name).Lock();
    object->Transform()->SetPosition(position);
    object->Transform()->SetLocalEulerAngles({0, 0, angle});
    auto body = object->AddComponent<HYBody>().Lock();
    body->BodyType = type;
    auto box = object->AddComponent<HYFixtureBox>().Lock();
    box->Size = size;
    box->pointsList = nullptr;
    auto look = Engine::GameObject::Create(std::string(name) + " look").Lock();
    look->Transform()->SetParent(object->Transform(), false);
    // The sprite is one unit square, so the box's size serves directly as the scale: the floor's
    // look becomes 11 by 0.6.
    look->Transform()->SetLocalScale({size.x, size.y, 1});
    auto renderer = look->AddComponent<Engine::SpriteRenderer>().Lock();
    renderer->sprite = square;
    renderer->color = colour;
    renderer->sortingOrder = 1; // in front of the water
    return body;
}

} // namespace

std::size_t Run(const std::filesystem::path& png, double seconds) {
    Engine::Screen::SetResolution(640, 480);
    auto camera = Engine::GameObject::Create("Main Camera").Lock();
    camera->SetTag("MainCamera");
    camera->Transform()->SetPosition({0, 3, -10});
    auto view = camera->AddComponent<Engine::Camera>().Lock();
    view->orthographic = true;
    view->orthographicSize = 5;
    view->clearFlags = Engine::CameraClearFlags::SolidColor;
    view->backgroundColor = {0.08f, 0.09f, 0.12f, 1};

    // Everything starts when the scene's root becomes active: the manager builds the world then.
    auto root = Engine::GameObject::Create("Physics sample").Lock();
    // A new part of the scene belongs between this call and SetActive(true), with its fields set
    // by then.
    root->SetActive(false);
    auto square = Square();
    const Engine::Color stone{0.55f, 0.55f, 0.6f, 1}, wood{0.85f, 0.55f, 0.25f, 1};
    // Parenting the body is enough: its look is a child and comes along.
    auto place = [&](const std::shared_ptr<HYBody>& body) {
        body->Transform()->SetParent(root->Transform());
    };
    // The walls mirror each other about x = 0 and lean by opposite angles. The dynamic crates
    // start at staggered heights above the basin.
    place(Crate(square, "floor", HYBodyTypes::Static, {0, -1, 0}, {11, 0.6f}, 0, stone));
    place(Crate(square, "left wall", HYBodyTypes::Static, {-5.2f, 1.5f, 0}, {0.6f, 5}, 8, stone));
    place(Crate(square, "right wall", HYBodyTypes::Static, {5.2f, 1.5f, 0}, {0.6f, 5}, -8, stone));
    place(Crate(square, "crate 1", HYBodyTypes::Dynamic, {-2, 5, 0}, {1, 1}, 20, wood));
    place(Crate(square, "crate 2", HYBodyTypes::Dynamic, {1.5f, 6.5f, 0}, {1.2f, 0.8f}, -35, wood));
    place(Crate(square, "crate 3", HYBodyTypes::Dynamic, {0, 8, 0}, {0.7f, 0.7f}, 45, wood));

    auto physics = Engine::GameObject::Create("HYManager").Lock();
    physics->Transform()->SetParent(root->Transform());
    physics->AddComponent<HYManager>();
    auto systemObject = Engine::GameObject::Create("water").Lock();
    systemObject->Transform()->SetParent(root->Transform());
    auto system = systemObject->AddComponent<HYParticleSystem>().Lock();
    system->ParticleRadius = 0.08f;
    auto drawer = systemObject->AddComponent<HYDrawParticleSystem>().Lock();
    drawer->DropTexture = Drop();
    auto pour = Engine::GameObject::Create("pour").Lock();
    pour->Transform()->SetParent(root->Transform());
    pour->Transform()->SetPosition({0, 2, 0});
    auto water = pour->AddComponent<HYParticleGroupBox>().Lock();
    // Six units wide, the block of water fits between the walls, whose centres are 10.4 apart.
    water->Size = {6, 2.5f};
    water->pointsList = nullptr;
    water->_Color = {0.2f, 0.5f, 1.0f, 0.8f};
    root->SetActive(true);

    // The software rasteriser is slow to draw a thousand drops: the camera draws the last frame only.
    view->SetEnabled(false);
    Engine::Player& player = *Engine::Player::Current();
    const double frame = player.FrameInterval();
    // Starting at one frame leaves the last step to the drawn one below. With a frame of 0.25 and
    // seconds = 1, the loop steps at 0.25, 0.5 and 0.75, and the fourth step completes the second.
    // With seconds = 0 the drawn step still runs.
    for (double time = frame; time < seconds; time += frame)
        player.Step(static_cast<float>(frame));
    view->SetEnabled(true);
    player.Step(static_cast<float>(frame));

    // Nothing steps after this, so the picture and the particle count below describe the same
    // moment.
    const auto picture = Engine::ScreenCapture::CaptureScreenshotAsTexture();
    const std::vector<std::uint8_t> bytes = picture->EncodeToPNG();
    Runtime::WriteFileAtomically(std::filesystem::absolute(png).string(),
                                 std::span<const std::uint8_t>(bytes));
    // A system without a particle list counts as 0.
    const std::size_t particles = system->Particles ? system->Particles->size() : 0;
    Engine::Debug::Log("physics sample: " + std::to_string(particles) + " particles, picture written to " +
                       png.string());
    return particles;
}

} // namespace PhysicsSample
