/*
 * Keys AES-CBC once per entry, then carries the bytes past the last 16-byte boundary from one
 * process call into the next. This way every encrypt call gets whole blocks, and only the last
 * call pads.
 */
#include "pack/stream_encryptor.h"

bool StreamEncryptor::begin(std::u16string_view password, const u8 salt[kSaltSize]) {
  held_.clear();
  // Files of version 29 derive without handsOff.
  return cipher_.setKey(password, salt, false);
}

bool StreamEncryptor::process(std::vector<u8>& data, bool last) {
  if (!held_.empty()) {
    data.insert(data.begin(), held_.begin(), held_.end());
    held_.clear();
  }
  // When not last, 37 bytes give 32 encrypted now and 5 held for the next call.
  size_t whole = data.size() & ~size_t(15);
  if (last) {
    whole = size_t(EncryptedSize(data.size()));
    data.resize(whole, 0);
  } else {
    held_.assign(data.begin() + std::ptrdiff_t(whole), data.end());
    data.resize(whole);
  }
  return cipher_.encrypt(data.data(), data.size());
}
