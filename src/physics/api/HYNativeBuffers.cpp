/*
 * Turns the native library's flat result buffers into typed records that own their data. A typical
 * reader rejects a null buffer, reads and checks the counts, derives the total length in 64-bit
 * arithmetic, copies that many words and then walks the copy record by record. Particle details
 * are the exception: they keep the copied words and decode a column only when an accessor asks for
 * it. No native call may come between obtaining a buffer and reading it.
 */
#include "physics/api/HYNativeBuffers.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "physics/api/HYNativeValues.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Physics {

namespace {

template <typename T>
void RequireBuffer(const T* buffer) {
    if (buffer == nullptr) {
        throw Runtime::NullReferenceException("The physics library returned no result buffer.");
    }
}

// Counts later become size_t, where a negative value would turn into a huge size, so they are
// refused here first.
std::int32_t CheckedCount(std::int32_t count) {
    if (count < 0) {
        throw Runtime::InvalidOperationException(
            "The physics library returned a buffer with the negative count " + std::to_string(count) + ".");
    }
    return count;
}

// The length in words of a buffer; refuses lengths that no buffer can have.
std::size_t CheckedLength(long long words) {
    // Callers compute the length as long long, so an oversized product arrives here intact instead
    // of wrapping round to a plausible small number.
    if (words < 0 || words > std::numeric_limits<std::int32_t>::max()) {
        throw Runtime::InvalidOperationException("The physics library returned a buffer of " +
                                                 std::to_string(words) + " words.");
    }
    return static_cast<std::size_t>(words);
}

template <typename T>
std::vector<T> Copy(const T* buffer, std::size_t words) {
    std::vector<T> copy(words);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (words > 0) {
        std::memcpy(copy.data(), buffer, words * sizeof(T));
    }
    return copy;
}

// Truncation comes before the sign check: 3.9 gives 3, and -0.5 gives 0 and is accepted, while
// -1.0 throws.
std::int32_t Count(float word) {
    return CheckedCount(HYNativeValues::Truncate(word));
}

std::int32_t Int(float word) {
    return HYNativeValues::Truncate(word);
}

Engine::Vector2 Vec(const float* at) {
    return Engine::Vector2(at[0], at[1]);
}

} // namespace

// Each bool counts as 0 or 1, so position and colour alone give 2 + 4 = 6 words, and all six
// columns give 11.
std::int32_t HYNativeParticleColumns::WordsPerParticle() const {
    return 2 * position + 4 * color + age + weight + 2 * velocity + userdata;
}

// Works out where each requested column starts. Data is stored column by column, not particle by
// particle: with three particles and only position and colour requested, positions start at word
// 1, colours at word 7, and the data ends at word 19.
HYNativeParticleDetails::HYNativeParticleDetails(HYNativeParticleColumns columns, std::int32_t count,
                                                 std::vector<float> words)
    : columns_(columns), count_(count), words_(std::move(words)) {
    std::int32_t cursor = 1;
    // The cursor starts after the count word and moves only for requested columns; the others keep
    // -1. The order of the calls below must match the buffer's column order, or later columns
    // would be read from the wrong place.
    auto place = [&](bool requested, std::int32_t& at, std::int32_t wordsEach) {
        if (requested) {
            at = cursor;
            cursor += wordsEach * count_;
        }
    };
    place(columns_.position, positionAt_, 2);
    place(columns_.color, colorAt_, 4);
    place(columns_.age, ageAt_, 1);
    place(columns_.weight, weightAt_, 1);
    place(columns_.velocity, velocityAt_, 2);
    place(columns_.userdata, userdataAt_, 1);
}

// Returns the start of the column, not the particle's own offset; accessors add the index times
// the column's width. The column check comes first, so a column that was not requested is reported
// as such even when the index is also bad. With no particles, each index is out of range.
std::size_t HYNativeParticleDetails::Block(std::int32_t start, std::int32_t i, const char* column) const {
    if (start < 0) {
        throw Runtime::InvalidOperationException(std::string("The ") + column + " column was not requested.");
    }
    if (i < 0 || i >= count_) {
        throw Runtime::ArgumentOutOfRangeException("i", "The particle index " + std::to_string(i) +
                                                            " is outside the " + std::to_string(count_) +
                                                            " particles read.");
    }
    return static_cast<std::size_t>(start);
}

Engine::Vector2 HYNativeParticleDetails::Position(std::int32_t i) const {
    return Vec(&words_[Block(positionAt_, i, "position") + 2 * static_cast<std::size_t>(i)]);
}

// With the colour column at word 7, particle 2 starts at 7 + 4 * 2 = 15 and takes words 15 to 18.
std::array<float, 4> HYNativeParticleDetails::ColorChannels(std::int32_t i) const {
    const float* c = &words_[Block(colorAt_, i, "colour") + 4 * static_cast<std::size_t>(i)];
    return {c[0], c[1], c[2], c[3]};
}

// Scales the channels without clamping: 255 becomes 1 and 51 becomes 0.2, while a value above 255
// stays above 1.
Engine::Color HYNativeParticleDetails::Color(std::int32_t i) const {
    const std::array<float, 4> c = ColorChannels(i);
    return Engine::Color(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
}

float HYNativeParticleDetails::Lifetime(std::int32_t i) const {
    return words_[Block(ageAt_, i, "lifetime") + static_cast<std::size_t>(i)];
}

float HYNativeParticleDetails::Weight(std::int32_t i) const {
    return words_[Block(weightAt_, i, "weight") + static_cast<std::size_t>(i)];
}

Engine::Vector2 HYNativeParticleDetails::Velocity(std::int32_t i) const {
    return Vec(&words_[Block(velocityAt_, i, "velocity") + 2 * static_cast<std::size_t>(i)]);
}

std::int32_t HYNativeParticleDetails::UserData(std::int32_t i) const {
    return Int(words_[Block(userdataAt_, i, "user data") + static_cast<std::size_t>(i)]);
}

// The buffer has no header, so numbodies must be the number of bodies passed to the native call; a
// larger number would read past the end. Zero returns before the null check, so a null buffer is
// accepted then.
std::vector<HYNativeBodyPose> HYNativeBuffers::ReadBodyPoses(const float* buffer, std::int32_t numbodies) {
    CheckedCount(numbodies);
    std::vector<HYNativeBodyPose> poses(static_cast<std::size_t>(numbodies));
    if (numbodies == 0) {
        return poses;
    }
    RequireBuffer(buffer);
    const std::vector<float> words = Copy(buffer, CheckedLength(3LL * numbodies));
    for (std::size_t i = 0; i < poses.size(); ++i) {
        poses[i] = HYNativeBodyPose{words[3 * i], words[3 * i + 1], words[3 * i + 2]};
    }
    return poses;
}

// Decodes three runs of records that differ in width and follow one another without gaps. Counts
// of 2, 1 and 3 give 3 + 22 + 6 + 9 = 40 words.
HYNativeContacts HYNativeBuffers::ReadContacts(const float* buffer) {
    RequireBuffer(buffer);
    // The header is copied by itself because the full length is unknown until its counts have been
    // read.
    float header[HYNativeContacts::HeaderWords];
    std::memcpy(header, buffer, sizeof header);
    HYNativeContacts c;
    c.nFF = Count(header[0]);
    c.nPF = Count(header[1]);
    c.nPP = Count(header[2]);
    c.words =
        Copy(buffer, CheckedLength(HYNativeContacts::HeaderWords +
                                   static_cast<long long>(HYNativeContacts::FixtureFixtureWords) * c.nFF +
                                   static_cast<long long>(HYNativeContacts::ParticleFixtureWords) * c.nPF +
                                   static_cast<long long>(HYNativeContacts::ParticleParticleWords) * c.nPP));
    // This pointer runs on through all three loops, so their order and strides must match the
    // buffer. With counts 2, 1 and 3, the runs start at words 3, 25 and 31.
    const float* rec = c.words.data() + HYNativeContacts::HeaderWords;
    c.fixtureFixture.reserve(static_cast<std::size_t>(c.nFF));
    for (std::int32_t j = 0; j < c.nFF; ++j, rec += HYNativeContacts::FixtureFixtureWords) {
        c.fixtureFixture.push_back(HYNativeFixtureContact{Int(rec[0]), Int(rec[1]), Int(rec[2]), Int(rec[3]),
                                                          Vec(rec + 4), Vec(rec + 6), Vec(rec + 8),
                                                          HYNativeValues::FloatToBool(rec[10])});
    }
    c.particleFixture.reserve(static_cast<std::size_t>(c.nPF));
    for (std::int32_t j = 0; j < c.nPF; ++j, rec += HYNativeContacts::ParticleFixtureWords) {
        c.particleFixture.push_back(
            HYNativeParticleFixtureContact{Int(rec[0]), Int(rec[1]), Int(rec[2]), Int(rec[3]), Vec(rec + 4)});
    }
    c.particleParticle.reserve(static_cast<std::size_t>(c.nPP));
    for (std::int32_t j = 0; j < c.nPP; ++j, rec += HYNativeContacts::ParticleParticleWords) {
        c.particleParticle.push_back(HYNativeParticleParticleContact{Int(rec[0]), Int(rec[1]), Int(rec[2])});
    }
    return c;
}

HYNativeRaycast HYNativeBuffers::ReadRaycast(const float* buffer) {
    RequireBuffer(buffer);
    float header[HYNativeRaycast::HeaderWords];
    std::memcpy(header, buffer, sizeof header);
    HYNativeRaycast r;
    r.nFix = Count(header[0]);
    r.nPart = Count(header[1]);
    // Widened before adding, since two valid int32 counts can overflow int32 when summed.
    const long long total = static_cast<long long>(r.nFix) + r.nPart;
    r.words = Copy(buffer, CheckedLength(HYNativeRaycast::HeaderWords + HYNativeRaycast::HitWords * total));
    r.hits.reserve(static_cast<std::size_t>(total));
    const float* rec = r.words.data() + HYNativeRaycast::HeaderWords;
    // Only a hit's position tells its kind: with nFix 2 and nPart 1, hits 0 and 1 are fixtures and
    // hit 2 is a particle. The copy is 2 + 7 * 3 = 23 words.
    for (long long i = 0; i < total; ++i, rec += HYNativeRaycast::HitWords) {
        r.hits.push_back(
            HYNativeRaycastHit{i >= r.nFix, Int(rec[0]), Int(rec[1]), Vec(rec + 2), Vec(rec + 4), rec[6]});
    }
    return r;
}

// Keeps the leading count in the result: [2, 5, 9] comes back as those three values, not as [5,
// 9].
std::vector<std::int32_t> HYNativeBuffers::ReadIndexArray(const std::int32_t* buffer) {
    RequireBuffer(buffer);
    const std::int32_t n = CheckedCount(buffer[0]);
    if (n == 0) {
        return {0};
    }
    return Copy(buffer, CheckedLength(1LL + n));
}

HYNativeParticleDetails HYNativeBuffers::ReadParticleDetails(const float* buffer,
                                                             HYNativeParticleColumns columns) {
    RequireBuffer(buffer);
    const std::int32_t n = Count(buffer[0]);
    if (n == 0) {
        return HYNativeParticleDetails(columns, 0, {0.0f});
    }
    // The length check runs before the constructor, which keeps its int32 offsets from
    // overflowing. If no columns are requested, only the count word is copied, yet the particle
    // count is kept.
    return HYNativeParticleDetails(
        columns, n,
        Copy(buffer, CheckedLength(1LL + static_cast<long long>(n) * columns.WordsPerParticle())));
}

std::vector<HYNativeParticleBodyContact> HYNativeBuffers::ReadParticleBodyContacts(const float* buffer) {
    RequireBuffer(buffer);
    const std::int32_t n = Count(buffer[0]);
    std::vector<HYNativeParticleBodyContact> contacts;
    if (n == 0) {
        return contacts;
    }
    const std::vector<float> words = Copy(buffer, CheckedLength(1LL + 7LL * n));
    contacts.reserve(static_cast<std::size_t>(n));
    // The copy holds exactly 1 + 7n words, so the pointer lands on the end: for n = 2, records
    // start at words 1 and 8, and the loop stops at 15.
    for (const float* rec = words.data() + 1; rec < words.data() + words.size(); rec += 7) {
        contacts.push_back(HYNativeParticleBodyContact{Int(rec[0]), Int(rec[1]), Int(rec[2]), Int(rec[3]),
                                                       Vec(rec + 4), rec[6]});
    }
    return contacts;
}

std::vector<HYNativeParticleContact> HYNativeBuffers::ReadParticleContacts(const std::int32_t* buffer) {
    RequireBuffer(buffer);
    const std::int32_t n = CheckedCount(buffer[0]);
    std::vector<HYNativeParticleContact> contacts;
    if (n == 0) {
        return contacts;
    }
    // These words are already int32, so indices and user data are taken as they are, without the
    // float truncation used for the other contact records.
    const std::vector<std::int32_t> words = Copy(buffer, CheckedLength(1LL + 4LL * n));
    contacts.reserve(static_cast<std::size_t>(n));
    for (const std::int32_t* rec = words.data() + 1; rec < words.data() + words.size(); rec += 4) {
        contacts.push_back(HYNativeParticleContact{rec[0], rec[1], rec[2], rec[3]});
    }
    return contacts;
}

Engine::Vector2 HYNativeBuffers::ReadVector2(const float* buffer) {
    RequireBuffer(buffer);
    float xy[2];
    std::memcpy(xy, buffer, sizeof xy);
    return Engine::Vector2(xy[0], xy[1]);
}

// The count comes from the caller because the buffer has no header. The length is in handles, and
// Copy multiplies by the handle size. A count of zero accepts a null buffer.
std::vector<NativeHandle> HYNativeBuffers::ReadHandles(const NativeHandle* buffer, std::int32_t count) {
    CheckedCount(count);
    if (count == 0) {
        return {};
    }
    RequireBuffer(buffer);
    return Copy(buffer, CheckedLength(count));
}

} // namespace Orbina::Physics
