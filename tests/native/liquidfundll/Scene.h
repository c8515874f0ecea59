// Small scene builders over the C interface, shared by the tests.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "liquidfundll.h"

namespace lftest {

constexpr float kStep = 1.0f / 60.0f;

// Builds a count-prefixed float array in which the count is the number of points, not of floats:
// Verts({0, 0, 1, 0}) gives {2, 0, 0, 1, 0}.
inline std::vector<float> Verts(std::initializer_list<float> xy) {
    // The braces make a vector holding one element, the count. Parentheses would make that many
    // zeros instead.
    std::vector<float> v{static_cast<float>(xy.size() / 2)};
    v.insert(v.end(), xy.begin(), xy.end());
    return v;
}

// Here the leading count is the number of entries, not of pairs: Indices({3, 0, 1}) gives {3, 3,
// 0, 1}.
inline std::vector<int32_t> Indices(std::initializer_list<int32_t> list) {
    std::vector<int32_t> v{static_cast<int32_t>(list.size())};
    v.insert(v.end(), list.begin(), list.end());
    return v;
}

// A body with one box fixture (width, height centred on the body's origin).
inline LfHandle BoxBody(LfHandle world, int32_t type, float x, float y, float w, float h, int32_t index,
                        float density = 1.0f, LfHandle* fixture = nullptr, int32_t fixtureIndex = 0) {
    LfHandle body = CreateBody(world, type, x, y, 0, 0.1f, 0.1f, 1, 0, 0, 1, index);
    LfHandle shape = GetBoxShapeDef(w, h, 0, 0, 0);
    LfHandle f = AddFixture(body, 0, shape, density, 0.5f, 0.0f, 0, fixtureIndex);
    if (fixture)
        *fixture = f;
    return body;
}

// A closed box container of thick walls whose inner space is [x0, x1] x [y0, y1].
inline LfHandle Container(LfHandle world, float x0, float y0, float x1, float y1, int32_t index) {
    LfHandle body = CreateBody(world, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, index);
    // For an inner space of [0, 4] x [0, 2], w = 4, h = 2 and the centre is (2, 1). The first wall
    // is then 5 wide and centred at y = -0.25, so its top face lies exactly on y = 0. The two
    // horizontal walls are longer by t at each end to close the corners that the vertical ones,
    // only h tall, leave open.
    const float t = 0.5f, w = x1 - x0, h = y1 - y0, cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
    AddFixture(body, 0, GetBoxShapeDef(w + 2 * t, t, cx, y0 - 0.5f * t, 0), 0, 0.3f, 0, 0, 0);
    AddFixture(body, 0, GetBoxShapeDef(w + 2 * t, t, cx, y1 + 0.5f * t, 0), 0, 0.3f, 0, 0, 1);
    AddFixture(body, 0, GetBoxShapeDef(t, h, x0 - 0.5f * t, cy, 0), 0, 0.3f, 0, 0, 2);
    AddFixture(body, 0, GetBoxShapeDef(t, h, x1 + 0.5f * t, cy, 0), 0, 0.3f, 0, 0, 3);
    return body;
}

struct Particles {
    std::vector<float> x, y, vx, vy;
    size_t Size() const { return x.size(); }
};

// Copies the buffer into separate vectors, so the result does not depend on the buffer afterwards.
inline Particles Read(LfHandle system) {
    const float* buf = GetParticlesDetails(system, 1, 0, 0, 0, 1, 0);
    const int32_t n = static_cast<int32_t>(buf[0]);
    Particles p;
    for (int32_t i = 0; i < n; ++i) {
        p.x.push_back(buf[1 + 2 * i]);
        p.y.push_back(buf[2 + 2 * i]);
        // Velocities follow the whole block of positions: with n = 3, positions fill slots 1 to 6
        // and velocities slots 7 to 12.
        p.vx.push_back(buf[1 + 2 * n + 2 * i]);
        p.vy.push_back(buf[2 + 2 * n + 2 * i]);
    }
    return p;
}

// A block of water particles filling [x0, x1] x [y0, y1].
inline LfHandle WaterBlock(LfHandle system, float x0, float y0, float x1, float y1, int32_t flags = 0,
                           int32_t groupFlags = 0, int32_t userData = 0, float lifetime = 0.0f) {
    LfHandle shape = GetBoxShapeDef(x1 - x0, y1 - y0, 0.5f * (x0 + x1), 0.5f * (y0 + y1), 0);
    LfHandle group = CreateParticleGroup(system, flags, groupFlags, 0, 1, 0, 0, 0, shape, 50, 100, 200, 255,
                                         0, lifetime, userData);
    // The shape is needed only to build the group, so it is released after that call and not
    // before.
    ReleaseShape(shape);
    return group;
}

} // namespace lftest
