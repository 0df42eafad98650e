// The standard filters as VM programs. Registers on entry: R3 = 3C000h (global area),
// R4 = block length, R5 = use count, R6 = output position of the block, R7 = stack top, and
// R0..R2 as sent by the record (0 when not sent). Every program here must fit its row's code
// length minus the check byte and at least 32 free bits for the CRC, so they are written
// for size: exits jump to a target before command 0 instead of to a RET where that is
// shorter, and loops are bottom-tested.
#include "pack/standard_filter_programs.h"

#include "pack/vm_assembler.h"
#include "unpack/filter_vm.h"
#include "unpack/standard_filters.h"

namespace {

using A = VmAssembler;
constexpr u32 R0 = 0, R1 = 1, R2 = 2, R3 = 3, R4 = 4, R5 = 5, R6 = 6;

// E8h (and for jumps E9h) followed by a 32-bit absolute address, converted back to relative.
void X86Program(A& a, bool jumpsToo) {
  int loop = a.NewLabel(), neg = a.NewLabel(), skip = a.NewLabel();
  a.Op(VM_MOV, A::R(R2), A::R(R4));
  a.Op(VM_SUB, A::R(R2), A::Imm(4));  // R2 = last scan position + 1
  a.Jump(VM_JB, A::kEnd);             // n < 4
  a.Op(VM_CMP, A::R(R4), A::R(R3));
  a.Jump(VM_JAE, A::kEnd);            // n >= 3C000h
  a.Bind(loop);
  a.Op(VM_CMP, A::R(R1), A::R(R2));
  a.Jump(VM_JAE, A::kEnd);
  a.Op(VM_MOVZX, A::R(R0), A::Mem(R1));
  a.Op(VM_INC, A::R(R1));
  if (jumpsToo) a.OpB(VM_AND, A::R(R0), A::Imm(0xFE));
  a.OpB(VM_CMP, A::R(R0), A::Imm(0xE8));
  a.Jump(VM_JNZ, loop);
  a.Op(VM_MOV, A::R(R3), A::R(R1));
  a.Op(VM_ADD, A::R(R3), A::R(R6));        // R3 = o, output position of the address
  a.Op(VM_CMP, A::Mem(R1), A::Imm(0));     // sign of the address
  a.Jump(VM_JS, neg);
  a.OpB(VM_CMP, A::Mem(R1, 3), A::Imm(0));  // below 1000000h?
  a.Jump(VM_JNZ, skip);
  a.Op(VM_SUB, A::Mem(R1), A::R(R3));
  a.Jump(VM_JMP, skip);
  a.Bind(neg);
  a.Op(VM_ADD, A::R(R3), A::Mem(R1));  // a + o
  a.Jump(VM_JS, skip);
  a.OpB(VM_INC, A::Mem(R1, 3));        // a + 1000000h, the carry out of byte 3 drops
  a.Bind(skip);
  a.Op(VM_ADD, A::R(R1), A::Imm(4));
  a.Jump(VM_JMP, loop);
}

// Channel k of the result (bytes n+k, n+k+c, ...) is the negated running sum of the next
// run of source bytes. Takes R2 = n, R3 = 3C020h, R5 = 2n from the record; R0 = channels.
void DeltaProgram(A& a) {
  int outer = a.NewLabel(), inner = a.NewLabel();
  a.Op(VM_MOV, A::Mem(R3), A::R(R4));  // result position n
  a.Bind(outer);
  a.Op(VM_MOV, A::R(R3), A::R(R2));    // d = n + k
  a.Op(VM_SUB, A::R(R6), A::R(R6));    // prev = 0
  a.Bind(inner);
  a.Op(VM_SUB, A::R(R6), A::Mem(R1));  // only the low byte matters
  a.Op(VM_INC, A::R(R1));
  a.OpB(VM_MOV, A::Mem(R3), A::R(R6));
  a.Op(VM_ADD, A::R(R3), A::R(R0));
  a.Op(VM_CMP, A::R(R3), A::R(R5));
  a.Jump(VM_JB, inner);
  a.Op(VM_INC, A::R(R2));
  a.Op(VM_CMP, A::R(R1), A::R(R4));    // every source byte used: all channels done
  a.Jump(VM_JB, outer);
  a.Op(VM_RET);
}

// 02h escapes: 02h 02h is 02h, 02h x is x - 32. Decoded in place (the output never
// overtakes the input), so the preset result position 0 stands.
void UpperCaseProgram(A& a) {
  int loop = a.NewLabel(), store = a.NewLabel(), done = a.NewLabel();
  a.Bind(loop);
  a.Op(VM_CMP, A::R(R1), A::R(R4));
  a.Jump(VM_JAE, done);
  a.OpB(VM_MOV, A::R(R0), A::Mem(R1));  // R0 starts at 0 and only its low byte is written
  a.Op(VM_INC, A::R(R1));
  a.Op(VM_CMP, A::R(R0), A::Imm(2));
  a.Jump(VM_JNZ, store);
  a.OpB(VM_MOV, A::R(R0), A::Mem(R1));
  a.Op(VM_INC, A::R(R1));
  a.Op(VM_CMP, A::R(R0), A::Imm(2));
  a.Jump(VM_JZ, store);
  a.OpB(VM_SUB, A::R(R0), A::Imm(32));
  a.Bind(store);
  a.OpB(VM_MOV, A::Mem(R2), A::R(R0));
  a.Op(VM_INC, A::R(R2));
  a.Jump(VM_JMP, loop);
  a.Bind(done);
  a.Op(VM_MOV, A::Mem(R3, kGlobalBlockLength), A::R(R2));
  a.Op(VM_RET);
}

bool BuildProgram(u32 kind, A& a) {
  switch (kind) {
    case kFilterX86Call: X86Program(a, false); return true;
    case kFilterX86CallJump: X86Program(a, true); return true;
    case kFilterDelta: DeltaProgram(a); return true;
    case kFilterUpperCase: UpperCaseProgram(a); return true;
    default: return false;
  }
}

}  // namespace

std::vector<u8> StandardFilterProgram(u32 kind) {
  A a;
  if (!BuildProgram(kind, a)) return {};
  return a.Assemble();
}

std::vector<u8> StandardFilterCode(u32 kind) {
  A a;
  if (!BuildProgram(kind, a)) return {};
  const StandardFilterSignature* row = nullptr;
  for (const auto& s : kStandardFilterSignatures)
    if (s.kind == kind) row = &s;
  size_t bits = 0;
  std::vector<u8> body = a.Bits(&bits);
  size_t used = 8 + bits;
  if (used + 32 > row->codeLength * 8) return {};
  std::vector<u8> code(row->codeLength, 0);
  for (size_t i = 0; i < body.size(); i++) code[1 + i] = body[i];
  if (!ForgeFilterSignature(code, used, row->crc)) return {};
  return code;
}

FilterRegisters StandardFilterRegisters(u32 kind, u32 blockLength, u32 channels, u32 extra) {
  FilterRegisters r;
  auto set = [&r](u32 i, u32 v) {
    r.mask |= 1u << i;
    r.value[i] = v;
  };
  switch (kind) {
    case kFilterDelta:
      set(R0, channels);
      set(R2, blockLength);
      set(R3, kGlobalArea + kGlobalBlockPosition);
      set(R5, 2 * blockLength);
      break;
    case kFilterAudio:
      set(R0, channels);
      break;
    case kFilterRgbImage:
      set(R0, channels);
      set(R1, extra);
      break;
    default: break;
  }
  return r;
}
