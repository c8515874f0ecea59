/*
 * Compares an XXTEA cipher with a separate reference routine and pins its framing, key and text
 * rules. Test data comes from a fixed byte pattern; for the comparison it is packed into
 * little-endian words with the byte count as last word, enciphered by the reference and written
 * back to bytes. The same helpers take a false length word, which shows how decryption judges
 * lengths. Cipher instances take their key from a static setting that the last test replaces.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/util/XxteaCryptograph.h"
#include "platform/runtime/Base64.h"
#include "platform/runtime/Exceptions.h"

namespace {

using Orbina::Framework::Base::Security::Cryptography::IDecryptor;
using Orbina::Framework::Base::Security::Cryptography::IEncryptor;
using Orbina::Framework::Base::Security::Cryptography::XxteaCryptograph;
using Bytes = std::vector<std::uint8_t>;

Bytes B(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

Bytes Pattern(std::size_t n) {
    Bytes out(n);
    // 37 is odd, so byte values do not repeat within 256 positions and a swapped or shifted byte
    // shows. The cast keeps the low eight bits: position 7 gives 270, stored as 14.
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return out;
}

// The published Corrected Block TEA (Wheeler and Needham), in its original form: n > 0 encodes n
// words, n < 0 decodes -n words.
#define REF_MX (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)))
// Works in place, and a single word is left as it is because neither branch takes n of 1. The
// mixing macro reads y, z, sum, p, e and key by name, so these must hold the right values before
// each use.
void btea(std::uint32_t* v, int n, const std::uint32_t key[4]) {
    const std::uint32_t DELTA = 0x9e3779b9;
    std::uint32_t y, z, sum;
    unsigned p, rounds, e;
    if (n > 1) {
        // Short blocks get more rounds: 2 words give 6 + 26 = 32, 3 words give 23, and from 53
        // words on the division is 0 and 6 remain.
        rounds = 6 + 52 / n;
        sum = 0;
        z = v[n - 1];
        do {
            sum += DELTA;
            e = (sum >> 2) & 3;
            for (p = 0; p < static_cast<unsigned>(n - 1); p++) {
                y = v[p + 1];
                z = v[p] += REF_MX;
            }
            // The last word has word 0 as its right neighbour, closing the ring. The loop has left
            // p at n - 1, which the macro needs here to pick the key word.
            y = v[0];
            z = v[n - 1] += REF_MX;
        } while (--rounds);
    } else if (n < -1) {
        n = -n;
        rounds = 6 + 52 / n;
        sum = rounds * DELTA;
        y = v[0];
        do {
            e = (sum >> 2) & 3;
            for (p = n - 1; p > 0; p--) {
                z = v[p - 1];
                y = v[p] -= REF_MX;
            }
            z = v[n - 1];
            y = v[0] -= REF_MX;
        } while ((sum -= DELTA) != 0);
    }
}
#undef REF_MX

// Enciphers these words with a 16-byte key by the reference and writes them little-endian.
Bytes ReferenceBlock(std::vector<std::uint32_t> words, const std::uint8_t key16[16]) {
    std::uint32_t k[4];
    // Key bytes are read little-endian: "key1" gives 0x3179656B as first word. The fourth byte is
    // widened before its shift because a value of 0x80 or more would reach the sign bit of an int.
    for (int i = 0; i < 4; ++i)
        k[i] = key16[4 * i] | key16[4 * i + 1] << 8 | key16[4 * i + 2] << 16 |
               static_cast<std::uint32_t>(key16[4 * i + 3]) << 24;
    btea(words.data(), static_cast<int>(words.size()), k);
    Bytes out;
    for (std::uint32_t w : words)
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
    return out;
}

// The framing by hand: data words, zero padded, then the byte count.
std::vector<std::uint32_t> Framed(const Bytes& data, std::uint32_t lengthWord) {
    // Rounds up to whole words and adds one for the length: 5 bytes take 2 + 1 = 3 words. The
    // length is a separate argument so that a test can pass one that disagrees with the data.
    std::vector<std::uint32_t> words((data.size() + 3) / 4 + 1, 0);
    for (std::size_t i = 0; i < data.size(); ++i)
        words[i / 4] |= static_cast<std::uint32_t>(data[i]) << (8 * (i % 4));
    words.back() = lengthWord;
    return words;
}

const std::uint8_t kKey16[16] = {'k', 'e', 'y', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST(XxteaCryptographTest, LengthsAndRoundTrips) {
    struct Case {
        std::size_t plain;
        std::size_t cipher;
    };
    // Non-empty data takes whole words plus the length word: 9 bytes need 3 + 1 words, 16 bytes in
    // all. Empty data stays empty and gets no length word.
    const Case cases[] = {{0, 0},  {1, 8},  {3, 8},     {4, 8},      {5, 12},
                          {8, 12}, {9, 16}, {100, 104}, {1001, 1008}};
    for (const Case& c : cases) {
        const Bytes plain = Pattern(c.plain);
        const Bytes cipher = XxteaCryptograph::Encrypt(plain, "key1");
        EXPECT_EQ(cipher.size(), c.cipher) << c.plain;
        const auto back = XxteaCryptograph::Decrypt(cipher, "key1");
        ASSERT_TRUE(back.has_value()) << c.plain;
        EXPECT_EQ(*back, plain) << c.plain;
    }
}

TEST(XxteaCryptographTest, MatchesTheReferenceCipherWithTheLengthWordFraming) {
    for (std::size_t n : {1u, 2u, 4u, 5u, 7u, 16u, 33u, 250u}) {
        const Bytes plain = Pattern(n);
        EXPECT_EQ(XxteaCryptograph::Encrypt(plain, "key1"),
                  ReferenceBlock(Framed(plain, static_cast<std::uint32_t>(n)), kKey16))
            << n;
    }
}

TEST(XxteaCryptographTest, KeysArePaddedOrCutToSixteenBytes) {
    const Bytes plain = B("the packaged script");
    const Bytes padded = {'k', 'e', 'y', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(XxteaCryptograph::Encrypt(plain, "key1"), XxteaCryptograph::Encrypt(plain, padded));
    // Together these two checks put the cut at exactly 16 bytes: what follows is ignored, but
    // changing the sixteenth byte changes the result.
    EXPECT_EQ(XxteaCryptograph::Encrypt(plain, "0123456789abcdefEXTRA"),
              XxteaCryptograph::Encrypt(plain, "0123456789abcdef"));
    EXPECT_NE(XxteaCryptograph::Encrypt(plain, "0123456789abcdeX"),
              XxteaCryptograph::Encrypt(plain, "0123456789abcdef"));
    // A text key is its UTF-8 bytes.
    EXPECT_EQ(XxteaCryptograph::Encrypt(plain, "é"), XxteaCryptograph::Encrypt(plain, Bytes{0xC3, 0xA9}));
    // Text data is its UTF-8 bytes.
    EXPECT_EQ(XxteaCryptograph::Encrypt("the packaged script", "key1"),
              XxteaCryptograph::Encrypt(plain, "key1"));
}

TEST(XxteaCryptographTest, WrongKeyGivesNothing) {
    int decrypted = 0;
    for (std::size_t n = 1; n < 64; ++n) {
        const Bytes cipher = XxteaCryptograph::Encrypt(Pattern(n), "key1");
        // The length word gives a wrong key away: deciphered with another key it falls outside the
        // range the block allows. Pattern and keys are fixed, so the count is the same on each
        // run.
        decrypted += XxteaCryptograph::Decrypt(cipher, "key2").has_value() ? 1 : 0;
    }
    EXPECT_EQ(decrypted, 0);
}

TEST(XxteaCryptographTest, LengthWordOutsideTheBlockGivesNothing) {
    // Blocks of 3 words hold 8 data bytes: a length word of 5..8 is accepted, anything else not.
    const Bytes data = Pattern(8);
    struct Case {
        std::uint32_t lengthWord;
        bool accepted;
    };
    // A length of 4 would have made a block of 2 words and 9 one of 4 words, so both contradict
    // this block. Values with the top bit set are negative as signed numbers: 0xFFFFFFFD is -3,
    // which becomes 0 when 3 is added to round up to words.
    const Case cases[] = {
        {8, true},           {5, true},           {4, false},          {9, false},
        {0x7FFFFFFF, false}, {0xFFFFFFFF, false}, {0xFFFFFFFD, false}, {0x80000000, false},
    };
    for (const Case& c : cases) {
        const Bytes cipher = ReferenceBlock(Framed(data, c.lengthWord), kKey16);
        const auto back = XxteaCryptograph::Decrypt(cipher, "key1");
        EXPECT_EQ(back.has_value(), c.accepted) << c.lengthWord;
        if (back) {
            EXPECT_EQ(*back, Bytes(data.begin(), data.begin() + c.lengthWord));
        }
    }
}

TEST(XxteaCryptographTest, SingleWordCiphertextIsReadAsItsLength) {
    // Four bytes or fewer are one word and are not deciphered: 0 is an empty result, any other
    // value (negative ones included) nothing.
    struct Case {
        Bytes cipher;
        bool empty;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, true},
        {{0}, true},
        {{1, 0, 0, 0}, false},
        {{0xFF, 0xFF, 0xFF, 0xFF}, false},
        {{0xFD, 0xFF, 0xFF, 0xFF}, false},
        {{4}, false},
    };
    for (const Case& c : cases) {
        const auto back = XxteaCryptograph::Decrypt(c.cipher, "key1");
        EXPECT_EQ(back.has_value(), c.empty);
        if (back) {
            EXPECT_TRUE(back->empty());
        }
    }
    // No ciphertext gives a present but empty result, not a missing one.
    EXPECT_EQ(XxteaCryptograph::Decrypt(Bytes{}, "key1"), Bytes{});
}

TEST(XxteaCryptographTest, CutOrDamagedCiphertextNeverReadsPastTheData) {
    const Bytes cipher = XxteaCryptograph::Encrypt(Pattern(40), "key1");
    // The ciphertext has 44 bytes, 10 data words and the length word, and is cut at lengths 1 to
    // 43, whole words or not. A cut block might still decipher to a fitting length, so the size is
    // checked and not the content.
    for (std::size_t cut = 1; cut < cipher.size(); ++cut) {
        const Bytes part(cipher.begin(), cipher.begin() + cut);
        const auto back = XxteaCryptograph::Decrypt(part, "key1");
        if (back) {
            EXPECT_LE(back->size(), part.size());
        }
    }
}

TEST(XxteaCryptographTest, Base64AndTextForms) {
    const std::string text = "local x = 1 -- 你好";
    const std::string b64 = XxteaCryptograph::EncryptToBase64String(text, "key1");
    EXPECT_EQ(b64, Runtime::ToBase64String(XxteaCryptograph::Encrypt(text, "key1")));
    EXPECT_EQ(b64.size() % 4, 0u);
    EXPECT_EQ(XxteaCryptograph::DecryptBase64StringToString(b64, "key1"), text);
    EXPECT_EQ(XxteaCryptograph::DecryptBase64String(b64, B("key1")), B(text));
    EXPECT_EQ(XxteaCryptograph::DecryptToString(XxteaCryptograph::Encrypt(B(text), B("key1")), B("key1")),
              text);
    EXPECT_EQ(XxteaCryptograph::EncryptToBase64String(B(text), B("key1")), b64);
    EXPECT_EQ(XxteaCryptograph::EncryptToBase64String(B(text), "key1"), b64);
    EXPECT_EQ(XxteaCryptograph::EncryptToBase64String(text, B("key1")), b64);

    EXPECT_THROW(XxteaCryptograph::DecryptBase64String("not base64!", "key1"), Runtime::FormatException);
    // A text form of data that does not decrypt fails on the missing bytes.
    EXPECT_THROW(XxteaCryptograph::DecryptBase64StringToString(b64, "key2"), Runtime::ArgumentNullException);
    // Undecodable bytes read as U+FFFD.
    EXPECT_EQ(XxteaCryptograph::DecryptToString(XxteaCryptograph::Encrypt(Bytes{'a', 0xFF}, "k"), "k"),
              "a\xEF\xBF\xBD");
}

TEST(XxteaCryptographTest, InstancesUseTheDefaultKeySetting) {
    XxteaCryptograph cipher;
    const IEncryptor& asEncryptor = cipher;
    const IDecryptor& asDecryptor = cipher;
    EXPECT_EQ(asEncryptor.AlgorithmName(), "Xxtea");
    EXPECT_EQ(asDecryptor.AlgorithmName(), "Xxtea");

    const Bytes plain = B("print('hi')");
    // Made under the default key in force before the change below; it has to come first because
    // the later inequality compares against it.
    const Bytes sealed = cipher.Encrypt(plain);
    EXPECT_EQ(cipher.Decrypt(sealed), plain);

    // The setting is static: an instance made earlier uses the new key at once, and the setting
    // outlasts this test.
    XxteaCryptograph::SetDefaultKey("wxyz");
    EXPECT_EQ(cipher.Encrypt(plain), XxteaCryptograph::Encrypt(plain, "wxyz"));
    EXPECT_EQ(cipher.Decrypt(XxteaCryptograph::Encrypt(plain, "wxyz")), plain);
    EXPECT_NE(cipher.Encrypt(plain), sealed);

    // The last text is four bytes but three characters and is refused, so a length of four bytes
    // is not enough. The check after the loop shows that a refused key leaves the previous one in
    // place.
    for (const char* bad : {"", "abc", "abcde", "ab\xC3\xA9"})
        EXPECT_THROW(XxteaCryptograph::SetDefaultKey(bad), Runtime::ArgumentException) << bad;
    EXPECT_EQ(cipher.Encrypt(plain), XxteaCryptograph::Encrypt(plain, "wxyz"));
}

} // namespace
