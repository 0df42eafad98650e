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

// Bundles of 16 bytes: for template types 10h-1Fh, each slot whose mask bit is set and whose
// opcode field is 5 has its 20-bit branch target made relative again. Slot i has its opcode
// nibble at byte 5 + 5i, bit 2 + i, and its target field at byte 2 + 5i, bit 2 + i.
void Ia64Program(A& a) {
  int loop = a.NewLabel(), slot = a.NewLabel(), noSlot = a.NewLabel(), next = a.NewLabel();
  constexpr u32 R7 = 7;  // no stack is used: the program ends by jumping out
  a.Op(VM_CMP, A::R(R4), A::R(R3));
  a.Jump(VM_JAE, A::kEnd);
  a.Op(VM_MOV, A::R(R2), A::R(R4));
  a.Op(VM_SUB, A::R(R2), A::Imm(21));
  a.Jump(VM_JBE, A::kEnd);             // n <= 21: no bundle qualifies
  a.Op(VM_SHR, A::R(R6), A::Imm(4));   // bundle number
  a.Bind(loop);
  a.Op(VM_MOVZX, A::R(R0), A::Mem(R1));
  a.Op(VM_AND, A::R(R0), A::Imm(0x1F));
  a.Op(VM_SUB, A::R(R0), A::Imm(16));
  a.Jump(VM_JB, next);
  // Slot mask for template t: nibble t/2 of 04047064h.
  a.Op(VM_AND, A::R(R0), A::Imm(14));
  a.Op(VM_SHL, A::R(R0), A::Imm(1));
  a.Op(VM_MOV, A::R(R5), A::Imm(0x04047064));
  a.Op(VM_SHR, A::R(R5), A::R(R0));
  a.Op(VM_MOV, A::R(R3), A::R(R1));    // byte base of the slot
  a.Op(VM_MOV, A::R(R4), A::Imm(2));   // bit shift of the slot
  a.Bind(slot);
  a.Op(VM_SHR, A::R(R5), A::Imm(1));
  a.Jump(VM_JAE, noSlot);
  a.Op(VM_MOV, A::R(R0), A::Mem(R3, 5));
  a.Op(VM_SHR, A::R(R0), A::R(R4));
  a.Op(VM_AND, A::R(R0), A::Imm(15));
  a.Op(VM_CMP, A::R(R0), A::Imm(5));
  a.Jump(VM_JNZ, noSlot);
  a.Op(VM_MOV, A::R(R0), A::Mem(R3, 2));
  a.Op(VM_SHR, A::R(R0), A::R(R4));
  a.Op(VM_SUB, A::R(R0), A::R(R6));
  a.Op(VM_AND, A::R(R0), A::Imm(0xFFFFF));
  a.Op(VM_SHL, A::R(R0), A::R(R4));
  a.Op(VM_MOV, A::R(R7), A::Imm(0xFFFFF));
  a.Op(VM_SHL, A::R(R7), A::R(R4));
  a.Op(VM_NOT, A::R(R7));
  a.Op(VM_AND, A::Mem(R3, 2), A::R(R7));
  a.Op(VM_OR, A::Mem(R3, 2), A::R(R0));
  a.Bind(noSlot);
  a.Op(VM_ADD, A::R(R3), A::Imm(5));
  a.Op(VM_INC, A::R(R4));
  a.Op(VM_CMP, A::R(R4), A::Imm(5));
  a.Jump(VM_JB, slot);
  a.Bind(next);
  a.Op(VM_ADD, A::R(R1), A::Imm(16));
  a.Op(VM_INC, A::R(R6));
  a.Op(VM_CMP, A::R(R1), A::R(R2));
  a.Jump(VM_JB, loop);
  a.Jump(VM_JMP, A::kEnd);
}

// Three colour planes, each predicted from its left, upper and upper-left neighbours (the
// closest of the three to left + upper - upper-left), then green added back to red and blue.
// R0 = row width in bytes, R1 = position of the first red byte. The stack serves as
// registers: [R7] scratch, [R7+4] start of the current plane, [R7+8] planes left, [R7+12] n.
void RgbProgram(A& a) {
  constexpr u32 R7 = 7;
  int outer = a.NewLabel(), inner = a.NewLabel(), notA = a.NewLabel(), useUl = a.NewLabel(),
      havePred = a.NewLabel(), last = a.NewLabel();
  a.Op(VM_MOV, A::R(R5), A::R(R3));
  a.Op(VM_SHR, A::R(R5), A::Imm(1));
  a.Op(VM_CMP, A::R(R4), A::R(R5));
  a.Jump(VM_JAE, A::kEnd);              // n >= 1E000h
  a.Op(VM_TEST, A::R(R1), A::R(R1));
  a.Jump(VM_JS, A::kEnd);               // negative red position
  a.Op(VM_MOV, A::Mem(R3, kGlobalBlockPosition), A::R(R4));
  a.Op(VM_PUSH, A::R(R4));
  a.Op(VM_PUSH, A::Imm(3));
  a.Op(VM_PUSH, A::R(R4));
  a.Op(VM_PUSH, A::R(R4));
  a.Op(VM_ADD, A::R(R4), A::R(R4));     // R4 = 2n, end of the result
  // R2 = source, R3 = destination n + i, R6 = prev (always a clean byte), R1/R5 scratch.
  a.Bind(outer);
  a.Op(VM_MOV, A::R(R3), A::Mem(R7, 4));
  a.Op(VM_SUB, A::R(R6), A::R(R6));
  a.Bind(inner);
  a.Op(VM_MOV, A::R(R5), A::R(R3));
  a.Op(VM_SUB, A::R(R5), A::R(R0));     // upper-left at R5, upper at R5 + 3
  a.Jump(VM_JB, havePred);
  a.Op(VM_CMP, A::R(R5), A::Mem(R7, 12));
  a.Jump(VM_JB, havePred);              // first row: pred = prev
  a.Op(VM_MOVZX, A::R(R1), A::Mem(R5, 3));
  a.Op(VM_MOVZX, A::R(R5), A::Mem(R5));
  a.Op(VM_SUB, A::R(R1), A::R(R5));     // up - ul
  a.Op(VM_MOV, A::Mem(R7), A::R(R6));
  a.Op(VM_SUB, A::Mem(R7), A::R(R5));   // prev - ul
  a.Op(VM_MOV, A::R(R5), A::R(R1));
  a.Op(VM_ADD, A::R(R5), A::Mem(R7));   // prev + up - 2 ul
  auto absolute = [&a](A::Operand x) {
    int done = a.NewLabel();
    a.Op(VM_TEST, x, x);
    a.Jump(VM_JNS, done);
    a.Op(VM_NEG, x);
    a.Bind(done);
  };
  absolute(A::R(R5));    // pc
  absolute(A::R(R1));    // pa
  absolute(A::Mem(R7));  // pb
  a.Op(VM_CMP, A::R(R1), A::Mem(R7));
  a.Jump(VM_JA, notA);
  a.Op(VM_CMP, A::R(R1), A::R(R5));
  a.Jump(VM_JBE, havePred);
  a.Bind(notA);
  a.Op(VM_MOV, A::R(R1), A::R(R3));
  a.Op(VM_SUB, A::R(R1), A::R(R0));
  a.Op(VM_CMP, A::Mem(R7), A::R(R5));
  a.Jump(VM_JA, useUl);
  a.Op(VM_MOVZX, A::R(R6), A::Mem(R1, 3));
  a.Jump(VM_JMP, havePred);
  a.Bind(useUl);
  a.Op(VM_MOVZX, A::R(R6), A::Mem(R1));
  a.Bind(havePred);
  a.OpB(VM_SUB, A::R(R6), A::Mem(R2));
  a.Op(VM_INC, A::R(R2));
  a.OpB(VM_MOV, A::Mem(R3), A::R(R6));
  a.Op(VM_ADD, A::R(R3), A::Imm(3));
  a.Op(VM_CMP, A::R(R3), A::R(R4));
  a.Jump(VM_JB, inner);
  a.Op(VM_INC, A::Mem(R7, 4));
  a.Op(VM_DEC, A::Mem(R7, 8));
  a.Jump(VM_JNZ, outer);
  // Green back into red and blue: R3 = n + R1 as sent, R5 = 2n - 2.
  a.Op(VM_MOV, A::R(R3), A::Abs(kGlobalArea + 4));
  a.Op(VM_ADD, A::R(R3), A::Mem(R7, 12));
  a.Op(VM_SUB, A::R(R4), A::Imm(2));
  a.Jump(VM_JB, A::kEnd);               // n = 0
  a.Bind(last);
  a.Op(VM_CMP, A::R(R3), A::R(R4));
  a.Jump(VM_JAE, A::kEnd);
  a.OpB(VM_MOV, A::R(R5), A::Mem(R3, 1));
  a.OpB(VM_ADD, A::Mem(R3), A::R(R5));
  a.OpB(VM_ADD, A::Mem(R3, 2), A::R(R5));
  a.Op(VM_ADD, A::R(R3), A::Imm(3));
  a.Jump(VM_JMP, last);
}

// Audio: each channel is predicted from the previous sample and three deltas weighted by K1..K3,
// which adapt every 32 samples towards the smallest of seven error sums. All channel state
// lives in a 16-byte aligned frame at R7: +0 prevByte, +4 prevDelta, +8 sample count j, and
// four groups that one pointer walks, group m at 16 + 16m: D, E for v - D, E for v + D, K.
// Group 0 is a dummy with D = 0: its two sums are both E0 and its K is never used, so the
// sums, the prediction and the adaptation need no special case for E0. Groups 1..3 hold
// D1..D3, E1..E6 and K1..K3. Past them: +84 channels, +88 n, +92 start of the current
// channel's result (pushed first). R0 accumulates the prediction.
void AudioProgram(A& a) {
  constexpr u32 R7 = 7;
  constexpr u32 kPrevDelta = 4, kJ = 8, kGroups = 16, kLastGroup = 64, kChannels = 84,
                kN = 88, kStart = 92;
  int outer = a.NewLabel(), zero = a.NewLabel(), sample = a.NewLabel(), group = a.NewLabel(),
      scan = a.NewLabel(), noAdapt = a.NewLabel();
  auto absolute = [&a](u32 r) {
    int done = a.NewLabel();
    a.Op(VM_TEST, A::R(r), A::R(r));
    a.Jump(VM_JNS, done);
    a.Op(VM_NEG, A::R(r));
    a.Bind(done);
  };
  a.Op(VM_MOV, A::Mem(R3, kGlobalBlockPosition), A::R(R4));
  a.Op(VM_SHR, A::R(R3), A::Imm(1));
  a.Op(VM_CMP, A::R(R4), A::R(R3));
  a.Jump(VM_JAE, A::kEnd);  // n >= 1E000h
  a.Op(VM_PUSH, A::R(R4));
  a.Op(VM_SUB, A::R(R7), A::Imm(kStart));
  a.Op(VM_MOV, A::Mem(R7, kN), A::R(R4));
  a.Op(VM_MOV, A::Mem(R7, kChannels), A::R(R0));
  a.Op(VM_ADD, A::R(R4), A::R(R4));  // R4 = 2n: end of the result
  // R2 = source, R3 = destination, R0/R1/R5/R6 scratch.
  a.Bind(outer);
  a.Op(VM_MOV, A::R(R6), A::R(R7));
  a.Op(VM_ADD, A::R(R6), A::Imm(kLastGroup + 16));
  a.Bind(zero);
  a.Op(VM_SUB, A::R(R6), A::Imm(4));
  a.Op(VM_MOV, A::Mem(R6), A::Imm(0));
  a.Op(VM_CMP, A::R(R6), A::R(R7));
  a.Jump(VM_JA, zero);
  a.Op(VM_MOV, A::R(R3), A::Mem(R7, kStart));
  a.Bind(sample);
  // D1 = prevDelta, D2 = prevDelta - old D1, D3 = old D2.
  a.Op(VM_MOV, A::R(R5), A::Mem(R7, kPrevDelta));
  a.Op(VM_MOV, A::R(R1), A::R(R5));
  a.Op(VM_XCHG, A::R(R1), A::Mem(R7, kGroups + 16));
  a.Op(VM_SUB, A::R(R5), A::R(R1));
  a.Op(VM_XCHG, A::R(R5), A::Mem(R7, kGroups + 32));
  a.Op(VM_MOV, A::Mem(R7, kGroups + 48), A::R(R5));
  // v = source byte as signed, times 8.
  a.Op(VM_MOVSX, A::R(R5), A::Mem(R2));
  a.Op(VM_INC, A::R(R2));
  a.Op(VM_SHL, A::R(R5), A::Imm(3));
  // One pass over the groups: the prediction sum 8 prevByte + sum K D, and the error sums.
  a.Op(VM_MOV, A::R(R0), A::Mem(R7));
  a.Op(VM_SHL, A::R(R0), A::Imm(3));
  a.Op(VM_MOV, A::R(R6), A::R(R7));
  a.Op(VM_ADD, A::R(R6), A::Imm(kLastGroup));
  a.Bind(group);
  a.Op(VM_MOV, A::R(R1), A::Mem(R6, 12));
  a.Op(VM_MUL, A::R(R1), A::Mem(R6));
  a.Op(VM_ADD, A::R(R0), A::R(R1));
  a.Op(VM_MOV, A::R(R1), A::R(R5));
  a.Op(VM_SUB, A::R(R1), A::Mem(R6));
  absolute(R1);
  a.Op(VM_ADD, A::Mem(R6, 4), A::R(R1));
  a.Op(VM_MOV, A::R(R1), A::R(R5));
  a.Op(VM_ADD, A::R(R1), A::Mem(R6));
  absolute(R1);
  a.Op(VM_ADD, A::Mem(R6, 8), A::R(R1));
  a.Op(VM_SUB, A::R(R6), A::Imm(16));
  a.Op(VM_CMP, A::R(R6), A::R(R7));
  a.Jump(VM_JA, group);
  // pred = sum >> 3, minus the source byte (v / 8 has the same low byte); low byte kept.
  a.Op(VM_SHR, A::R(R0), A::Imm(3));
  a.Op(VM_SAR, A::R(R5), A::Imm(3));
  a.Op(VM_SUB, A::R(R0), A::R(R5));
  a.OpB(VM_MOV, A::Mem(R3), A::R(R0));
  a.Op(VM_MOV, A::R(R6), A::R(R0));
  a.Op(VM_SUB, A::R(R6), A::Mem(R7));
  a.Op(VM_MOVSX, A::R(R6), A::R(R6));
  a.Op(VM_MOV, A::Mem(R7, kPrevDelta), A::R(R6));
  a.Op(VM_MOVZX, A::R(R0), A::R(R0));
  a.Op(VM_MOV, A::Mem(R7), A::R(R0));
  // Every 32nd sample (the first included): the smallest sum wins, the lowest index on ties.
  // The scan runs from E6 down to E0, so a later equal sum takes over; every sum is cleared
  // on the way. R5 ends one below (v - D) or one above (v + D) its group's start.
  a.Op(VM_TEST, A::Mem(R7, kJ), A::Imm(31));
  a.Jump(VM_JNZ, noAdapt);
  a.Op(VM_MOV, A::R(R1), A::Imm(0xFFFFFFFFu));
  a.Op(VM_MOV, A::R(R6), A::R(R7));
  a.Op(VM_ADD, A::R(R6), A::Imm(kLastGroup));
  a.Bind(scan);
  for (u32 off : {8u, 4u}) {
    int later = a.NewLabel();
    a.Op(VM_SUB, A::R(R0), A::R(R0));
    a.Op(VM_XCHG, A::R(R0), A::Mem(R6, off));
    a.Op(VM_CMP, A::R(R0), A::R(R1));
    a.Jump(VM_JA, later);
    a.Op(VM_MOV, A::R(R1), A::R(R0));
    a.Op(VM_MOV, A::R(R5), A::R(R6));
    a.Op(off == 8 ? VM_INC : VM_DEC, A::R(R5));
    a.Bind(later);
  }
  a.Op(VM_SUB, A::R(R6), A::Imm(16));
  a.Op(VM_CMP, A::R(R6), A::R(R7));
  a.Jump(VM_JA, scan);
  // K of the winner's group moves by R5 - start (v + D raises it, v - D lowers it), kept
  // within -17..16.
  a.Op(VM_MOV, A::R(R6), A::R(R5));
  a.Op(VM_INC, A::R(R6));
  a.Op(VM_AND, A::R(R6), A::Imm(0xFFFFFFF0u));
  a.Op(VM_SUB, A::R(R5), A::R(R6));
  a.Op(VM_ADD, A::R(R5), A::Mem(R6, 12));
  a.Op(VM_MOV, A::R(R1), A::R(R5));
  a.Op(VM_ADD, A::R(R1), A::Imm(17));
  a.Op(VM_CMP, A::R(R1), A::Imm(33));
  a.Jump(VM_JA, noAdapt);
  a.Op(VM_MOV, A::Mem(R6, 12), A::R(R5));
  a.Bind(noAdapt);
  a.Op(VM_INC, A::Mem(R7, kJ));
  a.Op(VM_ADD, A::R(R3), A::Mem(R7, kChannels));
  a.Op(VM_CMP, A::R(R3), A::R(R4));
  a.Jump(VM_JB, sample);
  a.Op(VM_INC, A::Mem(R7, kStart));
  a.Op(VM_CMP, A::R(R2), A::Mem(R7, kN));  // every source byte used: all channels done
  a.Jump(VM_JB, outer);
  a.Jump(VM_JMP, A::kEnd);
}

bool BuildProgram(u32 kind, A& a) {
  switch (kind) {
    case kFilterX86Call: X86Program(a, false); return true;
    case kFilterX86CallJump: X86Program(a, true); return true;
    case kFilterIa64Branch: Ia64Program(a); return true;
    case kFilterDelta: DeltaProgram(a); return true;
    case kFilterRgbImage: RgbProgram(a); return true;
    case kFilterAudio: AudioProgram(a); return true;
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
