// Salts for encrypted entries and headers: from OpenSSL's random generator, or one fixed
// salt for archives that must come out byte for byte the same (tests).
//
// Every distinct salt costs the extracting side one full key derivation (its cache holds
// four), so a writer that gives each of many files its own salt makes extraction slow; how
// often to draw a new salt is the writer's choice.
#pragma once
#include "base/types.h"
#include "crypt/key_cache.h"

class SaltSource {
 public:
  // From now on every salt is `salt`.
  void setFixed(const u8 salt[kSaltSize]);
  // Back to random salts (the default).
  void setRandom() { fixed_ = false; }
  bool isFixed() const { return fixed_; }

  // False when the random generator fails; no salt is then to be used.
  [[nodiscard]] bool next(u8 salt[kSaltSize]);

 private:
  bool fixed_ = false;
  u8 salt_[kSaltSize] = {};
};
