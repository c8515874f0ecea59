// Decoding of the result buffers from crafted words: header counts, lengths, record offsets and
// the words past the end that must stay unread. Each buffer carries trailing sentinel words.
#include <gtest/gtest.h>

#include <vector>

#include "physics/api/HYNativeBuffers.h"
#include "platform/runtime/Exceptions.h"

using namespace Orbina::Physics;

namespace {

// Negative and unlike any crafted word in this file, so a reader that runs too far gives a wrong
// size or value instead of passing by luck.
constexpr float kPast = -777.0f; // a word past the buffer's end

// Takes the words by value and returns an extended copy. Several cases pass the temporary's data()
// straight to a reader and inspect the result afterwards, when the temporary is gone, so they also
// require the result to hold its own copy of the words.
std::vector<float> WithTail(std::vector<float> words) {
    words.insert(words.end(), 8, kPast);
    return words;
}

} // namespace

TEST(HYNativeBuffers, ContactsWithOneFixturePairAndTwoParticlePairsStartTheParticleRecordsAtWord14) {
    // The three header words count fixture-fixture, particle-fixture and particle-particle
    // records, stored in that order. With one 11-word record and no particle-fixture records, the
    // particle pairs start at 3 + 11 = 14.
    const std::vector<float> buf = WithTail({1, 0,  2,                                  // header
                                             3, 4,  1,  2, 0.5f, 1, -0.5f, 1, 0, -1, 1, // fixture-fixture
                                             6, 10, 11,                                 // particle-particle
                                             6, 12, 13});
    const HYNativeContacts c = HYNativeBuffers::ReadContacts(buf.data());
    // 3 header words + 11 + 2 x 3 = 20, so the eight tail words are left out.
    EXPECT_EQ(c.words.size(), 20u);
    EXPECT_EQ(std::vector<float>(c.words.begin(), c.words.end()),
              std::vector<float>(buf.begin(), buf.begin() + 20));
    ASSERT_EQ(c.fixtureFixture.size(), 1u);
    const HYNativeFixtureContact& ff = c.fixtureFixture[0];
    EXPECT_EQ(ff.bodyAIndex, 3);
    EXPECT_EQ(ff.bodyBIndex, 4);
    EXPECT_EQ(ff.fixtureAIndex, 1);
    EXPECT_EQ(ff.fixtureBIndex, 2);
    // After four index words, a fixture record holds two points and a normal as x, y pairs, then
    // the touching word as its eleventh.
    EXPECT_TRUE(ff.manifoldPoint1.Equals(Engine::Vector2(0.5f, 1)));
    EXPECT_TRUE(ff.manifoldPoint2.Equals(Engine::Vector2(-0.5f, 1)));
    EXPECT_TRUE(ff.normal.Equals(Engine::Vector2(0, -1)));
    EXPECT_TRUE(ff.isTouching);
    EXPECT_TRUE(c.particleFixture.empty());
    ASSERT_EQ(c.particleParticle.size(), 2u);
    EXPECT_EQ(c.particleParticle[0].particleSystemIndex, 6);
    EXPECT_EQ(c.particleParticle[0].particleAIndex, 10);
    EXPECT_EQ(c.particleParticle[1].particleBIndex, 13);
}

TEST(HYNativeBuffers, ContactRecordsOfEveryKindAndFlagsOtherThanOneReadFalse) {
    // The third word, 0, still belongs to the header: one fixture pair, one particle-fixture
    // contact, no particle pairs. The fixture record is therefore the next 11 words, ending in
    // 0.999, and the particle-fixture record is the last six.
    const std::vector<float> buf =
        WithTail({1, 1,     0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0.999f, // touching 0.999
                  2, 17.9f, 5, 1, 1, 0});
    const HYNativeContacts c = HYNativeBuffers::ReadContacts(buf.data());
    ASSERT_EQ(c.words.size(), 3u + 11 + 6);
    // The touching flag must equal 1 exactly; a value that merely rounds to 1 does not count.
    EXPECT_FALSE(c.fixtureFixture[0].isTouching);
    ASSERT_EQ(c.particleFixture.size(), 1u);
    const HYNativeParticleFixtureContact& pf = c.particleFixture[0];
    EXPECT_EQ(pf.particleSystemIndex, 2);
    EXPECT_EQ(pf.particleIndex, 17); // truncated
    EXPECT_EQ(pf.bodyIndex, 5);
    EXPECT_EQ(pf.fixtureIndex, 1);
    EXPECT_TRUE(pf.normal.Equals(Engine::Vector2(1, 0)));
}

TEST(HYNativeBuffers, AHeaderCountOf2Point9ReadsAs2) {
    // The counts truncate to 2 and 0. Three full records follow, so rounding 2.9 up to 3 would
    // find plausible data and show only in the sizes: 2 + 7 x 3 = 23 words instead of 16.
    std::vector<float> hits = {2.9f, 0.2f};
    for (int i = 0; i < 3; ++i)
        hits.insert(hits.end(), {static_cast<float>(i), 1, 2, 3, 0, 1, 0.25f});
    const HYNativeRaycast r = HYNativeBuffers::ReadRaycast(WithTail(hits).data());
    EXPECT_EQ(r.nFix, 2);
    EXPECT_EQ(r.nPart, 0);
    EXPECT_EQ(r.words.size(), 2u + 14);
    ASSERT_EQ(r.hits.size(), 2u);

    // Two particles with positions need 1 + 2 x 2 = 5 words, which leaves both nines unread.
    const HYNativeParticleDetails d =
        HYNativeBuffers::ReadParticleDetails(WithTail({2.9f, 1, 2, 3, 4, 9, 9}).data(), {.position = true});
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(d.Words().size(), 5u);
}

TEST(HYNativeBuffers, RayHitsPutFixturesFirstAndTheParticleHitLast) {
    // The header counts fixture hits, then particle hits. Both kinds use the same seven words:
    // parent index, index, point, normal, fraction.
    const std::vector<float> buf = WithTail({2, 1,                               //
                                             4, 5,  0,    0.5f,  0, 1,  0.25f,   // fixture hit
                                             1, 2,  0,    -0.5f, 0, -1, 0.5f,    // fixture hit
                                             6, 33, 0.1f, 0.2f,  1, 0,  0.75f}); // particle hit
    const HYNativeRaycast r = HYNativeBuffers::ReadRaycast(buf.data());
    EXPECT_EQ(r.words.size(), 2u + 21);
    ASSERT_EQ(r.hits.size(), 3u);
    // No word in a record tells its kind. It follows from the position: the first nFix hits are
    // fixtures, and those after them are particles.
    EXPECT_FALSE(r.hits[0].isParticle);
    EXPECT_FALSE(r.hits[1].isParticle);
    EXPECT_TRUE(r.hits[2].isParticle);
    EXPECT_EQ(r.hits[2].parentIndex, 6);
    EXPECT_EQ(r.hits[2].index, 33);
    EXPECT_TRUE(r.hits[2].point.Equals(Engine::Vector2(0.1f, 0.2f)));
    EXPECT_TRUE(r.hits[2].normal.Equals(Engine::Vector2(1, 0)));
    EXPECT_EQ(r.hits[2].fraction, 0.75f);
    EXPECT_EQ(r.hits[0].parentIndex, 4);
    EXPECT_EQ(r.hits[1].fraction, 0.5f);

    // Without hits the header remains as the whole buffer, so words is never empty even though
    // hits is.
    const HYNativeRaycast none = HYNativeBuffers::ReadRaycast(WithTail({0, 0}).data());
    EXPECT_EQ(none.words, (std::vector<float>{0, 0}));
    EXPECT_TRUE(none.hits.empty());
}

TEST(HYNativeBuffers, ParticleDetailsForThreeParticlesWithPositionsAndColoursHold19Words) {
    // Data is stored by column, not by particle: 1 count + 3 x 2 position words + 3 x 4 colour
    // words = 19. The colours start at word 7, so those of particle 1 are words 11 to 14.
    const std::vector<float> buf =
        WithTail({3, 0, 1, 10, 1, 20, 1, 0, 20, 30, 255, 51, 102, 153, 204, 20, 20, 30, 255});
    const HYNativeParticleDetails d =
        HYNativeBuffers::ReadParticleDetails(buf.data(), {.position = true, .color = true});
    ASSERT_EQ(d.Words().size(), 19u);
    EXPECT_TRUE(d.Position(1).Equals(Engine::Vector2(10, 1)));
    EXPECT_EQ(d.ColorChannels(1), (std::array<float, 4>{51, 102, 153, 204}));
    // ColorChannels gives the raw 0 to 255 words, while Color scales them: 51 / 255 = 0.2 and 204
    // / 255 = 0.8.
    const Engine::Color c = d.Color(1);
    EXPECT_FLOAT_EQ(c.r, 0.2f);
    EXPECT_FLOAT_EQ(c.a, 0.8f);
    // A column that was not requested is a different error from a bad index: particle 0 exists but
    // has no lifetime here, while index 3 is one past the last of three particles.
    EXPECT_THROW(d.Lifetime(0), Runtime::InvalidOperationException);
    EXPECT_THROW(d.Position(3), Runtime::ArgumentOutOfRangeException);
}

TEST(HYNativeBuffers, ParticleDetailColumnsFollowTheirFixedOrder) {
    // Two particles, every column: positions 4, colours 8, lifetimes 2, weights 2, velocities 4, user data 2.
    std::vector<float> buf = {2, 1, 2, 3, 4};
    // With two particles the columns start at these words: positions 1, colours 5, lifetimes 13,
    // weights 15, velocities 17, user data 21. Changing a column's width or place moves everything
    // after it.
    buf.insert(buf.end(), {10, 11, 12, 13, 14, 15, 16, 17});
    buf.insert(buf.end(), {0.5f, 1.5f, 0.25f, 0.75f, -1, -2, -3, -4, 9, 8.7f});
    const HYNativeParticleColumns all{true, true, true, true, true, true};
    // 2 + 4 + 1 + 1 + 2 + 1, so two particles take 1 + 2 x 11 = 23 words.
    EXPECT_EQ(all.WordsPerParticle(), 11);
    const HYNativeParticleDetails d = HYNativeBuffers::ReadParticleDetails(WithTail(buf).data(), all);
    ASSERT_EQ(d.Words().size(), 23u);
    EXPECT_TRUE(d.Position(1).Equals(Engine::Vector2(3, 4)));
    EXPECT_EQ(d.ColorChannels(1)[0], 14);
    EXPECT_EQ(d.Lifetime(1), 1.5f);
    EXPECT_EQ(d.Weight(0), 0.25f);
    EXPECT_TRUE(d.Velocity(1).Equals(Engine::Vector2(-3, -4)));
    // User data travels as a float word and is truncated like the counts, here from 8.7.
    EXPECT_EQ(d.UserData(1), 8);

    // Weights and user data only: n weights, then n user data.
    const HYNativeParticleDetails wu = HYNativeBuffers::ReadParticleDetails(
        WithTail({2, 0.5f, 0.6f, 4, 5}).data(), {.weight = true, .userdata = true});
    // Columns left out take no space: the weights begin at word 1 and the user data at word 1 + 2
    // = 3.
    EXPECT_EQ(wu.Words().size(), 5u);
    EXPECT_EQ(wu.Weight(1), 0.6f);
    EXPECT_EQ(wu.UserData(0), 4);
}

TEST(HYNativeBuffers, ParticleDetailsWithNoColumnsStillCountTheirParticles) {
    // The count comes from the header alone, so it survives when there is no column to measure.
    const HYNativeParticleDetails d = HYNativeBuffers::ReadParticleDetails(WithTail({4}).data(), {});
    EXPECT_EQ(d.Count(), 4);
    EXPECT_EQ(d.Words(), (std::vector<float>{4}));
    EXPECT_THROW(d.Position(0), Runtime::InvalidOperationException);
    const HYNativeParticleDetails none =
        HYNativeBuffers::ReadParticleDetails(WithTail({0}).data(), {.position = true});
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.Words(), (std::vector<float>{0}));
}

TEST(HYNativeBuffers, IndexBuffersGiveTheCountAndIndicesOrZeroAlone) {
    // The result keeps the count as its first element, so its length is the count plus one and the
    // indices start at 1.
    const std::vector<std::int32_t> two = {2, 7, 9, -1, -1};
    EXPECT_EQ(HYNativeBuffers::ReadIndexArray(two.data()), (std::vector<std::int32_t>{2, 7, 9}));
    // An empty list is the single element 0, not an empty vector.
    const std::vector<std::int32_t> zero = {0, -1, -1};
    EXPECT_EQ(HYNativeBuffers::ReadIndexArray(zero.data()), (std::vector<std::int32_t>{0}));
}

TEST(HYNativeBuffers, ParticleContactsOfBothKinds) {
    // Each body contact takes seven words: particle index, its user data, body index, fixture
    // index, normal x and y, weight. Two contacts end at word 1 + 2 x 7 = 15.
    const std::vector<float> bodies = WithTail({2, 3, 9, 4, 6, 0, -1, 0.5f, 8, 9.9f, 4, 7, 1, 0, 0.25f});
    const auto pb = HYNativeBuffers::ReadParticleBodyContacts(bodies.data());
    ASSERT_EQ(pb.size(), 2u);
    EXPECT_EQ(pb[0].particleIndex, 3);
    EXPECT_EQ(pb[0].particleUserData, 9);
    EXPECT_EQ(pb[0].bodyIndex, 4);
    EXPECT_EQ(pb[0].fixtureIndex, 6);
    EXPECT_TRUE(pb[0].normal.Equals(Engine::Vector2(0, -1)));
    EXPECT_EQ(pb[0].weight, 0.5f);
    EXPECT_EQ(pb[1].particleUserData, 9);
    EXPECT_EQ(pb[1].fixtureIndex, 7);
    EXPECT_TRUE(HYNativeBuffers::ReadParticleBodyContacts(WithTail({0}).data()).empty());

    // Particle pairs come as integers, four to a record: both indices first, then both user data
    // values. The count of 1 stops the reader before the -9 words.
    const std::vector<std::int32_t> pairs = {1, 4, 5, 40, 50, -9, -9};
    const auto pp = HYNativeBuffers::ReadParticleContacts(pairs.data());
    ASSERT_EQ(pp.size(), 1u);
    EXPECT_EQ(pp[0].particleAIndex, 4);
    EXPECT_EQ(pp[0].particleBIndex, 5);
    EXPECT_EQ(pp[0].particleAUserData, 40);
    EXPECT_EQ(pp[0].particleBUserData, 50);
    // A whole record's worth of words follows the zero count and must be ignored.
    const std::vector<std::int32_t> empty = {0, 1, 2, 3, 4};
    EXPECT_TRUE(HYNativeBuffers::ReadParticleContacts(empty.data()).empty());
}

TEST(HYNativeBuffers, HeaderlessLayoutsTakeTheirLengthFromTheCall) {
    // A pose is x, y and angle with no count in front, so the 2 passed in is all that bounds the
    // read to six words.
    const std::vector<float> poses = WithTail({1, 2, 0.5f, 3, 4, -0.5f});
    const auto p = HYNativeBuffers::ReadBodyPoses(poses.data(), 2);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].x, 3);
    EXPECT_EQ(p[1].angle, -0.5f);
    // Null is accepted only because nothing is to be read; with a count of 1 it is refused, as the
    // last case of this file checks.
    EXPECT_TRUE(HYNativeBuffers::ReadBodyPoses(nullptr, 0).empty());
    EXPECT_TRUE(HYNativeBuffers::ReadVector2(poses.data()).Equals(Engine::Vector2(1, 2)));
    int a = 0, b = 0;
    // The third handle lies beyond the count of 2 and must not appear in the result.
    void* handles[3] = {&a, &b, &a};
    EXPECT_EQ(HYNativeBuffers::ReadHandles(handles, 2), (std::vector<void*>{&a, &b}));
    EXPECT_TRUE(HYNativeBuffers::ReadHandles(nullptr, 0).empty());
}

TEST(HYNativeBuffers, BuffersTheLibraryCannotHaveGivenAreRefused) {
    EXPECT_THROW(HYNativeBuffers::ReadContacts(nullptr), Runtime::NullReferenceException);
    EXPECT_THROW(HYNativeBuffers::ReadIndexArray(nullptr), Runtime::NullReferenceException);
    EXPECT_THROW(HYNativeBuffers::ReadBodyPoses(nullptr, 1), Runtime::NullReferenceException);
    // A negative count would give a negative length, so it is refused instead of being treated as
    // empty.
    const std::vector<float> negative = WithTail({-1, 0, 0});
    EXPECT_THROW(HYNativeBuffers::ReadContacts(negative.data()), Runtime::InvalidOperationException);
    EXPECT_THROW(HYNativeBuffers::ReadParticleBodyContacts(negative.data()),
                 Runtime::InvalidOperationException);
    const std::vector<std::int32_t> negativeInts = {-3, 0, 0};
    EXPECT_THROW(HYNativeBuffers::ReadIndexArray(negativeInts.data()), Runtime::InvalidOperationException);
    // 3 + 11 x 2^31 words is no buffer at all.
    const std::vector<float> huge = WithTail({2147483520.0f, 0, 0});
    // 2147483520 is the largest float below 2^31, so it converts to a 32-bit integer without
    // saturating. Multiplied by 11 it no longer fits in 32 bits, so the length has to be checked
    // in a wider type or against a limit before any record is read.
    EXPECT_THROW(HYNativeBuffers::ReadContacts(huge.data()), Runtime::InvalidOperationException);
}
