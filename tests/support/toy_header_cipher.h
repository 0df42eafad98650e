// A stand-in for the header cipher in tests and fuzzers: CBC chaining over a 16-byte XOR
// "block cipher" keyed by the salt. Weak on purpose; it only has to make wrong chaining or
// wrong unit handling visible, and to have the same shape as the real one.
#pragma once
#include <cstring>

#include "archive/header_buffer.h"
#include "base/types.h"

class ToyHeaderCipher {
 public:
  void key(const u8 salt[8]) {
    for (int i = 0; i < 16; i++) {
      key_[i] = u8(salt[i % 8] * 7 + i * 13 + 1);
      chain_[i] = u8(salt[(i + 3) % 8] ^ (0xA5 + i));
    }
  }
  void encrypt(u8* data, size_t size) {
    for (size_t off = 0; off + 16 <= size; off += 16) {
      for (int i = 0; i < 16; i++) data[off + i] = u8((data[off + i] ^ chain_[i]) ^ key_[i]);
      std::memcpy(chain_, data + off, 16);
    }
  }
  void decrypt(u8* data, size_t size) {
    for (size_t off = 0; off + 16 <= size; off += 16) {
      u8 c[16];
      std::memcpy(c, data + off, 16);
      for (int i = 0; i < 16; i++) data[off + i] = u8((c[i] ^ key_[i]) ^ chain_[i]);
      std::memcpy(chain_, c, 16);
    }
  }

 private:
  u8 key_[16] = {};
  u8 chain_[16] = {};
};

class ToyHeaderDecryptor : public HeaderDecryptor {
 public:
  explicit ToyHeaderDecryptor(const u8 salt[8]) { cipher_.key(salt); }
  void decryptUnits(u8* data, size_t size) override {
    calls++;
    cipher_.decrypt(data, size);
  }
  int calls = 0;

 private:
  ToyHeaderCipher cipher_;
};
