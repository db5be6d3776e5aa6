#pragma once
// The ciphers of the firmware upload: AES-256 encryption of single 16-byte
// blocks (OpenSSL's libcrypto) and the standard reflected CRC-32 (zlib).
#include <cstddef>
#include <cstdint>
#include <memory>

// An expanded AES-256 key, wiped when it ends.
class AesKey {
public:
    AesKey();
    ~AesKey();
    AesKey(const AesKey&) = delete;
    AesKey& operator=(const AesKey&) = delete;

    bool IsValid() const { return valid; }

private:
    friend bool AesExpandKey(const uint8_t key[32], AesKey& out);
    friend bool AesEncryptBlock(const AesKey& key, const uint8_t in[16], uint8_t out[16]);

    struct Context;
    std::unique_ptr<Context> context;
    bool valid = false;
};

// Expands a 32-byte key (14 rounds); false when the library refuses it.
bool AesExpandKey(const uint8_t key[32], AesKey& out);
// Encrypts one block; false without a valid key.
bool AesEncryptBlock(const AesKey& key, const uint8_t in[16], uint8_t out[16]);

// CRC-32 with the reflected polynomial 0xEDB88320 ("123456789" gives 0xCBF43926).
uint32_t Crc32(const uint8_t* data, size_t length);

// Overwrites secret bytes in a way the compiler keeps.
void WipeSecret(void* data, size_t length);
