// AES-128 decryption in CBC mode (FIPS-197, equivalent inverse cipher). The lookup tables
// are computed at run time from GF(2^8); a hardware path (AES-NI) is chosen at run time
// where the processor has one and gives identical results. Only decryption exists here:
// the packer encrypts with OpenSSL, which keeps it an independent check of this code.
#pragma once
#include <cstddef>

#include "base/types.h"

constexpr size_t kAesBlockSize = 16;

struct AesDecryptor {
  int direction = 0;  // 1 once keyed for decryption, the only direction there is
  u8 chain[16] = {};  // the vector at first, then the last ciphertext block processed
  // The decryption schedule of the equivalent inverse cipher: round keys 1..9 have been
  // through InvMixColumns. Words are little-endian, so the memory holds the key bytes in
  // order (the hardware path loads them as they are).
  u32 roundKeys[11][4] = {};

  AesDecryptor() = default;
  AesDecryptor(const AesDecryptor&) = default;
  AesDecryptor& operator=(const AesDecryptor&) = default;
  ~AesDecryptor();  // wipes the key schedule
};

// Builds the process-wide tables; does the work only while the first S-box entry is still
// zero. AesSetKey calls it too, so calling it early is optional.
void AesInitTables();

// Expands `key`, converts it for decryption and restarts the chain at `vector`.
void AesSetKey(AesDecryptor& decryptor, const u8 key[16], const u8 vector[16]);

// Decrypts in place the whole 16-byte blocks at the start of `buffer` and returns their total
// size; a tail of fewer than 16 bytes is left untouched. The chain runs on across calls.
size_t AesDecryptCbc(AesDecryptor& decryptor, u8* buffer, size_t length);

// Overwrites the key schedule and chain with zeros.
void AesWipe(AesDecryptor& decryptor);

// Run-time selection of the hardware path. Returns whether it is now used: enabling has no
// effect on a processor without AES instructions. For tests and benchmarks.
bool AesHardwareAvailable();
bool AesUseHardware(bool enable);
