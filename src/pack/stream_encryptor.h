// Encrypts the packed data of one entry as it streams out: AES-128-CBC in whole 16-byte
// blocks, a partial block held back until more data comes, and the last one padded with
// zeros (the reader decodes only the entry's own size and ignores the padding).
#pragma once
#include <string_view>
#include <vector>

#include "crypt/key_cache.h"
#include "pack/aes_encryptor.h"

class StreamEncryptor {
 public:
  // Keys the cipher for a new entry; the chain starts at the derived vector.
  [[nodiscard]] bool begin(std::u16string_view password, const u8 salt[kSaltSize]);
  // Replaces `data` with its encrypted whole blocks, the held-back bytes of the previous call
  // first. With `last` the tail is padded and everything is encrypted.
  [[nodiscard]] bool process(std::vector<u8>& data, bool last);

 private:
  AesEncryptor cipher_;
  std::vector<u8> held_;
};
