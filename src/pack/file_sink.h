// FileSink: an ArchiveSink over a file on disk, with the one extra the packer needs: going
// back to rewrite a header once the sizes and checksums of its data are known.
#pragma once
#include <cstdio>
#include <string>

#include "pack/archive_sink.h"

class FileSink : public ArchiveSink {
 public:
  FileSink() = default;
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  // Creates or truncates `path`.
  [[nodiscard]] bool create(const std::string& path);
  void write(const u8* data, size_t size) override;
  u64 position() const override { return position_; }
  // Moves the write position within what was written.
  [[nodiscard]] bool seek(u64 position);
  u64 length() const { return length_; }
  // Flushes and closes; false when any write, seek or the close failed.
  [[nodiscard]] bool close();
  bool failed() const { return failed_; }
  bool isOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  u64 position_ = 0;
  u64 length_ = 0;
  bool failed_ = false;
};
