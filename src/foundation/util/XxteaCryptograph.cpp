/*
 * Encrypts and decrypts byte ranges and texts with XXTEA, every public overload ending in
 * EncryptBytes or DecryptBytes. Data is packed into 32-bit words with its length behind it, mixed
 * in place, and unpacked again; decryption runs the same steps backwards and then checks the
 * length word. Texts become UTF-8 first, and Base64 is only an outer wrapping. The one shared
 * state is the default key, which sits behind a mutex and is copied out for each call of an
 * instance.
 */
#include "foundation/util/XxteaCryptograph.h"

#include <array>
#include <mutex>

#include "foundation/util/TextEncoding.h"
#include "platform/runtime/Base64.h"
#include "platform/runtime/Exceptions.h"

namespace Orbina::Framework::Base::Security::Cryptography {

namespace {

using Bytes = XxteaCryptograph::Bytes;
using ByteSpan = XxteaCryptograph::ByteSpan;
using Key = std::array<std::uint32_t, 4>;

// In force until SetDefaultKey replaces it, and of the same form that SetDefaultKey demands.
constexpr std::string_view kFactoryKey = "Orb4";

struct DefaultKeyState {
    std::mutex lock;
    std::string key{kFactoryKey};
};

// Built on first use, which the language makes thread-safe; lock must be held for any access to
// key.
DefaultKeyState& KeyState() {
    static DefaultKeyState state;
    return state;
}

const App::Util::TextEncoding& utf8() {
    return App::Util::TextEncoding::UTF8();
}

// Little-endian words; the last word is padded with zero bytes.
std::vector<std::uint32_t> ToWords(ByteSpan bytes, bool appendLength) {
    // Rounds up: 5 bytes give (5 + 3) / 4 = 2 words, and a length word makes 3.
    const std::size_t count = (bytes.size() + 3) / 4;
    std::vector<std::uint32_t> words(count + (appendLength ? 1 : 0), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (8 * (i % 4));
    if (appendLength)
        words[count] = static_cast<std::uint32_t>(bytes.size());
    return words;
}

// The caller keeps length within 4 * words.size(), since the loop does not check it.
Bytes ToBytes(const std::vector<std::uint32_t>& words, std::size_t length) {
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
    return out;
}

// Bytes past the sixteenth are ignored, so two long keys with the same first 16 bytes are the same
// key.
Key ToKey(ByteSpan key) {
    std::array<std::uint8_t, 16> padded{};
    for (std::size_t i = 0; i < padded.size() && i < key.size(); ++i)
        padded[i] = key[i];
    Key k{};
    for (std::size_t i = 0; i < padded.size(); ++i)
        k[i / 4] |= static_cast<std::uint32_t>(padded[i]) << (8 * (i % 4));
    return k;
}

// Shifts bind tighter than ^ here. Both directions must call this with the same sum, neighbours
// and p, or decryption no longer undoes encryption.
inline std::uint32_t MX(std::uint32_t sum, std::uint32_t y, std::uint32_t z, std::size_t p, std::uint32_t e,
                        const Key& k) {
    return ((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void Encipher(std::vector<std::uint32_t>& v, const Key& k) {
    const std::size_t n = v.size() - 1;
    if (v.size() < 2)
        return;
    std::uint32_t z = v[n], y = 0, sum = 0;
    // Short messages get more rounds: 2 words take 6 + 26 = 32, and from 53 words on it is 6.
    for (std::size_t q = 6 + 52 / (n + 1); q > 0; --q) {
        sum += XxteaCryptograph::delta;
        const std::uint32_t e = (sum >> 2) & 3;
        std::size_t p = 0;
        for (; p < n; ++p) {
            y = v[p + 1];
            z = v[p] += MX(sum, y, z, p, e, k);
        }
        // The block is a ring: the last word's right neighbour is the first word, already changed
        // in this round. p equals n here, which picks the key word.
        y = v[0];
        z = v[n] += MX(sum, y, z, p, e, k);
    }
}

void Decipher(std::vector<std::uint32_t>& v, const Key& k) {
    if (v.size() < 2)
        return;
    const std::size_t n = v.size() - 1;
    // Must match the round count in Encipher, since sum starts at the value encryption ended with.
    const std::uint32_t q = static_cast<std::uint32_t>(6 + 52 / (n + 1));
    std::uint32_t z = 0, y = v[0], sum = q * XxteaCryptograph::delta;
    // Walks the rounds back, modulo 2^32, and reaches 0 after exactly q steps. Words go from last
    // to first, so each one sees the neighbours it had when it was encrypted.
    while (sum != 0) {
        const std::uint32_t e = (sum >> 2) & 3;
        std::size_t p = n;
        for (; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= MX(sum, y, z, p, e, k);
        }
        z = v[n];
        y = v[0] -= MX(sum, y, z, p, e, k);
        sum -= XxteaCryptograph::delta;
    }
}

// Empty data stays empty, without a length word. Anything else gives at least two words, which is
// the least Encipher works on.
Bytes EncryptBytes(ByteSpan data, ByteSpan key) {
    if (data.empty())
        return Bytes();
    std::vector<std::uint32_t> v = ToWords(data, true);
    Encipher(v, ToKey(key));
    return ToBytes(v, v.size() * 4);
}

std::optional<Bytes> DecryptBytes(ByteSpan data, ByteSpan key) {
    if (data.empty())
        return Bytes();
    std::vector<std::uint32_t> v = ToWords(data, false);
    Decipher(v, ToKey(key));
    // The trailing word must name a length the other words can hold; anything else (a wrong key,
    // damaged or cut data, a negative word) gives nothing rather than a read past the data.
    const std::int64_t m = static_cast<std::int32_t>(v.back());
    // For 5 plain bytes there are 3 words, so n is 8 and only lengths 5 to 8 pass; a smaller one
    // would mean fewer data words.
    const std::int64_t n = 4 * static_cast<std::int64_t>(v.size() - 1);
    if (m < 0 || m < n - 3 || m > n)
        return std::nullopt;
    return ToBytes(v, static_cast<std::size_t>(m));
}

Bytes Utf8Bytes(std::string_view text) {
    return utf8().GetBytes(text);
}

// Keeps failure apart from an empty message: a missing result throws, while empty bytes give an
// empty text.
std::string Utf8Text(const std::optional<Bytes>& bytes) {
    if (!bytes)
        throw Runtime::ArgumentNullException("bytes");
    return utf8().GetString(*bytes);
}

} // namespace

std::string XxteaCryptograph::AlgorithmName() const {
    return "Xxtea";
}

// The temporary copy of the key lives until the whole return expression is done, so the view stays
// valid during encryption.
XxteaCryptograph::Bytes XxteaCryptograph::Encrypt(ByteSpan bytes) {
    return Encrypt(bytes, std::string_view(DefaultKey()));
}

std::optional<XxteaCryptograph::Bytes> XxteaCryptograph::Decrypt(ByteSpan bytes) {
    return Decrypt(bytes, std::string_view(DefaultKey()));
}

XxteaCryptograph::Bytes XxteaCryptograph::Encrypt(ByteSpan data, ByteSpan key) {
    return EncryptBytes(data, key);
}
XxteaCryptograph::Bytes XxteaCryptograph::Encrypt(std::string_view data, ByteSpan key) {
    return EncryptBytes(Utf8Bytes(data), key);
}
XxteaCryptograph::Bytes XxteaCryptograph::Encrypt(ByteSpan data, std::string_view key) {
    return EncryptBytes(data, Utf8Bytes(key));
}
XxteaCryptograph::Bytes XxteaCryptograph::Encrypt(std::string_view data, std::string_view key) {
    return EncryptBytes(Utf8Bytes(data), Utf8Bytes(key));
}

std::string XxteaCryptograph::EncryptToBase64String(ByteSpan data, ByteSpan key) {
    return Runtime::ToBase64String(Encrypt(data, key));
}
std::string XxteaCryptograph::EncryptToBase64String(std::string_view data, ByteSpan key) {
    return Runtime::ToBase64String(Encrypt(data, key));
}
std::string XxteaCryptograph::EncryptToBase64String(ByteSpan data, std::string_view key) {
    return Runtime::ToBase64String(Encrypt(data, key));
}
std::string XxteaCryptograph::EncryptToBase64String(std::string_view data, std::string_view key) {
    return Runtime::ToBase64String(Encrypt(data, key));
}

std::optional<XxteaCryptograph::Bytes> XxteaCryptograph::Decrypt(ByteSpan data, ByteSpan key) {
    return DecryptBytes(data, key);
}
std::optional<XxteaCryptograph::Bytes> XxteaCryptograph::Decrypt(ByteSpan data, std::string_view key) {
    return DecryptBytes(data, Utf8Bytes(key));
}

std::optional<XxteaCryptograph::Bytes> XxteaCryptograph::DecryptBase64String(std::string_view data,
                                                                             ByteSpan key) {
    // Base64 is decoded first, so malformed text throws before any decryption, whereas a wrong key
    // shows up as a missing result.
    return DecryptBytes(Runtime::FromBase64String(data), key);
}
std::optional<XxteaCryptograph::Bytes> XxteaCryptograph::DecryptBase64String(std::string_view data,
                                                                             std::string_view key) {
    return DecryptBytes(Runtime::FromBase64String(data), Utf8Bytes(key));
}

std::string XxteaCryptograph::DecryptToString(ByteSpan data, ByteSpan key) {
    return Utf8Text(Decrypt(data, key));
}
std::string XxteaCryptograph::DecryptToString(ByteSpan data, std::string_view key) {
    return Utf8Text(Decrypt(data, key));
}
std::string XxteaCryptograph::DecryptBase64StringToString(std::string_view data, ByteSpan key) {
    return Utf8Text(DecryptBase64String(data, key));
}
std::string XxteaCryptograph::DecryptBase64StringToString(std::string_view data, std::string_view key) {
    return Utf8Text(DecryptBase64String(data, key));
}

void XxteaCryptograph::SetDefaultKey(std::string_view key) {
    // The size counts bytes, so two characters of two bytes each also reach 4; the loop then
    // refuses them for being outside ASCII. Checking before locking leaves the old key in place on
    // failure.
    bool ascii = key.size() == 4;
    for (char c : key)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii)
        throw Runtime::ArgumentException("The key must be four ASCII characters.", "key");
    DefaultKeyState& state = KeyState();
    std::lock_guard guard(state.lock);
    state.key.assign(key);
}

// Returns a copy made under the lock, so a later SetDefaultKey cannot change a key that is already
// in use.
std::string XxteaCryptograph::DefaultKey() {
    DefaultKeyState& state = KeyState();
    std::lock_guard guard(state.lock);
    return state.key;
}

} // namespace Orbina::Framework::Base::Security::Cryptography
