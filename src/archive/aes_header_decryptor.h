// The header decryptor over the AES-128-CBC decryptor. The reader keys the AesDecryptor for
// each header (DeriveKey with the header's salt) and lends it to the HeaderBuffer this way.
#pragma once
#include "archive/header_buffer.h"
#include "crypt/aes.h"

class AesHeaderDecryptor : public HeaderDecryptor {
 public:
  explicit AesHeaderDecryptor(AesDecryptor& cipher) : cipher_(cipher) {}
  void decryptUnits(u8* data, size_t size) override { (void)AesDecryptCbc(cipher_, data, size); }

 private:
  AesDecryptor& cipher_;
};
