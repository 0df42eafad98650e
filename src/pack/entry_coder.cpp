#include "pack/entry_coder.h"

#include "pack/lz_encoder.h"

namespace {

class StoredCoder : public EntryCoder {
 public:
  u8 method() const override { return '0'; }
  void beginFile(bool) override {}
  void hintNextFile(const u8*, size_t) override {}
  void feed(const u8* data, size_t size, std::vector<u8>& out) override {
    out.insert(out.end(), data, data + size);
  }
  void endFile(std::vector<u8>&) override {}
};

// The LZ encoder writes a file's bits into one vector for the whole file; it only ever
// appends, so what it wrote is moved out after every call and the vector stays small.
class LzCoder : public EntryCoder {
 public:
  explicit LzCoder(int level) : encoder_(level) {}
  u8 method() const override { return encoder_.methodByte(); }
  void beginFile(bool solid) override {
    encoder_.beginFile(solid);
    packed_.clear();
  }
  void hintNextFile(const u8* data, size_t size) override {
    encoder_.setNextFileHint(data, size);
  }
  void feed(const u8* data, size_t size, std::vector<u8>& out) override {
    encoder_.feed(data, size, packed_);
    drain(out);
  }
  void endFile(std::vector<u8>& out) override {
    encoder_.endFile(packed_);
    drain(out);
  }

 private:
  void drain(std::vector<u8>& out) {
    out.insert(out.end(), packed_.begin(), packed_.end());
    packed_.clear();
  }

  LzEncoder encoder_;
  std::vector<u8> packed_;
};

}  // namespace

std::unique_ptr<EntryCoder> MakeEntryCoder(int level) {
  if (level <= 0) return std::make_unique<StoredCoder>();
  return std::make_unique<LzCoder>(level);
}
