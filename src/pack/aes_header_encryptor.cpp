#include "pack/aes_header_encryptor.h"

#include <cstring>

AesHeaderEncryptor::AesHeaderEncryptor(std::u16string_view password, const u8 salt[kSaltSize])
    : password_(password) {
  std::memcpy(salt_, salt, kSaltSize);
}

void AesHeaderEncryptor::beginHeader(u8 salt[8]) {
  std::memcpy(salt, salt_, kSaltSize);
  // Header keys use handsOff only from encryption version 36; we write 29.
  if (!cipher_.setKey(password_, salt_, false)) failed_ = true;
}

void AesHeaderEncryptor::encryptUnits(u8* data, size_t size) {
  if (!cipher_.encrypt(data, size)) failed_ = true;
}
