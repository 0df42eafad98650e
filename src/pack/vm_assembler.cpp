// Encoding of filter byte code, and the GF(2) solver that gives a program a chosen CRC-32.
#include "pack/vm_assembler.h"

#include "crypt/crc32.h"

namespace {

class BitWriter {
 public:
  void Put(u32 value, u32 bits) {
    for (u32 i = bits; i-- > 0;) {
      if (count_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= u8(0x80 >> (count_ % 8));
      count_++;
    }
  }
  // The variable-length number: 4-bit, 8-bit, negative 8-bit, 16-bit or 32-bit form.
  void Number(u32 v) {
    if (v < 16) Put(v, 6);
    else if (v < 256) Put(0x100 | v, 10);
    else if (v >= 0xFFFFFF00u) Put((0x10u << 8) | (v & 0xFF), 14);
    else if (v <= 0xFFFF) Put(0x20000 | v, 18);
    else {
      Put(3, 2);
      Put(v, 32);
    }
  }
  std::vector<u8> bytes_;
  size_t count_ = 0;
};

bool AllowsByteMode(u32 op) {
  switch (op) {
    case VM_MOV: case VM_CMP: case VM_ADD: case VM_SUB: case VM_INC: case VM_DEC:
    case VM_XOR: case VM_AND: case VM_OR: case VM_TEST: case VM_NOT: case VM_SHL:
    case VM_SHR: case VM_SAR: case VM_NEG: case VM_XCHG: case VM_MUL: case VM_DIV:
    case VM_ADC: case VM_SBB:
      return true;
    default:
      return false;
  }
}

void PutOperand(BitWriter& w, const VmAssembler::Operand& op, bool byteMode) {
  switch (op.kind) {
    case OperandKind::Register: w.Put(8 | (op.value & 7), 4); break;
    case OperandKind::Immediate:
      if (byteMode) {
        w.Put(op.value & 0xFF, 10);
      } else {
        w.Put(0, 2);
        w.Number(op.value);
      }
      break;
    case OperandKind::Memory:
      if (op.hasRegister && op.base == 0) {
        w.Put(0x10 | (op.value & 7), 6);
      } else if (op.hasRegister) {
        w.Put(0x30 | (op.value & 7), 7);  // 01 1 0 rrr
        w.Number(op.base);
      } else {
        w.Put(7, 4);  // 01 1 1
        w.Number(op.base);
      }
      break;
    case OperandKind::None: break;
  }
}

// The number d that makes command `index` jump to `target` (see the byte-code reader).
u32 JumpNumber(u32 index, i64 target) {
  if (target < 0) {
    // Any target past the list ends the program: step back before command 0.
    if (index < 8) return 8;
    if (index < 128) return 136;
    if (index < 256) return 0xFFFFFF00u;
    return 0x7FFFFFFFu;
  }
  i64 delta = target - i64(index);
  if (delta >= 0 && delta < 8) return u32(delta);
  if (delta >= -8 && delta < 0) return u32(delta + 16);
  if (delta >= 8 && delta < 128) return u32(delta + 8);
  if (delta >= -128 && delta < -8) return u32(delta + 264);
  if (delta >= -256 && delta < 0) return u32(i32(delta));
  return u32(target + 256);
}

}  // namespace

int VmAssembler::NewLabel() {
  labels_.push_back(-1);
  return int(labels_.size() - 1);
}

void VmAssembler::Bind(int label) { labels_[size_t(label)] = int(commands_.size()); }

void VmAssembler::Op(u32 opcode, Operand a, Operand b) {
  commands_.push_back({opcode, false, a, b, -2});
}
void VmAssembler::OpB(u32 opcode, Operand a, Operand b) {
  commands_.push_back({opcode, true, a, b, -2});
}
void VmAssembler::Jump(u32 opcode, int label) {
  commands_.push_back({opcode, false, Imm(0), {}, label});
}

std::vector<u8> VmAssembler::Bits(size_t* bitCount) const {
  BitWriter w;
  if (!static_.empty()) {
    w.Put(1, 1);
    w.Number(u32(static_.size() - 1));
    for (u8 b : static_) w.Put(b, 8);
  } else {
    w.Put(0, 1);
  }
  for (size_t i = 0; i < commands_.size(); i++) {
    const Command& c = commands_[i];
    if (c.opcode < 8) w.Put(c.opcode, 4);
    else w.Put(c.opcode + 24, 6);
    bool byteMode = c.byteMode && AllowsByteMode(c.opcode);
    if (AllowsByteMode(c.opcode)) w.Put(byteMode ? 1 : 0, 1);
    if (c.label != -2) {
      i64 target = c.label == kEnd ? -1 : labels_[size_t(c.label)];
      w.Put(0, 2);
      w.Number(JumpNumber(u32(i), target));
      continue;
    }
    PutOperand(w, c.a, byteMode);
    PutOperand(w, c.b, byteMode);
  }
  *bitCount = w.count_;
  return w.bytes_;
}

std::vector<u8> VmAssembler::Assemble() const {
  size_t bits = 0;
  std::vector<u8> body = Bits(&bits);
  std::vector<u8> code;
  code.reserve(body.size() + 1);
  code.push_back(0);
  for (u8 b : body) code.push_back(b);
  for (size_t i = 1; i < code.size(); i++) code[0] ^= code[i];
  return code;
}

namespace {

u32 CrcOf(const std::vector<u8>& code) {
  return ~Crc32Update(kCrc32Start, code.data(), code.size());
}

void FixCheckByte(std::vector<u8>& code) {
  code[0] = 0;
  for (size_t i = 1; i < code.size(); i++) code[0] ^= code[i];
}

}  // namespace

bool ForgeFilterSignature(std::vector<u8>& code, size_t freeFromBit, u32 crc) {
  // CRC-32 is affine in the message bits, and so is the check byte, which is recomputed
  // after every flip. So the CRC is affine in the free bits: crc(x) = crc(0) + sum x_j e_j
  // over GF(2). Solve for x by elimination on 32-bit rows.
  const size_t totalBits = code.size() * 8;
  if (freeFromBit < 8) freeFromBit = 8;
  for (size_t b = freeFromBit; b < totalBits; b++) code[b / 8] &= u8(~(0x80 >> (b % 8)));
  FixCheckByte(code);
  const u32 base = CrcOf(code);

  // Each basis column records which free bits it flips, as a bit set.
  const size_t words = (totalBits + 63) / 64;
  struct Column {
    u32 effect;
    std::vector<u64> flips;
  };
  auto mix = [](Column& into, const Column& from) {
    into.effect ^= from.effect;
    for (size_t i = 0; i < into.flips.size(); i++) into.flips[i] ^= from.flips[i];
  };
  auto leadOf = [](u32 v) { return 0x80000000u >> __builtin_clz(v); };
  std::vector<Column> basis;  // fully reduced: each leading bit appears in one column only
  for (size_t b = freeFromBit; b < totalBits; b++) {
    code[b / 8] ^= u8(0x80 >> (b % 8));
    FixCheckByte(code);
    Column col{CrcOf(code) ^ base, std::vector<u64>(words, 0)};
    col.flips[b / 64] |= u64(1) << (b % 64);
    code[b / 8] ^= u8(0x80 >> (b % 8));
    for (const Column& e : basis)
      if (col.effect & leadOf(e.effect)) mix(col, e);
    if (col.effect == 0) continue;
    u32 lead = leadOf(col.effect);
    for (Column& e : basis)
      if (e.effect & lead) mix(e, col);
    basis.push_back(std::move(col));
  }
  Column solution{crc ^ base, std::vector<u64>(words, 0)};
  for (const Column& e : basis)
    if (solution.effect & leadOf(e.effect)) mix(solution, e);
  u32 want = solution.effect;
  std::vector<int> flips(totalBits, 0);
  for (size_t b = 0; b < totalBits; b++) flips[b] = int((solution.flips[b / 64] >> (b % 64)) & 1);
  FixCheckByte(code);
  if (want != 0) return false;
  for (size_t b = 0; b < totalBits; b++)
    if (flips[b]) code[b / 8] ^= u8(0x80 >> (b % 8));
  FixCheckByte(code);
  return CrcOf(code) == crc;
}
