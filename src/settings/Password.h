#pragma once
// The settings password is never kept in clear text. The record field and the
// key "password" hold either nothing (no password) or a verifier of exactly 31
// characters: "$", a random 6-byte salt as 8 Base64 characters, and the first
// 16 bytes of PBKDF2-HMAC-SHA-256 of the password's UTF-8 bytes under that salt
// as 22 Base64 characters without padding.
#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The verifier of a typed password with a fresh random salt; empty for an
// empty password, and also when no random salt or hash can be had (which the
// password page must then refuse rather than store "no password").
juce::String MakePasswordVerifier(const juce::String& password);

// True when theSettings.password is empty or the typed text matches it.
bool CheckSettingsPassword(const juce::String& typed);

// True when the typed text matches the verifier (compared in constant time);
// false for anything that is not a verifier.
bool MatchesPasswordVerifier(const juce::String& verifier, const juce::String& typed);

// True when the text has the verifier form ("$", 8 and 22 Base64 characters).
bool IsPasswordVerifier(const juce::String& text);

// The pieces of a verifier, exposed for their tests. The hash and the random
// salt come from OpenSSL's libcrypto.
namespace PasswordHash {

constexpr int kIterations = 100000;
constexpr size_t kSaltBytes = 6;
constexpr size_t kHashBytes = 16;

// PBKDF2 with HMAC-SHA-256; empty when libcrypto fails.
std::vector<uint8_t> Pbkdf2HmacSha256(const void* password, size_t passwordSize, const void* salt,
                                      size_t saltSize, int iterations, size_t outputSize);
// Standard alphabet, no padding.
juce::String Base64NoPad(const uint8_t* data, size_t size);
// A verifier made with the given salt; empty when the hash cannot be computed.
juce::String MakeVerifierWithSalt(const juce::String& password, const std::array<uint8_t, kSaltBytes>& salt);

} // namespace PasswordHash
