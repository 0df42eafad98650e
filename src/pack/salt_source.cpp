/*
 * Copies the stored fixed salt, or fills the salt from OpenSSL's generator, where RAND_bytes
 * reports success by returning 1.
 */
#include "pack/salt_source.h"

#include <openssl/rand.h>

#include <cstring>

void SaltSource::setFixed(const u8 salt[kSaltSize]) {
  std::memcpy(salt_, salt, kSaltSize);
  fixed_ = true;
}

bool SaltSource::next(u8 salt[kSaltSize]) {
  if (fixed_) {
    std::memcpy(salt, salt_, kSaltSize);
    return true;
  }
  return RAND_bytes(salt, int(kSaltSize)) == 1;
}
