// HeaderBuffer: the bytes of one block header and a read position over them. Bytes come from
// a HeaderSource (the archive file, or memory in tests and fuzzers); with a HeaderDecryptor
// attached they are read and decrypted in whole 16-byte units. Field reads never go past the
// valid bytes: such a read yields zeros and leaves the position where it was.
#pragma once
#include "base/dyn_array.h"
#include "base/types.h"

// Where header bytes come from. Returns the number of bytes delivered; fewer than asked
// means the end of the input.
class HeaderSource {
 public:
  virtual ~HeaderSource() = default;
  virtual size_t readHeaderBytes(u8* buffer, size_t count) = 0;
};

// Decrypts encrypted headers in place. `size` is a multiple of 16; the chaining state
// carries over from one call to the next within the same header.
class HeaderDecryptor {
 public:
  virtual ~HeaderDecryptor() = default;
  virtual void decryptUnits(u8* data, size_t size) = 0;
};

class MemoryHeaderSource : public HeaderSource {
 public:
  MemoryHeaderSource(const u8* data, size_t size) : data_(data), size_(size) {}
  size_t readHeaderBytes(u8* buffer, size_t count) override;
  size_t position() const { return pos_; }

 private:
  const u8* data_;
  size_t size_;
  size_t pos_ = 0;
};

class HeaderBuffer {
 public:
  explicit HeaderBuffer(HeaderSource& source, HeaderDecryptor* decryptor = nullptr)
      : source_(source), decryptor_(decryptor) {}
  HeaderBuffer(const HeaderBuffer&) = delete;
  HeaderBuffer& operator=(const HeaderBuffer&) = delete;
  ~HeaderBuffer() { bytes_.wipe(); }

  // Makes up to `count` more bytes valid and returns how many it made valid. Encrypted: the
  // already decrypted surplus is used first, the rest is read rounded up to 16 bytes.
  size_t append(size_t count);

  u8 get1();
  u16 get2();
  u32 get4();
  // A string that does not fit is all zeros, and the position stays.
  void getBytes(u8* out, size_t count);

  // CRC-32 register (not complemented) over the valid bytes from offset 2, or over those up
  // to the read position; FFFFFFFFh when fewer than 3 bytes are valid.
  u32 checksum() const { return checksumTo(valid_); }
  u32 checksumToReadPosition() const { return checksumTo(pos_); }

  const u8* data() const { return bytes_.data(); }
  size_t validBytes() const { return valid_; }
  // Bytes taken from the source: more than the valid ones when decryption read ahead.
  size_t heldBytes() const { return bytes_.size(); }
  size_t readPosition() const { return pos_; }
  bool encrypted() const { return decryptor_ != nullptr; }

 private:
  u32 checksumTo(size_t end) const;
  bool fits(size_t count) const { return count <= valid_ - pos_; }

  HeaderSource& source_;
  HeaderDecryptor* decryptor_;
  DynArray<u8> bytes_;
  size_t valid_ = 0;
  size_t pos_ = 0;
};
