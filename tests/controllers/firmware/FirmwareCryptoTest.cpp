/*
 * Checks AES-256 encryption of single blocks and CRC-32 against published test values, and how
 * they treat a missing key or empty input.
 */
#include "controllers/firmware/FirmwareCrypto.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(FirmwareCrypto, Aes256MatchesFips197AppendixC3)
{
    uint8_t key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<uint8_t>(i);
    const uint8_t plain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    const uint8_t expected[16] = {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf,
                                  0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89};
    AesKey expanded;
    // A key object starts out invalid, and encrypting with it has to fail instead of using an
    // unset key.
    EXPECT_FALSE(expanded.IsValid());
    uint8_t out[16] = {};
    EXPECT_FALSE(AesEncryptBlock(expanded, plain, out)); // no key yet
    ASSERT_TRUE(AesExpandKey(key, expanded));
    ASSERT_TRUE(AesEncryptBlock(expanded, plain, out));
    EXPECT_EQ(std::memcmp(out, expected, 16), 0);
    // Every block stands alone: the same block encrypts the same way again.
    uint8_t again[16] = {};
    ASSERT_TRUE(AesEncryptBlock(expanded, plain, again));
    EXPECT_EQ(std::memcmp(again, expected, 16), 0);
}

TEST(FirmwareCrypto, Crc32CheckValue)
{
    const char* text = "123456789";
    // Nine characters are passed, so the string's closing zero stays out of the sum.
    EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(text), 9), 0xCBF43926u);
    // No bytes give 0, and a null pointer is accepted with length 0.
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
}
