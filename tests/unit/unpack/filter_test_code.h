// Byte code and filter records written bit by bit in the tests themselves, independent of
// the packer's assembler: each call names the field it writes.
#pragma once
#include <vector>

#include "base/types.h"
#include "unpack/filter_program.h"

class TestBits {
 public:
  TestBits& Put(u32 value, u32 bits) {
    for (u32 i = bits; i-- > 0;) {
      if (count_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= u8(0x80 >> (count_ % 8));
      count_++;
    }
    return *this;
  }
  // Filter number: 00+4 bits, 01+8 bits, 01 0000+8 bits (negative), 10+16, 11+32.
  TestBits& Number(u32 v) {
    if (v < 16) return Put(v, 6);
    if (v < 256) return Put(0x100 | v, 10);
    if (v >= 0xFFFFFF00u) return Put(0x1000 | (v & 0xFF), 14);
    if (v <= 0xFFFF) return Put(0x20000 | v, 18);
    return Put(3, 2).Put(v, 32);
  }
  TestBits& Byte(u8 b) { return Put(b, 8); }
  const std::vector<u8>& bytes() const { return bytes_; }

 private:
  std::vector<u8> bytes_;
  size_t count_ = 0;
};

// Byte code: a check byte, the static-data bit, then commands.
class TestCode {
 public:
  TestCode() { bits_.Put(0, 1); }  // no static data
  // Opcode (4 bits below 8, else 6 bits); `mode` is the byte-mode bit, written when >= 0.
  TestCode& Op(u32 opcode, int mode = -1) {
    if (opcode < 8) bits_.Put(opcode, 4);
    else bits_.Put(opcode + 24, 6);
    if (mode >= 0) bits_.Put(u32(mode), 1);
    return *this;
  }
  TestCode& Reg(u32 r) { bits_.Put(8 | r, 4); return *this; }
  TestCode& Imm(u32 v) { bits_.Put(0, 2).Number(v); return *this; }
  TestCode& Imm8(u32 v) { bits_.Put(0, 2).Put(v & 0xFF, 8); return *this; }
  TestCode& Mem(u32 r) { bits_.Put(0x10 | r, 6); return *this; }
  TestCode& MemBase(u32 r, u32 base) { bits_.Put(0x30 | r, 7).Number(base); return *this; }
  TestCode& Abs(u32 base) { bits_.Put(7, 4).Number(base); return *this; }
  std::vector<u8> Build() const {
    std::vector<u8> code;
    code.push_back(0);
    for (u8 b : bits_.bytes()) code.push_back(b);
    for (size_t i = 1; i < code.size(); i++) code[0] ^= code[i];
    return code;
  }

 private:
  TestBits bits_;
};

// A filter record body as DefineFilter reads it, and its flag byte.
struct TestRecord {
  u8 flags = 0;
  std::vector<u8> body;
};

struct TestRecordFields {
  int number = -1;          // -1: no 80h; 0: clear all; n: filter n - 1
  u32 start = 0;
  int length = -1;          // -1: no 20h
  u32 registerMask = 0;
  u32 registers[7] = {};
  std::vector<u8> code;     // with its size when not empty
  int codeSize = -1;        // overrides the written code size
  std::vector<u8> data;     // 08h when not empty
  int dataSize = -1;        // overrides the written data size (forces 08h)
};

inline TestRecord MakeRecord(const TestRecordFields& f) {
  TestRecord r;
  TestBits w;
  if (f.number >= 0) {
    r.flags |= 0x80;
    w.Number(u32(f.number));
  }
  w.Number(f.start);
  if (f.length >= 0) {
    r.flags |= 0x20;
    w.Number(u32(f.length));
  }
  if (f.registerMask) {
    r.flags |= 0x10;
    w.Put(f.registerMask, 7);
    for (u32 i = 0; i < 7; i++)
      if (f.registerMask & (1u << i)) w.Number(f.registers[i]);
  }
  if (!f.code.empty() || f.codeSize >= 0) {
    w.Number(f.codeSize >= 0 ? u32(f.codeSize) : u32(f.code.size()));
    for (u8 b : f.code) w.Byte(b);
  }
  if (!f.data.empty() || f.dataSize >= 0) {
    r.flags |= 0x08;
    w.Number(f.dataSize >= 0 ? u32(f.dataSize) : u32(f.data.size()));
    for (u8 b : f.data) w.Byte(b);
  }
  r.body = w.bytes();
  return r;
}
