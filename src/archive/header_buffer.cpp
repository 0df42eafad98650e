// Reading header bytes, plain or in decrypted 16-byte units, and the bounded field reads.
#include "archive/header_buffer.h"

#include <cstring>

#include "archive/block_format.h"
#include "base/byte_order.h"
#include "crypt/crc32.h"

size_t MemoryHeaderSource::readHeaderBytes(u8* buffer, size_t count) {
  size_t n = size_ - pos_;
  if (count < n) n = count;
  if (n) std::memcpy(buffer, data_ + pos_, n);
  pos_ += n;
  return n;
}

size_t HeaderBuffer::append(size_t count) {
  if (count == 0) return 0;
  size_t held = bytes_.size();
  if (decryptor_ == nullptr) {
    bytes_.resize(held + count);
    size_t got = source_.readHeaderBytes(bytes_.data() + held, count);
    bytes_.resize(held + got);
    valid_ += got;
    return got;
  }
  // Decrypted bytes beyond the valid ones are the rest of the last unit read.
  size_t surplus = held - valid_;
  if (count <= surplus) {
    valid_ += count;
    return count;
  }
  size_t missing = count - surplus;
  size_t request = (missing + kCipherUnit - 1) / kCipherUnit * kCipherUnit;
  bytes_.resize(held + request);
  size_t got = source_.readHeaderBytes(bytes_.data() + held, request);
  // A partial unit at the end of the input cannot be decrypted and is dropped.
  size_t whole = got / kCipherUnit * kCipherUnit;
  if (whole) decryptor_->decryptUnits(bytes_.data() + held, whole);
  bytes_.resize(held + whole);
  size_t added = surplus + whole < count ? surplus + whole : count;
  valid_ += added;
  return added;
}

u8 HeaderBuffer::get1() {
  if (!fits(1)) return 0;
  return bytes_[pos_++];
}

u16 HeaderBuffer::get2() {
  if (!fits(2)) return 0;
  u16 v = LoadLe16(bytes_.data() + pos_);
  pos_ += 2;
  return v;
}

u32 HeaderBuffer::get4() {
  if (!fits(4)) return 0;
  u32 v = LoadLe32(bytes_.data() + pos_);
  pos_ += 4;
  return v;
}

void HeaderBuffer::getBytes(u8* out, size_t count) {
  if (count == 0) return;
  if (!fits(count)) {
    std::memset(out, 0, count);
    return;
  }
  std::memcpy(out, bytes_.data() + pos_, count);
  pos_ += count;
}

u32 HeaderBuffer::checksumTo(size_t end) const {
  if (valid_ < 3 || end <= 2) return kCrc32Start;
  if (end > valid_) end = valid_;
  return Crc32Update(kCrc32Start, bytes_.data() + 2, end - 2);
}
