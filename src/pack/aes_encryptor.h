// The packer's encryption: AES-128-CBC through OpenSSL with the key and vector of DeriveKey,
// so the bytes written are exactly what AesDecryptCbc expects. OpenSSL does the cipher on
// purpose: our own AES only decrypts, and an independent encryptor keeps it honest.
#pragma once
#include <string_view>
#include <vector>

#include "base/types.h"
#include "crypt/derive_key.h"

struct evp_cipher_ctx_st;

// Data is encrypted in whole 16-byte blocks; the tail of the last one is padding.
constexpr u64 EncryptedSize(u64 length) { return (length + 15) & ~u64(15); }

class AesEncryptor {
 public:
  AesEncryptor() = default;
  ~AesEncryptor();
  AesEncryptor(const AesEncryptor&) = delete;
  AesEncryptor& operator=(const AesEncryptor&) = delete;

  // Keys the cipher as DeriveKey keys the decryptor (same cache, same derivation); the chain
  // restarts at the derived vector. False for an empty password or when OpenSSL fails.
  [[nodiscard]] bool setKey(std::u16string_view password, const u8* salt, bool handsOff);

  // Encrypts `length` bytes in place; `length` must be a multiple of 16. The chain runs on
  // across calls, as the decryptor's does.
  [[nodiscard]] bool encrypt(u8* data, size_t length);

 private:
  evp_cipher_ctx_st* context_ = nullptr;
};

// An encrypted block header as it is stored: the 8-byte salt, then `header` padded with zeros
// to a multiple of 16 and encrypted under the key for `password` and that salt. Appended to
// `out`.
[[nodiscard]] bool AppendEncryptedHeader(std::u16string_view password, const u8 salt[8],
                                         bool handsOff, const u8* header, size_t headerSize,
                                         std::vector<u8>& out);
