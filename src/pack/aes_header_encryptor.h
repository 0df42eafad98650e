// Encrypted headers for the block writer: AES-128-CBC through AesEncryptor, keyed for every
// header with the password and the archive's header salt.
//
// One salt serves all headers of an archive: every distinct salt costs the extracting side a
// full key derivation (a quarter of a million hash rounds), so a salt per header would make
// listing or extracting a large archive crawl. The chain still restarts per header.
#pragma once
#include <string_view>

#include "crypt/key_cache.h"
#include "pack/aes_encryptor.h"
#include "pack/header_encryptor.h"

class AesHeaderEncryptor : public HeaderEncryptor {
 public:
  // `password` must outlive the encryptor.
  AesHeaderEncryptor(std::u16string_view password, const u8 salt[kSaltSize]);

  void beginHeader(u8 salt[8]) override;
  void encryptUnits(u8* data, size_t size) override;
  // A failed keying or encryption; the headers written since are unusable.
  bool failed() const { return failed_; }

 private:
  std::u16string_view password_;
  u8 salt_[kSaltSize];
  AesEncryptor cipher_;
  bool failed_ = false;
};
