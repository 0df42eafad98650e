// VmAssembler: writes filter byte code from C++ calls, for the packer's filter programs and
// for tests. Commands are collected first and encoded at the end, because a jump's encoding
// depends on the distance (in commands) to its label. Each immediate and displacement gets
// the shortest number form that reads back as the same value.
#pragma once
#include <vector>

#include "base/types.h"
#include "unpack/filter_program.h"

struct AsmOperand {
  OperandKind kind = OperandKind::None;
  u32 value = 0;  // register number or immediate value
  u32 base = 0;
  bool hasRegister = false;
};

class VmAssembler {
 public:
  using Operand = AsmOperand;
  static Operand R(u32 n) { return {OperandKind::Register, n, 0, true}; }
  static Operand Imm(u32 v) { return {OperandKind::Immediate, v, 0, false}; }
  static Operand Mem(u32 reg, u32 base = 0) { return {OperandKind::Memory, reg, base, true}; }
  static Operand Abs(u32 address) { return {OperandKind::Memory, 0, address, false}; }

  // A jump to kEnd leaves the program (its target lies outside the command list).
  static constexpr int kEnd = -1;
  int NewLabel();
  void Bind(int label);

  void Op(u32 opcode, Operand a = {}, Operand b = {});
  void OpB(u32 opcode, Operand a = {}, Operand b = {});  // byte mode
  void Jump(u32 opcode, int label);
  void Static(const std::vector<u8>& data) { static_ = data; }

  u32 CommandCount() const { return u32(commands_.size()); }
  // The program's bits after the check byte, packed MSB first, and their number.
  std::vector<u8> Bits(size_t* bitCount) const;
  // Check byte plus program, padded with zero bits to whole bytes.
  std::vector<u8> Assemble() const;

 private:
  struct Command {
    u32 opcode;
    bool byteMode;
    Operand a, b;
    int label;  // jump commands only; -2 when none
  };
  std::vector<Command> commands_;
  std::vector<int> labels_;
  std::vector<u8> static_;
};

// Fills `code` (already `length` bytes, program bits first, then `freeFrom` onwards free)
// so that its check byte is right and its CRC-32 is `crc`. False when the free bits cannot
// reach that value.
[[nodiscard]] bool ForgeFilterSignature(std::vector<u8>& code, size_t freeFromBit, u32 crc);
