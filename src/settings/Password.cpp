/*
 * Turns a typed password into a salted PBKDF2 text and checks later input against such a text.
 * Making one draws a random salt, hashes the password under it and joins both parts in Base64.
 * Checking takes the salt back out of the stored text, repeats the same hash and compares the
 * whole texts. Both directions meet in MakeVerifierWithSalt, so changing the alphabet, the
 * iteration count or a length makes texts already stored stop matching.
 */
#include "settings/Password.h"

#include "settings/SettingsData.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <limits>

namespace PasswordHash {

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(juce::juce_wchar c)
{
    // Stops before the array's terminating NUL, so a zero character gives -1 and not 64.
    for (int i = 0; i < 64; ++i)
        if (kBase64Alphabet[i] == c)
            return i;
    return -1;
}

} // namespace

std::vector<uint8_t> Pbkdf2HmacSha256(const void* password, size_t passwordSize, const void* salt,
                                      size_t saltSize, int iterations, size_t outputSize)
{
    // libcrypto takes the lengths as int; a larger size would be changed by the casts below.
    constexpr size_t kMaxLength = static_cast<size_t>(std::numeric_limits<int>::max());
    if (passwordSize > kMaxLength || saltSize > kMaxLength || outputSize > kMaxLength || iterations < 1)
        return {};
    // libcrypto reads no byte of an empty buffer, but wants a valid pointer.
    static const char none = 0;
    const char* passwordBytes = passwordSize > 0 ? static_cast<const char*>(password) : &none;
    const auto* saltBytes = reinterpret_cast<const unsigned char*>(saltSize > 0 ? static_cast<const char*>(salt) : &none);
    std::vector<uint8_t> output(outputSize);
    if (PKCS5_PBKDF2_HMAC(passwordBytes, static_cast<int>(passwordSize), saltBytes, static_cast<int>(saltSize),
                          iterations, EVP_sha256(), static_cast<int>(outputSize), output.data()) != 1)
        return {};
    return output;
}

juce::String Base64NoPad(const uint8_t* data, size_t size)
{
    juce::String out;
    uint32_t buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < size; ++i)
    {
        // At most 4 bits are left over from the byte before, so no more than 12 are pending; bits
        // already written just shift out at the top.
        buffer = (buffer << 8) | data[i];
        bits += 8;
        while (bits >= 6)
        {
            bits -= 6;
            out += kBase64Alphabet[(buffer >> bits) & 63];
        }
    }
    // 16 bytes are 128 bits: 21 characters take 126, and the last 2 bits, moved up by 4, make the
    // 22nd.
    if (bits > 0)
        out += kBase64Alphabet[(buffer << (6 - bits)) & 63];
    return out;
}

juce::String MakeVerifierWithSalt(const juce::String& password, const std::array<uint8_t, kSaltBytes>& salt)
{
    const auto utf8 = password.toStdString();
    const auto hash = Pbkdf2HmacSha256(utf8.data(), utf8.size(), salt.data(), salt.size(), kIterations, kHashBytes);
    // A failed hash comes back empty; without this test the result would hold the salt alone.
    if (hash.size() != kHashBytes)
        return {};
    return "$" + Base64NoPad(salt.data(), salt.size()) + Base64NoPad(hash.data(), hash.size());
}

} // namespace PasswordHash

namespace {

// These follow from kSaltBytes and kHashBytes (6 bytes give 8 characters, 16 give 22) and must
// change with them.
constexpr int kSaltChars = 8;
constexpr int kHashChars = 22;
constexpr int kVerifierChars = 1 + kSaltChars + kHashChars;

// False when the operating system's random source cannot be read.
bool RandomSalt(std::array<uint8_t, PasswordHash::kSaltBytes>& salt)
{
    return RAND_bytes(salt.data(), static_cast<int>(salt.size())) == 1;
}

// The salt bytes of a verifier (its 8 characters after "$").
std::array<uint8_t, PasswordHash::kSaltBytes> SaltOf(const juce::String& verifier)
{
    std::array<uint8_t, PasswordHash::kSaltBytes> salt{};
    uint32_t buffer = 0;
    int bits = 0;
    size_t out = 0;
    for (int i = 1; i <= kSaltChars; ++i)
    {
        // Needs a text that passed IsPasswordVerifier, as a -1 here would set every bit. Eight
        // characters carry 48 bits, which fill the 6 salt bytes exactly.
        buffer = (buffer << 6) | static_cast<uint32_t>(PasswordHash::Base64Value(verifier[i]));
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            salt[out++] = static_cast<uint8_t>(buffer >> bits);
        }
    }
    return salt;
}

} // namespace

bool IsPasswordVerifier(const juce::String& text)
{
    if (text.length() != kVerifierChars || text[0] != '$')
        return false;
    for (int i = 1; i < kVerifierChars; ++i)
        if (PasswordHash::Base64Value(text[i]) < 0)
            return false;
    return true;
}

juce::String MakePasswordVerifier(const juce::String& password)
{
    std::array<uint8_t, PasswordHash::kSaltBytes> salt{};
    if (password.isEmpty() || !RandomSalt(salt))
        return {};
    return PasswordHash::MakeVerifierWithSalt(password, salt);
}

bool MatchesPasswordVerifier(const juce::String& verifier, const juce::String& typed)
{
    if (!IsPasswordVerifier(verifier))
        return false;
    const auto expected = verifier.toStdString();
    const auto actual = PasswordHash::MakeVerifierWithSalt(typed, SaltOf(verifier)).toStdString();
    // The sizes are compared first because a failed hash leaves actual empty, while CRYPTO_memcmp
    // reads expected.size() bytes from both.
    return actual.size() == expected.size() && CRYPTO_memcmp(expected.data(), actual.data(), expected.size()) == 0;
}

bool CheckSettingsPassword(const juce::String& typed)
{
    const auto stored = GetSettingText(theSettings.password);
    // A stored text that is neither empty nor a verifier matches no input.
    return stored.isEmpty() || MatchesPasswordVerifier(stored, typed);
}
