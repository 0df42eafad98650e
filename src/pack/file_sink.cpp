/*
 * Writes the archive through a buffered stdio file, tracking the write position and the furthest
 * byte written, so seek may only go back within written data. Once a write or seek fails, failed_
 * stays set, later writes and seeks are skipped, and close returns false; create starts over.
 */
#include "pack/file_sink.h"

// Positions go through std::fseek: the packer is built for 64-bit hosts, where long holds any
// file offset.
static_assert(sizeof(long) >= 8, "std::fseek needs 64-bit offsets");

FileSink::~FileSink() {
  if (file_) std::fclose(file_);
}

bool FileSink::create(const std::string& path) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "wb");
  position_ = length_ = 0;
  failed_ = file_ == nullptr;
  if (file_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  return file_ != nullptr;
}

void FileSink::write(const u8* data, size_t size) {
  if (!file_ || failed_ || size == 0) return;
  if (std::fwrite(data, 1, size, file_) != size) failed_ = true;
  position_ += size;
  if (position_ > length_) length_ = position_;
}

bool FileSink::seek(u64 position) {
  if (!file_ || failed_ || position > length_) return false;
  if (std::fseek(file_, long(position), SEEK_SET) != 0) {
    failed_ = true;
    return false;
  }
  position_ = position;
  return true;
}

bool FileSink::close() {
  if (!file_) return !failed_;
  bool ok = std::fclose(file_) == 0 && !failed_;
  file_ = nullptr;
  failed_ = !ok;
  return ok;
}
