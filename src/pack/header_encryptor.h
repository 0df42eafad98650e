// The cipher side of encrypted headers as the block writer needs it: a fresh salt and key for
// every header, then encryption of the padded header in place. The AES implementation over
// OpenSSL plugs in here; tests use a toy cipher with the same shape.
#pragma once
#include "base/types.h"

class HeaderEncryptor {
 public:
  virtual ~HeaderEncryptor() = default;
  // Chooses the salt of the next header and keys the cipher with it (key and chaining start
  // derived from the password and this salt). False when no salt or key could be made.
  [[nodiscard]] virtual bool beginHeader(u8 salt[8]) = 0;
  // Encrypts `size` bytes, a multiple of 16, in place; chaining continues across calls
  // within one header.
  [[nodiscard]] virtual bool encryptUnits(u8* data, size_t size) = 0;
};
