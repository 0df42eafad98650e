/*
 * Rekeys the cipher from the next salt for each header; wipes its password copy when destroyed.
 */
#include "pack/aes_header_encryptor.h"

#include "crypt/wipe.h"

AesHeaderEncryptor::~AesHeaderEncryptor() {
  SecureWipe(password_.data(), password_.size() * sizeof(char16_t));
}

bool AesHeaderEncryptor::beginHeader(u8 salt[8]) {
  return salts_.next(salt) && cipher_.setKey(password_, salt, handsOff_);
}
