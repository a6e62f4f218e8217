// The primitives under AES-encrypted entries against their published test
// vectors: AES (FIPS-197 appendix C), SHA-1 (FIPS 180 examples), HMAC-SHA-1
// (RFC 2202) and PBKDF2-HMAC-SHA-1 (RFC 6070).
#include <gtest/gtest.h>
#include <string>
#include "decode/aes.h"
#include "decode/sha1.h"
#include "stream_doubles.h"
#include "row_name.h"

namespace {

// Converts each pair of hex digits into one byte, two characters at a time. A trailing odd digit
// is dropped because the loop needs i + 1 < size, so "abc" gives the single byte 0xab. An empty
// string gives no bytes, and a pair starting with a non-hex character makes stoul throw, which
// fails the test.
Bytes fromHex(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Builds long inputs without literals, such as the million-'a' SHA-1 message.
Bytes repeated(unsigned char value, size_t count)
{
    return Bytes(count, value);
}

// Produces the string's characters without a terminating NUL, so text("abc") is three bytes long.
Bytes text(const std::string& characters)
{
    return Bytes(characters.begin(), characters.end());
}

// Produces count bytes rising from first; the uint8_t cast wraps the values past 255. counting(0,
// 16) gives 00 through 0f, and counting(1, 25) gives 01 through 19.
Bytes counting(unsigned char first, size_t count)
{
    Bytes bytes;
    for (size_t i = 0; i < count; ++i) bytes.push_back(uint8_t(first + i));
    return bytes;
}

// The plaintext block is fixed inside the test, so each row only needs a key and the expected
// ciphertext in hex.
struct AesCase {
    const char* why;
    Bytes key;
    const char* cipher;
};

class AesVector : public ::testing::TestWithParam<AesCase> {};

TEST_P(AesVector, EncryptsTheFipsPlaintext)
{
    const AesCase& row = GetParam();
    AesKey key;
    // The key's length (16, 24 or 32 bytes) selects the schedule. The block is then encrypted in
    // place, with the same buffer as input and output, so aesEncryptBlock must work when the two
    // overlap.
    aesExpandKey(&key, row.key.data(), unsigned(row.key.size()));
    Bytes block = fromHex("00112233445566778899aabbccddeeff");
    aesEncryptBlock(&key, block.data(), block.data());
    EXPECT_EQ(block, fromHex(row.cipher));
}

// Appendix C: each key length runs its own number of rounds and its own
// schedule (the 256-bit one with its extra SubWord step).
INSTANTIATE_TEST_SUITE_P(Fips197, AesVector,
                         ::testing::Values(AesCase{"128 bit key", counting(0, 16), "69c4e0d86a7b0430d8cdb78070b4c55a"},
                                           AesCase{"192 bit key", counting(0, 24), "dda97ca4864cdfe06eaf70a0ec0d7191"},
                                           AesCase{"256 bit key", counting(0, 32), "8ea2b7ca516745bfeafc49904b496089"}),
                         rowName<AesCase>);

struct Sha1Case {
    const char* why;
    Bytes message;
    const char* digest;
};

class Sha1Vector : public ::testing::TestWithParam<Sha1Case> {};

TEST_P(Sha1Vector, HashesWholeAndInOddPieces)
{
    const Sha1Case& row = GetParam();
    // Each piece size starts from a fresh state. size + 1 feeds the whole message in one call, and
    // the empty message in no calls at all. Pieces of 7 and 1 straddle the 64-byte block boundary
    // unevenly, while 64 feeds exactly one block per call.
    for (size_t piece : {row.message.size() + 1, size_t(7), size_t(1), size_t(64)}) {
        Sha1State state;
        sha1Start(&state);
        for (size_t at = 0; at < row.message.size(); at += piece)
            sha1Add(&state, row.message.data() + at, uint32_t(std::min(piece, row.message.size() - at)));
        Bytes digest(SHA1_DIGEST_SIZE);
        sha1Finish(&state, digest.data());
        EXPECT_EQ(digest, fromHex(row.digest)) << "pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fips180, Sha1Vector,
    ::testing::Values(
        Sha1Case{"empty", {}, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        Sha1Case{"abc", text("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the block, a second one follows.
        Sha1Case{"two blocks of padding", text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
                 "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        Sha1Case{"a million a", repeated('a', 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"}),
    rowName<Sha1Case>);

struct HmacCase {
    const char* why;
    Bytes key;
    Bytes message;
    const char* code;
};

class HmacVector : public ::testing::TestWithParam<HmacCase> {};

TEST_P(HmacVector, MatchesRfc2202)
{
    const HmacCase& row = GetParam();
    HmacSha1 mac;
    // Key and message each go in with one call. Keys range from 4 to 80 bytes, so both the
    // short-key padding path and the long-key hashing path run.
    hmacSha1Start(&mac, row.key.data(), unsigned(row.key.size()));
    hmacSha1Add(&mac, row.message.data(), uint32_t(row.message.size()));
    Bytes code(SHA1_DIGEST_SIZE);
    hmacSha1Finish(&mac, code.data());
    EXPECT_EQ(code, fromHex(row.code));
}

INSTANTIATE_TEST_SUITE_P(
    Rfc2202, HmacVector,
    ::testing::Values(
        HmacCase{"case 1", repeated(0x0b, 20), text("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
        HmacCase{"case 2 short key", text("Jefe"), text("what do ya want for nothing?"),
                 "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        HmacCase{"case 3", repeated(0xaa, 20), repeated(0xdd, 50), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        HmacCase{"case 4", counting(1, 25), repeated(0xcd, 50), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        HmacCase{"case 5", repeated(0x0c, 20), text("Test With Truncation"),
                 "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        // A key longer than a block is hashed first.
        HmacCase{"case 6 key longer than a block", repeated(0xaa, 80),
                 text("Test Using Larger Than Block-Size Key - Hash Key First"),
                 "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        HmacCase{"case 7 long key and long data", repeated(0xaa, 80),
                 text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
                 "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"}),
    rowName<HmacCase>);

struct Pbkdf2Case {
    const char* why;
    // Password and salt are Bytes with explicit lengths rather than C strings, so the row
    // containing NUL bytes keeps its full length. A string literal passed through text() would
    // stop at the first NUL.
    Bytes password;
    Bytes salt;
    unsigned iterations;
    const char* key;
};

class Pbkdf2Vector : public ::testing::TestWithParam<Pbkdf2Case> {};

TEST_P(Pbkdf2Vector, MatchesRfc6070)
{
    const Pbkdf2Case& row = GetParam();
    Bytes expected = fromHex(row.key);
    // The output length comes from the expected hex, so a row can ask for less than one 20-byte
    // block (16 bytes) or for a partial second block (25 bytes).
    Bytes key(expected.size());
    pbkdf2HmacSha1(row.password.data(), unsigned(row.password.size()), row.salt.data(), unsigned(row.salt.size()),
                   row.iterations, key.data(), unsigned(key.size()));
    EXPECT_EQ(key, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc6070, Pbkdf2Vector,
    ::testing::Values(
        Pbkdf2Case{"one iteration", text("password"), text("salt"), 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        Pbkdf2Case{"two iterations", text("password"), text("salt"), 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        Pbkdf2Case{"4096 iterations", text("password"), text("salt"), 4096,
                   "4b007901b765489abead49d926f721d065a429c1"},
        // 25 bytes: a second block, cut.
        Pbkdf2Case{"two blocks", text("passwordPASSWORDpassword"), text("saltSALTsaltSALTsaltSALTsaltSALTsalt"), 4096,
                   "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        Pbkdf2Case{"NUL inside password and salt", Bytes{'p', 'a', 's', 's', 0, 'w', 'o', 'r', 'd'},
                   Bytes{'s', 'a', 0, 'l', 't'}, 4096, "56fa6aa75548099dcc37d7f03425e0c3"}),
    rowName<Pbkdf2Case>);

}  // namespace
