// The derivation hashes the raw input (password bytes, then the salt) and a 3-byte round
// counter 262144 times into one SHA-1 context. With handsOff clear the raw input is changed
// in place by the hash whenever a whole block of it is compressed directly, and the changed
// bytes are what the later rounds feed: the buffer is built once and never rebuilt.
#include "crypt/derive_key.h"

#include <cstring>

#include "crypt/sha1.h"
#include "crypt/wipe.h"

namespace {

// The password as the cache and the derivation see it: up to the first zero unit, at most
// 127 units (the size of every password buffer of the system).
std::u16string_view Effective(std::u16string_view password) {
  size_t n = 0;
  while (n < password.size() && n < kMaxPasswordLength && password[n] != 0) n++;
  return password.substr(0, n);
}

bool Matches(const KeyCacheEntry& e, std::u16string_view password, const u8* salt,
             bool handsOff) {
  if (e.password[0] == 0 || e.handsOff != handsOff) return false;
  if ((salt != nullptr) != e.saltPresent) return false;
  if (salt != nullptr && std::memcmp(salt, e.salt, kSaltSize) != 0) return false;
  size_t n = 0;
  while (n < kPasswordUnits && e.password[n] != 0) n++;
  return n == password.size() && std::memcmp(e.password, password.data(), 2 * n) == 0;
}

void Derive(std::u16string_view password, const u8* salt, bool handsOff, DerivedKey& out) {
  // 127 units as 254 bytes plus the salt fit the 264-byte buffer.
  u8 raw[2 * kMaxPasswordLength + kSaltSize + 2];
  size_t n = 0;
  for (char16_t c : password) {
    raw[n++] = u8(c);
    raw[n++] = u8(c >> 8);
  }
  if (salt != nullptr) {
    std::memcpy(raw + n, salt, kSaltSize);
    n += kSaltSize;
  }

  Sha1Context context, fork;
  u32 digest[5];
  u8 counter[3];
  Sha1Init(context);
  for (u32 i = 0; i < kKeyDerivationRounds; i++) {
    Sha1Update(context, raw, n, handsOff);
    counter[0] = u8(i);
    counter[1] = u8(i >> 8);
    counter[2] = u8(i >> 16);
    Sha1Update(context, counter, 3, handsOff);
    if (i % (kKeyDerivationRounds / 16) == 0) {
      fork = context;
      Sha1Final(fork, digest, handsOff);
      out.vector[i / (kKeyDerivationRounds / 16)] = u8(digest[4]);
    }
  }
  Sha1Final(context, digest, handsOff);
  // Each word least significant byte first: the standard digest with every group of four
  // bytes reversed.
  for (int k = 0; k < 4; k++)
    for (int b = 0; b < 4; b++) out.key[4 * k + b] = u8(digest[k] >> (8 * b));

  SecureWipe(raw, sizeof raw);
  SecureWipe(&context, sizeof context);
  SecureWipe(&fork, sizeof fork);
  SecureWipe(digest, sizeof digest);
}

}  // namespace

void DeriveKeyMaterial(std::u16string_view password, const u8* salt, bool handsOff,
                       DerivedKey& out) {
  password = Effective(password);
  if (password.empty()) {
    std::memset(&out, 0, sizeof out);
    return;
  }
  KeyCache& cache = ProcessKeyCache();
  for (const KeyCacheEntry& e : cache.entries) {
    if (Matches(e, password, salt, handsOff)) {
      std::memcpy(out.key, e.key, 16);
      std::memcpy(out.vector, e.vector, 16);
      return;
    }
  }

  Derive(password, salt, handsOff, out);
  cache.derivations++;

  KeyCacheEntry& e = cache.entries[cache.next % kKeyCacheEntries];
  SecureWipe(&e, sizeof e);
  std::memcpy(e.password, password.data(), 2 * password.size());
  e.saltPresent = salt != nullptr;
  if (salt != nullptr) std::memcpy(e.salt, salt, kSaltSize);
  e.handsOff = handsOff;
  std::memcpy(e.key, out.key, 16);
  std::memcpy(e.vector, out.vector, 16);
  cache.next = (cache.next + 1) % kKeyCacheEntries;
}

bool DeriveKey(AesDecryptor& decryptor, std::u16string_view password, const u8* salt,
               bool oldVersion, bool handsOff, DerivedKey* ownerCopy) {
  if (oldVersion || Effective(password).empty()) return false;
  DerivedKey derived;
  DeriveKeyMaterial(password, salt, handsOff, derived);
  if (ownerCopy != nullptr) *ownerCopy = derived;
  AesSetKey(decryptor, derived.key, derived.vector);
  SecureWipe(&derived, sizeof derived);
  return true;
}
