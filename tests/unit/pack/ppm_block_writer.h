// Test-side writer of PPM blocks inside a method-29 stream, on top of the LZ stream writer:
// block headers byte by byte, bytes coded with the packer's PPM encoder, and the escape codes,
// with the expected output kept in the LZ writer's `out`.
#pragma once
#include <gtest/gtest.h>

#include "pack/ppm_encoder.h"
#include "unit/unpack/lz_stream_writer.h"

namespace ppmtest {

class PpmBlockWriter {
 public:
  explicit PpmBlockWriter(lztest::StreamWriter& w) : w_(&w) {}
  // Writes the next file's stream into `w`; the model and escape state carry over.
  void Attach(lztest::StreamWriter& w, bool solid) {
    w_ = &w;
    if (!solid) escape_ = 2;
  }

  // A block header; orderCode 0..31, memoryByte -1 without the reset bit, escape -1 to keep
  // the current escape byte.
  void Start(u32 orderCode, int memoryByte, int escape = -1) {
    w_->bits.AlignToByte();
    u32 flags = 0x80 | orderCode;
    if (escape >= 0) flags |= 0x40;
    if (memoryByte >= 0) flags |= 0x20;
    w_->bits.Put(flags, 8);
    if (memoryByte >= 0) w_->bits.Put(u32(memoryByte), 8);
    if (escape >= 0) {
      w_->bits.Put(u32(escape), 8);
      escape_ = u32(escape);
    }
    if (memoryByte >= 0) {
      int order = int(orderCode) + 1;
      if (order > 16) order = 16 + 3 * (order - 16);
      model.StartModel(u32(memoryByte + 1) << 20, order);
    }
    coder_.Init();
  }
  // One coded byte, as it is (no escaping).
  void Raw(u32 b) { EncodePpmByte(model, coder_, b); }
  void Literal(u8 b) {
    Raw(b);
    if (b == escape_) Raw(1);
    w_->out.push_back(b);
  }
  void Literals(const std::vector<u8>& data) {
    for (u8 b : data) Literal(b);
  }
  void Match(u32 length, u32 distance) {  // code 4: length 32..287, distance 2..
    Raw(escape_);
    Raw(4);
    u32 d = distance - 2;
    Raw((d >> 16) & 0xFF);
    Raw((d >> 8) & 0xFF);
    Raw(d & 0xFF);
    Raw(length - 32);
    w_->Copy(length, distance);
  }
  void Run(u32 length) {  // code 5: length 4..259 of the previous byte
    Raw(escape_);
    Raw(5);
    Raw(length - 4);
    w_->Copy(length, 1);
  }
  // Escape code 2: end of the file's data.
  void EndOfFile() {
    Raw(escape_);
    Raw(2);
    Close();
  }
  // Escape code 0: the next block header follows (call Start or write LZ tables next).
  void EndBlock() {
    Raw(escape_);
    Raw(0);
    Close();
  }
  // Ends the coded bytes of a block.
  void Close() {
    coder_.Flush();
    for (u8 b : coded_) w_->bits.Put(b, 8);
    coded_.clear();
  }
  u32 escape() const { return escape_; }

  PpmModel model;

 private:
  lztest::StreamWriter* w_;
  DynArray<u8> coded_;
  RangeEncoder coder_{coded_};
  u32 escape_ = 2;
};

}  // namespace ppmtest
