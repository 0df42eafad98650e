// Encrypted headers for real: every header gets a salt from the SaltSource and is encrypted
// with AES-128-CBC under the key derived from the password and that salt.
#pragma once
#include <string>
#include <string_view>

#include "pack/aes_encryptor.h"
#include "pack/header_encryptor.h"
#include "pack/salt_source.h"

class AesHeaderEncryptor : public HeaderEncryptor {
 public:
  // handsOff: the archive's encryptVersion is 36 or more (the main block says so).
  AesHeaderEncryptor(std::u16string_view password, bool handsOff, SaltSource& salts)
      : password_(password), handsOff_(handsOff), salts_(salts) {}
  ~AesHeaderEncryptor() override;
  AesHeaderEncryptor(const AesHeaderEncryptor&) = delete;
  AesHeaderEncryptor& operator=(const AesHeaderEncryptor&) = delete;

  bool beginHeader(u8 salt[8]) override;
  bool encryptUnits(u8* data, size_t size) override { return cipher_.encrypt(data, size); }

 private:
  std::u16string password_;
  bool handsOff_;
  SaltSource& salts_;
  AesEncryptor cipher_;
};
