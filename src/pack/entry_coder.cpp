#include "pack/entry_coder.h"

#include <algorithm>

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

// LZ with filters. Choosing filters looks at the whole file (executable headers, a trial on
// a sample), so the start of each file is collected first: up to kPlanned bytes are planned
// and filtered together, anything beyond goes through unfiltered.
class FilterLzCoder : public EntryCoder {
 public:
  static constexpr size_t kPlanned = size_t(32) << 20;

  FilterLzCoder(int level, const FilterOptions& filters)
      : encoder_(level), filters_(encoder_, filters) {}
  u8 method() const override { return encoder_.methodByte(); }
  void beginFile(bool solid) override {
    filters_.beginFile(solid);
    start_.clear();
    planned_ = false;
    packed_.clear();
  }
  void hintNextFile(const u8* data, size_t size) override {
    encoder_.setNextFileHint(data, size);
  }
  void feed(const u8* data, size_t size, std::vector<u8>& out) override {
    if (!planned_) {
      size_t take = std::min(size, kPlanned - start_.size());
      start_.insert(start_.end(), data, data + take);
      data += take;
      size -= take;
      if (start_.size() < kPlanned) return;
      encodeStart();
    }
    if (size) encoder_.feed(data, size, packed_);
    drain(out);
  }
  void endFile(std::vector<u8>& out) override {
    if (!planned_) encodeStart();
    encoder_.endFile(packed_);
    drain(out);
  }

 private:
  void encodeStart() {
    filters_.encode(start_.data(), start_.size(), packed_);
    planned_ = true;
    start_.clear();
    start_.shrink_to_fit();
  }
  void drain(std::vector<u8>& out) {
    out.insert(out.end(), packed_.begin(), packed_.end());
    packed_.clear();
  }

  LzEncoder encoder_;
  FilterLzEncoder filters_;
  std::vector<u8> start_;
  bool planned_ = false;
  std::vector<u8> packed_;
};

// The PPM block encoder decides per segment of a whole file, so the file is gathered first.
class PpmCoder : public EntryCoder {
 public:
  PpmCoder(int level, const PpmOptions& options) : lz_(level), ppm_(lz_, options) {}
  u8 method() const override { return lz_.methodByte(); }
  void beginFile(bool solid) override {
    ppm_.beginFile(solid);
    data_.clear();
  }
  void hintNextFile(const u8*, size_t) override {}
  void feed(const u8* data, size_t size, std::vector<u8>&) override {
    data_.insert(data_.end(), data, data + size);
  }
  void endFile(std::vector<u8>& out) override {
    ppm_.compress(data_.data(), data_.size(), out);
    data_.clear();
  }

 private:
  LzEncoder lz_;
  PpmBlockEncoder ppm_;
  std::vector<u8> data_;
};

}  // namespace

std::unique_ptr<EntryCoder> MakeEntryCoder(int level, const FilterOptions& filters,
                                           const PpmOptions* ppm) {
  if (level <= 0) return std::make_unique<StoredCoder>();
  if (ppm) return std::make_unique<PpmCoder>(level, *ppm);
  if (filters.kinds != 0) return std::make_unique<FilterLzCoder>(level, filters);
  return std::make_unique<LzCoder>(level);
}
