/*
 * Reads a RIFF/WAVE file held in memory and keeps its channel count, sample rate and samples per
 * channel, not the sound itself. FromWav checks the 12-byte header and then walks the chunks: "fmt
 * " supplies the format values, and the first "data" chunk after it supplies the sample count and
 * ends the walk. Input that cannot be used goes to Bad, which throws, so no half-filled clip comes
 * out.
 */
#include "platform/engine/AudioClip.h"

#include <algorithm>
#include <cstdint>

#include "platform/runtime/Exceptions.h"

namespace Engine {

namespace {

// Joins the bytes by shifts, so the host's byte order and alignment do not matter. The unsigned
// char casts keep bytes from 0x80 up from sign-extending into the higher bits. Nothing is
// bounds-checked: the caller makes sure that at + 4 bytes exist.
std::uint32_t Le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t Le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

[[noreturn]] void Bad(const char* why) {
    throw Runtime::FormatException(std::string("Not a readable WAV file: ") + why);
}

} // namespace

AudioClip::AudioClip(int channels, int frequency, int samples)
    : channels_(std::max(channels, 0)), frequency_(std::max(frequency, 0)), samples_(std::max(samples, 0)) {}

float AudioClip::Length() const {
    return frequency_ > 0 ? static_cast<float>(samples_) / static_cast<float>(frequency_) : 0.0f;
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string_view bytes) {
    // The size test has to come first, as substr throws std::out_of_range for a start past the
    // end.
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
        Bad("no RIFF/WAVE header");
    }
    int channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t blockAlign = 0;
    bool haveFormat = false;
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        auto id = bytes.substr(pos, 4);
        std::uint32_t size = Le32(bytes, pos + 4);
        std::size_t body = pos + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > bytes.size()) {
                Bad("short format chunk");
            }
            std::uint16_t format = Le16(bytes, body);
            if (format != 1 && format != 3 && format != 0xFFFE) {
                Bad("unsupported sample format");
            }
            channels = Le16(bytes, body + 2);
            rate = Le32(bytes, body + 4);
            blockAlign = Le16(bytes, body + 12);
            // A blockAlign of 0 would divide by zero in the data branch, and the cap on the rate
            // keeps its later cast to int in range.
            if (channels <= 0 || blockAlign == 0 || rate == 0 || rate > 1000000) {
                Bad("bad format values");
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                Bad("data before format");
            }
            // A truncated file counts the samples that are really there.
            std::uint64_t available = std::min<std::uint64_t>(size, bytes.size() - body);
            // blockAlign counts the bytes of one sample across all channels, so 176400 bytes at a
            // blockAlign of 4 give 44100 samples per channel. A partial sample at the end is
            // dropped by the division.
            auto samples = static_cast<int>(std::min<std::uint64_t>(available / blockAlign, INT32_MAX));
            return std::make_shared<AudioClip>(channels, static_cast<int>(rate), samples);
        }
        // Chunks start on even offsets, so an odd size has one pad byte after it: a body at 20
        // with size 5 leads to 26. The 64-bit sum cannot wrap, even where size_t has 32 bits.
        std::uint64_t next = static_cast<std::uint64_t>(body) + size + (size & 1u);
        if (next > bytes.size()) {
            break;
        }
        pos = static_cast<std::size_t>(next);
    }
    Bad("no data chunk");
}

} // namespace Engine
