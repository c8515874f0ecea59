#pragma once
// Readers of the result buffers that the native physics library hands back. A buffer belongs to the
// library and stays valid only until the next call into it, so each reader reads the header, works
// out the length, copies that many words in one copy and decodes the records from its own copy.
// Counts in float buffers are truncated to int32. Readers never write into a buffer or release it.
//
// A null buffer throws NullReferenceException; a negative count, or one whose buffer length would
// not fit in memory, throws InvalidOperationException (the library gave a buffer it cannot have).

#include <array>
#include <cstdint>
#include <vector>

#include "physics/api/HYNativeTypes.h"
#include "platform/engine/Color.h"
#include "platform/engine/Vector2.h"

namespace Orbina::Physics {

// Layout 1: one body's pose.
struct HYNativeBodyPose {
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f; // radians
};

// Layout 2, fixture-fixture record (11 words).
struct HYNativeFixtureContact {
    std::int32_t bodyAIndex = 0;
    std::int32_t bodyBIndex = 0;
    std::int32_t fixtureAIndex = 0;
    std::int32_t fixtureBIndex = 0;
    Engine::Vector2 manifoldPoint1;
    Engine::Vector2 manifoldPoint2;
    Engine::Vector2 normal;
    bool isTouching = false; // the flag word is exactly 1.0
};

// Layout 2, particle-fixture record (6 words).
struct HYNativeParticleFixtureContact {
    std::int32_t particleSystemIndex = 0;
    std::int32_t particleIndex = 0;
    std::int32_t bodyIndex = 0;
    std::int32_t fixtureIndex = 0;
    Engine::Vector2 normal;
};

// Layout 2, particle-particle record (3 words).
struct HYNativeParticleParticleContact {
    std::int32_t particleSystemIndex = 0;
    std::int32_t particleAIndex = 0;
    std::int32_t particleBIndex = 0;
};

// Layout 2: the contacts of the last step.
struct HYNativeContacts {
    static constexpr int HeaderWords = 3;
    static constexpr int FixtureFixtureWords = 11;
    static constexpr int ParticleFixtureWords = 6;
    static constexpr int ParticleParticleWords = 3;

    std::int32_t nFF = 0;
    std::int32_t nPF = 0;
    std::int32_t nPP = 0;
    std::vector<float> words; // the copy: 3 + 11 nFF + 6 nPF + 3 nPP words
    std::vector<HYNativeFixtureContact> fixtureFixture;
    std::vector<HYNativeParticleFixtureContact> particleFixture;
    std::vector<HYNativeParticleParticleContact> particleParticle;
};

// Layout 3, one hit (7 words).
struct HYNativeRaycastHit {
    bool isParticle = false;      // a particle hit, after all fixture hits
    std::int32_t parentIndex = 0; // body index, or particle-system index for a particle hit
    std::int32_t index = 0;       // fixture index, or particle index
    Engine::Vector2 point;
    Engine::Vector2 normal;
    float fraction = 0.0f; // 0 at the ray's start, 1 at its end
};

// Layout 3: the hits of a ray cast, fixture hits first.
struct HYNativeRaycast {
    static constexpr int HeaderWords = 2;
    static constexpr int HitWords = 7;

    std::int32_t nFix = 0;
    std::int32_t nPart = 0;
    std::vector<float> words; // the copy: 2 + 7 (nFix + nPart) words
    std::vector<HYNativeRaycastHit> hits;
};

// The columns of a particle-details request (layout 6), in the buffer's fixed order.
struct HYNativeParticleColumns {
    bool position = false;
    bool color = false;
    bool age = false; // the lifetime column
    bool weight = false;
    bool velocity = false;
    bool userdata = false;

    // Words per particle: 2 per position, 4 per colour, 1 per lifetime, weight and user data, 2 per
    // velocity, for the requested columns.
    std::int32_t WordsPerParticle() const;
};

// Layout 6: the requested columns of n particles. Accessors of a column that was not requested,
// or with an index outside [0, Count()), throw InvalidOperationException / ArgumentOutOfRange.
class HYNativeParticleDetails {
public:
    HYNativeParticleDetails() = default;
    HYNativeParticleDetails(HYNativeParticleColumns columns, std::int32_t count, std::vector<float> words);

    std::int32_t Count() const { return count_; }
    const HYNativeParticleColumns& Columns() const { return columns_; }
    // The copy: 1 + n x WordsPerParticle() words, or the count alone when n is 0.
    const std::vector<float>& Words() const { return words_; }

    Engine::Vector2 Position(std::int32_t i) const;
    // The channels as the buffer holds them, 0 to 255 (r, g, b, a).
    std::array<float, 4> ColorChannels(std::int32_t i) const;
    // The channels divided by 255.
    Engine::Color Color(std::int32_t i) const;
    float Lifetime(std::int32_t i) const;
    float Weight(std::int32_t i) const;
    Engine::Vector2 Velocity(std::int32_t i) const;
    std::int32_t UserData(std::int32_t i) const; // truncated

private:
    std::size_t Block(std::int32_t start, std::int32_t i, const char* column) const;

    HYNativeParticleColumns columns_;
    std::int32_t count_ = 0;
    std::vector<float> words_;
    // Word offset of each column's block, -1 when the column was not requested.
    std::int32_t positionAt_ = -1, colorAt_ = -1, ageAt_ = -1, weightAt_ = -1, velocityAt_ = -1,
                 userdataAt_ = -1;
};

// Layout 7 record (7 words).
struct HYNativeParticleBodyContact {
    std::int32_t particleIndex = 0;
    std::int32_t particleUserData = 0;
    std::int32_t bodyIndex = 0;
    std::int32_t fixtureIndex = 0;
    Engine::Vector2 normal;
    float weight = 0.0f;
};

// Layout 8 record (4 int32 words).
struct HYNativeParticleContact {
    std::int32_t particleAIndex = 0;
    std::int32_t particleBIndex = 0;
    std::int32_t particleAUserData = 0;
    std::int32_t particleBUserData = 0;
};

class HYNativeBuffers {
public:
    HYNativeBuffers() = delete;

    // Layout 1 (GetAllBodyInfo): 3 x numbodies words, no header; one pose per body passed.
    static std::vector<HYNativeBodyPose> ReadBodyPoses(const float* buffer, std::int32_t numbodies);
    // Layout 2 (UpdateContactListener).
    static HYNativeContacts ReadContacts(const float* buffer);
    // Layout 3 (RaycastWorld).
    static HYNativeRaycast ReadRaycast(const float* buffer);
    // Layouts 4 and 5 (GetBodyContacts, GetParticlesInShape), int32 [n, v1, ..., vn]: a new array
    // of n + 1 values; [0] alone when n is 0. The result is an index array as the library takes it.
    static std::vector<std::int32_t> ReadIndexArray(const std::int32_t* buffer);
    // Layout 6 (GetParticlesDetails, GetSelectedParticlesDetails) for the columns requested.
    static HYNativeParticleDetails ReadParticleDetails(const float* buffer, HYNativeParticleColumns columns);
    // Layout 7 (GetParticleSystemBodyContacts).
    static std::vector<HYNativeParticleBodyContact> ReadParticleBodyContacts(const float* buffer);
    // Layout 8 (GetParticleSystemContacts), int32.
    static std::vector<HYNativeParticleContact> ReadParticleContacts(const std::int32_t* buffer);
    // Layout 9 (GetParticleGroupPosition, GetParticleGroupVelocity, GetPolyShapeCentroid): x, y.
    static Engine::Vector2 ReadVector2(const float* buffer);
    // Layout 10 (GetBodyFixtures): `count` handles, no header.
    static std::vector<NativeHandle> ReadHandles(const NativeHandle* buffer, std::int32_t count);
};

} // namespace Orbina::Physics
