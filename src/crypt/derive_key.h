// DeriveKey: password and optional 8-byte salt to the AES-128 key and vector, through
// 262144 rounds of SHA-1 and the process-wide KeyCache.
//
// The password is UTF-16 as the archive was keyed with it. For entries whose host system is
// 0 (MS-DOS) that is not the typed password but its round trip through the OEM code page:
// build it with EntryPassword (entry_password.h) before calling here.
#pragma once
#include <string_view>

#include "base/types.h"
#include "crypt/aes.h"
#include "crypt/key_cache.h"

constexpr u32 kKeyDerivationRounds = 0x40000;

struct DerivedKey {
  u8 key[16];
  u8 vector[16];
};

// The key and vector for `password` (up to its first zero unit, at most 127 units are used),
// `salt` (8 bytes, or null for none) and `handsOff`, from the cache or by a derivation that
// then fills the next cache slot. An empty password gives zeros and touches nothing.
void DeriveKeyMaterial(std::u16string_view password, const u8* salt, bool handsOff,
                       DerivedKey& out);

// Keys `decryptor` (which restarts its chain at the derived vector) and copies key and
// vector to `ownerCopy` when given. With an empty password or `oldVersion` set nothing is
// touched and the result is false: the decryptor keeps its previous key and chain.
//   salt:       8 bytes, or null. Headers pass their header salt; files the file salt when
//               the salt flag is set.
//   oldVersion: the file's version is below 29 (files only).
//   handsOff:   files: version needed to extract above 35; headers: the main header's
//               encryption version above 35.
bool DeriveKey(AesDecryptor& decryptor, std::u16string_view password, const u8* salt,
               bool oldVersion, bool handsOff, DerivedKey* ownerCopy = nullptr);
