/*
 * Wraps OpenSSL's AES-256 block encryption and zlib's CRC-32. AesExpandKey has to succeed on an
 * AesKey before AesEncryptBlock will use it; the cipher context inside the key carries the
 * schedule from one to the other.
 */
#include "controllers/firmware/FirmwareCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <climits>

struct AesKey::Context {
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    ~Context() { EVP_CIPHER_CTX_free(cipher); }
};

AesKey::AesKey() : context(std::make_unique<Context>()) {}
AesKey::~AesKey() = default; // freeing the context clears the schedule

bool AesExpandKey(const uint8_t key[32], AesKey& out)
{
    // Cleared first, so a failed expansion also disables a key that was usable before.
    out.valid = false;
    if (out.context->cipher == nullptr)
        return false;
    // ECB without padding: every call encrypts exactly one block by itself.
    if (EVP_EncryptInit_ex(out.context->cipher, EVP_aes_256_ecb(), nullptr, key, nullptr) != 1
        || EVP_CIPHER_CTX_set_padding(out.context->cipher, 0) != 1)
        return false;
    out.valid = true;
    return true;
}

bool AesEncryptBlock(const AesKey& key, const uint8_t in[16], uint8_t out[16])
{
    if (!key.valid)
        return false;
    int written = 0;
    // The context is modified even through a const AesKey, so one key must not be used by two
    // threads at once.
    return EVP_EncryptUpdate(key.context->cipher, out, &written, in, 16) == 1 && written == 16;
}

uint32_t Crc32(const uint8_t* data, size_t length)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (length > 0) {
        // zlib counts in uInt, which can be narrower than size_t. With a 32-bit uInt, 5368709120
        // bytes go in as 4294967295 and then 1073741825.
        const uInt chunk = length > UINT_MAX ? UINT_MAX : static_cast<uInt>(length);
        crc = crc32(crc, data, chunk);
        data += chunk;
        length -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

void WipeSecret(void* data, size_t length)
{
    OPENSSL_cleanse(data, length);
}
