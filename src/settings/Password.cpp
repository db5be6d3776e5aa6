#include "settings/Password.h"

#include "settings/SettingsData.h"

#include <cstring>
#include <random>

#if defined(__linux__)
#include <sys/random.h>
#endif

namespace PasswordHash {

namespace {

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

uint32_t RotateRight(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

class Sha256State
{
public:
    void Update(const uint8_t* data, size_t size)
    {
        totalBytes += size;
        while (size > 0)
        {
            const size_t take = std::min(size, sizeof(block) - used);
            std::memcpy(block + used, data, take);
            used += take;
            data += take;
            size -= take;
            if (used == sizeof(block))
            {
                Compress();
                used = 0;
            }
        }
    }

    std::array<uint8_t, 32> Finish()
    {
        const uint64_t bits = totalBytes * 8;
        const uint8_t one = 0x80;
        Update(&one, 1);
        const uint8_t zero = 0;
        while (used != 56)
            Update(&zero, 1);
        uint8_t length[8];
        for (int i = 0; i < 8; ++i)
            length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
        Update(length, 8);
        std::array<uint8_t, 32> digest{};
        for (int i = 0; i < 8; ++i)
            for (int b = 0; b < 4; ++b)
                digest[static_cast<size_t>(4 * i + b)] = static_cast<uint8_t>(h[i] >> (24 - 8 * b));
        return digest;
    }

private:
    void Compress()
    {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16
                 | uint32_t(block[4 * i + 2]) << 8 | uint32_t(block[4 * i + 3]);
        for (int i = 16; i < 64; ++i)
        {
            const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
        for (int i = 0; i < 64; ++i)
        {
            const uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
            const uint32_t choose = (e & f) ^ (~e & g);
            const uint32_t t1 = k + s1 + choose + kRoundConstants[i] + w[i];
            const uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
            const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const uint32_t t2 = s0 + majority;
            k = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a; h[1] += b; h[2] += c; h[3] += d;
        h[4] += e; h[5] += f; h[6] += g; h[7] += k;
    }

    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint8_t block[64] = {};
    size_t used = 0;
    uint64_t totalBytes = 0;
};

// HMAC with the key's inner and outer pads hashed once, so that the many
// PBKDF2 rounds each cost two compressions per block.
class Hmac
{
public:
    Hmac(const void* key, size_t keySize)
    {
        uint8_t padded[64] = {};
        if (keySize > sizeof(padded))
        {
            const auto digest = Sha256(key, keySize);
            std::memcpy(padded, digest.data(), digest.size());
        }
        else if (keySize > 0)
            std::memcpy(padded, key, keySize);
        uint8_t pad[64];
        for (size_t i = 0; i < 64; ++i)
            pad[i] = padded[i] ^ 0x36;
        inner.Update(pad, 64);
        for (size_t i = 0; i < 64; ++i)
            pad[i] = padded[i] ^ 0x5c;
        outer.Update(pad, 64);
    }

    std::array<uint8_t, 32> Compute(const uint8_t* data, size_t size) const
    {
        auto in = inner;
        in.Update(data, size);
        const auto innerDigest = in.Finish();
        auto out = outer;
        out.Update(innerDigest.data(), innerDigest.size());
        return out.Finish();
    }

private:
    Sha256State inner, outer;
};

int Base64Value(juce::juce_wchar c)
{
    for (int i = 0; i < 64; ++i)
        if (kBase64Alphabet[i] == c)
            return i;
    return -1;
}

} // namespace

std::array<uint8_t, 32> Sha256(const void* data, size_t size)
{
    Sha256State state;
    state.Update(static_cast<const uint8_t*>(data), size);
    return state.Finish();
}

std::array<uint8_t, 32> HmacSha256(const void* key, size_t keySize, const void* data, size_t size)
{
    return Hmac(key, keySize).Compute(static_cast<const uint8_t*>(data), size);
}

std::vector<uint8_t> Pbkdf2HmacSha256(const void* password, size_t passwordSize, const void* salt,
                                      size_t saltSize, int iterations, size_t outputSize)
{
    const Hmac mac(password, passwordSize);
    std::vector<uint8_t> output;
    output.reserve(outputSize);
    std::vector<uint8_t> saltAndIndex(static_cast<const uint8_t*>(salt), static_cast<const uint8_t*>(salt) + saltSize);
    saltAndIndex.resize(saltSize + 4);
    for (uint32_t blockIndex = 1; output.size() < outputSize; ++blockIndex)
    {
        for (int i = 0; i < 4; ++i)
            saltAndIndex[saltSize + static_cast<size_t>(i)] = static_cast<uint8_t>(blockIndex >> (24 - 8 * i));
        auto u = mac.Compute(saltAndIndex.data(), saltAndIndex.size());
        auto t = u;
        for (int round = 1; round < iterations; ++round)
        {
            u = mac.Compute(u.data(), u.size());
            for (size_t i = 0; i < t.size(); ++i)
                t[i] ^= u[i];
        }
        const size_t take = std::min(t.size(), outputSize - output.size());
        output.insert(output.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(take));
    }
    return output;
}

juce::String Base64NoPad(const uint8_t* data, size_t size)
{
    juce::String out;
    uint32_t buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < size; ++i)
    {
        buffer = (buffer << 8) | data[i];
        bits += 8;
        while (bits >= 6)
        {
            bits -= 6;
            out += kBase64Alphabet[(buffer >> bits) & 63];
        }
    }
    if (bits > 0)
        out += kBase64Alphabet[(buffer << (6 - bits)) & 63];
    return out;
}

juce::String MakeVerifierWithSalt(const juce::String& password, const std::array<uint8_t, kSaltBytes>& salt)
{
    const auto utf8 = password.toStdString();
    const auto hash = Pbkdf2HmacSha256(utf8.data(), utf8.size(), salt.data(), salt.size(), kIterations, kHashBytes);
    return "$" + Base64NoPad(salt.data(), salt.size()) + Base64NoPad(hash.data(), hash.size());
}

} // namespace PasswordHash

namespace {

constexpr int kSaltChars = 8;
constexpr int kHashChars = 22;
constexpr int kVerifierChars = 1 + kSaltChars + kHashChars;

std::array<uint8_t, PasswordHash::kSaltBytes> RandomSalt()
{
    std::array<uint8_t, PasswordHash::kSaltBytes> salt{};
#if defined(__linux__)
    size_t filled = 0;
    while (filled < salt.size())
    {
        const auto got = getrandom(salt.data() + filled, salt.size() - filled, 0);
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    if (filled == salt.size())
        return salt;
#endif
    std::random_device device; // the operating system's source where getrandom is missing
    for (auto& byte : salt)
        byte = static_cast<uint8_t>(device());
    return salt;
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
    if (password.isEmpty())
        return {};
    return PasswordHash::MakeVerifierWithSalt(password, RandomSalt());
}

bool MatchesPasswordVerifier(const juce::String& verifier, const juce::String& typed)
{
    if (!IsPasswordVerifier(verifier))
        return false;
    const auto expected = verifier.toStdString();
    const auto actual = PasswordHash::MakeVerifierWithSalt(typed, SaltOf(verifier)).toStdString();
    // Every character is compared, whatever the first difference.
    uint8_t difference = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<uint8_t>(expected[i] ^ actual[i]);
    return difference == 0;
}

bool CheckSettingsPassword(const juce::String& typed)
{
    const auto stored = GetSettingText(theSettings.password);
    return stored.isEmpty() || MatchesPasswordVerifier(stored, typed);
}
