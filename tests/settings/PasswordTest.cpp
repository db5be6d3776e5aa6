/*
 * Checks the password code from the raw hash up to the settings check. Pbkdf2HmacSha256 and
 * Base64NoPad are compared with fixed values, then the verifier text built from them: "$", the
 * salt, the hash. The last two tests store a verifier in the global theSettings.password and ask
 * CheckSettingsPassword, so they copy theSettings first and put it back at the end.
 */
#include "settings/Password.h"
#include "settings/SettingsData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Hex(const uint8_t* data, size_t size)
{
    // The high four bits come first, so a byte 0x1f gives "1f". The bytes are unsigned, which
    // keeps both table indexes in 0 to 15.
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i)
    {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

template <typename Bytes>
std::string Hex(const Bytes& bytes)
{
    return Hex(bytes.data(), bytes.size());
}

std::string Pbkdf2Hex(const std::string& password, const std::string& salt, int iterations, size_t size)
{
    return Hex(PasswordHash::Pbkdf2HmacSha256(password.data(), password.size(), salt.data(), salt.size(),
                                              iterations, size));
}

} // namespace

TEST(PasswordHash, Pbkdf2KnownValues)
{
    // One SHA-256 block is 32 bytes, so the first three cases need a single block and vary just
    // the iteration count. The 40-byte case needs two blocks and keeps eight bytes of the second.
    EXPECT_EQ(Pbkdf2Hex("password", "salt", 1, 32), "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af");
    EXPECT_EQ(Pbkdf2Hex("password", "salt", 2, 32), "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69");
    EXPECT_EQ(Pbkdf2Hex("password", "salt", 4096, 32), "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43");
    // More than one output block.
    EXPECT_EQ(Pbkdf2Hex("passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40),
              "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9");
    // Empty password and salt (Python's hashlib.pbkdf2_hmac gives the same).
    EXPECT_EQ(Pbkdf2Hex("", "", 1, 16), "f7ce0b653d2d72a4108cf5abe912ffdd");
}

TEST(PasswordHash, Base64WithoutPadding)
{
    const uint8_t six[] = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(PasswordHash::Base64NoPad(six, 6), "AAECAwQF");
    const uint8_t sixteen[16] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    // Sixteen bytes are 128 bits: 21 full groups of six ones give 21 slashes, and the two bits
    // left over are filled with four zeros to 110000, or 48, which is "w". Padded Base64 would add
    // two "=" signs.
    EXPECT_EQ(PasswordHash::Base64NoPad(sixteen, 16), "/////////////////////w");
}

TEST(PasswordVerifier, HasTheFixedFormAndAFreshSalt)
{
    const auto a = MakePasswordVerifier("secret");
    const auto b = MakePasswordVerifier("secret");
    // 1 for the "$", 8 for the 6-byte salt and 22 for the 16-byte hash.
    EXPECT_EQ(a.length(), 31);
    EXPECT_TRUE(a.startsWith("$"));
    EXPECT_TRUE(IsPasswordVerifier(a));
    EXPECT_NE(a, b); // different salts
    EXPECT_FALSE(a.contains("secret"));
    // An empty password gives empty text, which CheckSettingsPassword takes as no password set.
    EXPECT_EQ(MakePasswordVerifier(""), "");
}

TEST(PasswordVerifier, KnownSaltGivesAStableVerifier)
{
    const std::array<uint8_t, 6> salt = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab};
    const auto v = PasswordHash::MakeVerifierWithSalt(juce::String(juce::CharPointer_UTF8("Fr\xc3\xa4se")), salt);
    // The nine characters are "$" and the eight that encode the salt; the hash starts at index 9.
    EXPECT_EQ(v.substring(0, 9), "$ASNFZ4mr");
    // The same password as raw bytes: the hash runs over UTF-8, so the second vowel-like letter
    // counts as two bytes.
    const std::string utf8 = "Fr\xc3\xa4se";
    const auto hash = PasswordHash::Pbkdf2HmacSha256(utf8.data(), utf8.size(), salt.data(), salt.size(),
                                                     PasswordHash::kIterations, 16);
    EXPECT_EQ(v.substring(9), PasswordHash::Base64NoPad(hash.data(), hash.size()));
}

TEST(PasswordVerifier, MatchesOnlyTheSamePassword)
{
    const auto v = MakePasswordVerifier(juce::String(juce::CharPointer_UTF8("p\xc3\xa4ss word")));
    EXPECT_TRUE(MatchesPasswordVerifier(v, juce::String(juce::CharPointer_UTF8("p\xc3\xa4ss word"))));
    EXPECT_FALSE(MatchesPasswordVerifier(v, "pass word"));
    EXPECT_FALSE(MatchesPasswordVerifier(v, ""));
    // Equal text is not enough: a stored value without the verifier form does not match even
    // itself.
    EXPECT_FALSE(MatchesPasswordVerifier("plain", "plain"));
}

TEST(PasswordVerifier, FormCheck)
{
    const struct { const char* text; bool ok; } cases[] = {
        {"$AAECAwQF/////////////////////w", true},
        {"$AAECAwQF/////////////////////", false},   // 30 characters
        {"#AAECAwQF/////////////////////w", false},  // no "$"
        {"$AAECAwQF/////////////////////=", false},  // padding is not part of it
        {"$AAECAw QF////////////////////w", false},
        {"", false},
        {"secret", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPasswordVerifier(c.text), c.ok) << c.text;
}

TEST(PasswordVerifier, CheckSettingsPasswordUsesTheRecord)
{
    // The checks below are EXPECT, which carries on after a failure, so the restoring line at the
    // end is still reached. An ASSERT would return early and leave the changed password to later
    // tests.
    const SettingsData saved = theSettings;
    SetSettingText(theSettings.password, juce::String());
    EXPECT_TRUE(CheckSettingsPassword("anything")); // no password set

    SetSettingText(theSettings.password, MakePasswordVerifier("open sesame"));
    EXPECT_TRUE(CheckSettingsPassword("open sesame"));
    EXPECT_FALSE(CheckSettingsPassword("open sesame "));
    EXPECT_FALSE(CheckSettingsPassword(""));

    // A field that holds something other than a verifier lets nobody in.
    SetSettingText(theSettings.password, "garbage");
    EXPECT_FALSE(CheckSettingsPassword("garbage"));
    theSettings = saved;
}

TEST(PasswordVerifier, VerifiersStoredByEarlierBuildsStillCheck)
{
    // Written by the build before the hash moved to libcrypto (and checked
    // against Python's hashlib.pbkdf2_hmac): whatever computes the hash, a
    // stored verifier must keep opening the settings.
    const struct { const char* verifier; const char* password; } stored[] = {
        {"$GN1Sc1/EjcvaqmJydWbZnWQ/612d9g", "Korvander 7"},
        {"$mwajKnNKlHMfnZPu5veAEWbWYQNJEw", "Fr\xc3\xa4se"},
    };
    const SettingsData saved = theSettings;
    for (const auto& s : stored)
    {
        SetSettingText(theSettings.password, s.verifier);
        EXPECT_TRUE(CheckSettingsPassword(juce::String(juce::CharPointer_UTF8(s.password)))) << s.verifier;
        EXPECT_FALSE(CheckSettingsPassword(juce::String(juce::CharPointer_UTF8(s.password)) + "x")) << s.verifier;
    }
    theSettings = saved;
}
