// Where the block writer puts bytes: memory for tests and small archives, a file for the
// packer's command line.
#pragma once
#include <vector>

#include "base/types.h"

class ArchiveSink {
 public:
  virtual ~ArchiveSink() = default;
  virtual void write(const u8* data, size_t size) = 0;
  // Bytes written so far.
  virtual u64 position() const = 0;
};

class VectorSink : public ArchiveSink {
 public:
  explicit VectorSink(std::vector<u8>& out) : out_(out) {}
  void write(const u8* data, size_t size) override { out_.insert(out_.end(), data, data + size); }
  u64 position() const override { return out_.size(); }

 private:
  std::vector<u8>& out_;
};
