// Compilation of filter byte code and the interpreter loop.
#include "unpack/filter_vm.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "base/byte_order.h"
#include "base/error_state.h"
#include "unpack/standard_filters.h"

// Register cells are addressed as bytes for byte-mode operands: their low byte must come
// first in memory, as it does in the VM's own little-endian memory.
static_assert(std::endian::native == std::endian::little, "little-endian hosts only");

namespace {

// Operand count (bits 0-1), byte mode allowed (4), immediate is a jump target (8).
constexpr u8 kOps1 = 1, kOps2 = 2, kByte = 4, kJump = 8;
constexpr u8 kOpcodeTraits[kVmOpcodesInByteCode] = {
    kOps2 | kByte, kOps2 | kByte, kOps2 | kByte, kOps2 | kByte, kOps1 | kJump,   // MOV..JZ
    kOps1 | kJump, kOps1 | kByte, kOps1 | kByte, kOps1 | kJump, kOps2 | kByte,   // JNZ..XOR
    kOps2 | kByte, kOps2 | kByte, kOps2 | kByte, kOps1 | kJump, kOps1 | kJump,   // AND..JNS
    kOps1 | kJump, kOps1 | kJump, kOps1 | kJump, kOps1 | kJump, kOps1,           // JB..PUSH
    kOps1,         kOps1 | kJump, 0,             kOps1 | kByte, kOps2 | kByte,   // POP..SHL
    kOps2 | kByte, kOps2 | kByte, kOps1 | kByte, 0,             0,               // SHR..POPA
    0,             0,             kOps2,         kOps2,         kOps2 | kByte,   // PUSHF..XCHG
    kOps2 | kByte, kOps2 | kByte, kOps2 | kByte, kOps2 | kByte, 0,               // MUL..NOP
};

void DecodeOperand(BitReader& in, bool byteMode, VmOperand& op) {
  u32 v = in.Peek16();
  if (v & 0x8000) {
    op.kind = OperandKind::Register;
    op.data = (v >> 12) & 7;
    in.Skip(4);
  } else if ((v & 0xC000) == 0) {
    op.kind = OperandKind::Immediate;
    if (byteMode) {
      op.data = (v >> 6) & 0xFF;
      in.Skip(10);
    } else {
      in.Skip(2);
      op.data = ReadFilterNumber(in);
    }
  } else {
    op.kind = OperandKind::Memory;
    if ((v & 0x2000) == 0) {
      op.data = (v >> 10) & 7;
      op.base = 0;
      in.Skip(6);
    } else {
      if ((v & 0x1000) == 0) {
        op.data = (v >> 9) & 7;
        in.Skip(7);
      } else {
        op.data = 8;  // no register
        in.Skip(4);
      }
      op.base = ReadFilterNumber(in);
    }
  }
}

// Relative jump encodings of the byte code: small numbers reach nearby commands.
u32 JumpTarget(i32 d, u32 index) {
  if (d >= 256) return u32(d - 256);
  if (d >= 136) d -= 264;
  else if (d >= 16) d -= 8;
  else if (d >= 8) d -= 16;
  return index + u32(d);
}

inline u32 Get32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Set32(u8* p, u32 v) { std::memcpy(p, &v, 4); }
inline u32 FlagsOf(u32 r) { return r == 0 ? VM_FZ : (r & VM_FS); }

}  // namespace

FilterVM::~FilterVM() { std::free(Memory); }

void FilterVM::EnsureMemory() {
  if (Memory != nullptr) return;
  Memory = static_cast<u8*>(std::malloc(kMemorySize + kGuardSize));
  if (Memory == nullptr) reportMemoryError();
  // The format leaves the contents undefined; defined bytes keep runs reproducible.
  std::memset(Memory, 0, kMemorySize + kGuardSize);
}

void FilterVM::LoadMemory(u32 address, const u8* bytes, u32 size) {
  if (address >= kMemorySize || Memory == nullptr || size == 0 || bytes == Memory + address)
    return;
  if (size > kMemorySize - address) size = kMemorySize - address;
  std::memmove(Memory + address, bytes, size);
}

void LoadFilterBytes(BitReader& reader, const u8* data, size_t size) {
  size_t n = size < size_t(BitReader::kDataSize) ? size : size_t(BitReader::kDataSize);
  if (n) std::memcpy(reader.Buffer, data, n);
  std::memset(reader.Buffer + n, 0, size_t(BitReader::kDataSize + reader.GuardSize) - n);
  reader.Reset();
}

void FilterVM::CompileFilterProgram(const u8* code, u32 size, FilterProgram& program) {
  if (size > u32(BitReader::kDataSize)) size = BitReader::kDataSize;
  BitReader& in = CodeReader;
  LoadFilterBytes(in, code, size);
  DynArray<VmCommand>& cmds = program.Commands;
  cmds.clear();
  program.CommandCount = 0;
  program.StaticData.clear();

  u8 check = 0;
  for (u32 i = 1; i < size; i++) check ^= code[i];
  in.Skip(8);

  if (size > 0 && check == code[0]) {
    u32 parseEnd = size;
    u32 kind = RecogniseStandardFilters ? IdentifyStandardFilter(code, size) : 0;
    if (kind != 0) {
      VmCommand c;
      c.opcode = VM_STDFILTER;
      c.op1.data = kind;
      cmds.push_back(c);
      parseEnd = 0;  // nothing else of this code is used
    }
    if (in.BytePos < i32(parseEnd) && (in.Peek16() & 0x8000)) {
      in.Skip(1);
      u32 n = ReadFilterNumber(in) + 1;
      for (u32 i = 0; i < n && in.BytePos < i32(parseEnd); i++)
        program.StaticData.push_back(u8(in.ReadBits(8)));
    } else if (in.BytePos < i32(parseEnd)) {
      in.Skip(1);
    }
    while (in.BytePos < i32(parseEnd)) {
      VmCommand c;
      u32 v = in.Peek16();
      if ((v & 0x8000) == 0) {
        c.opcode = v >> 12;
        in.Skip(4);
      } else {
        c.opcode = (v >> 10) - 24;
        in.Skip(6);
      }
      u8 traits = kOpcodeTraits[c.opcode];
      if (traits & kByte) {
        c.byteMode = (in.Peek16() >> 15) != 0;
        in.Skip(1);
      }
      u32 operands = traits & 3;
      if (operands >= 1) DecodeOperand(in, c.byteMode, c.op1);
      if (operands == 2) DecodeOperand(in, c.byteMode, c.op2);
      if (operands == 1 && (traits & kJump) && c.op1.kind == OperandKind::Immediate)
        c.op1.data = JumpTarget(i32(c.op1.data), u32(cmds.size()));
      cmds.push_back(c);
    }
  }
  cmds.push_back(VmCommand{});  // RET with no operands
  program.CommandCount = i32(cmds.size());

  // The list is final now: operand cells can point into it.
  for (VmCommand& c : cmds) {
    for (VmOperand* op : {&c.op1, &c.op2}) {
      switch (op->kind) {
        case OperandKind::Register: op->cell = &R[op->data]; break;
        case OperandKind::Memory: op->cell = op->data < 8 ? &R[op->data] : &zero_; break;
        default: op->cell = &op->data; break;
      }
    }
  }
}

bool FilterVM::Interpret(VmCommand* commands, i32 count) {
  // Compiled lists always end with RET, so running off the end needs no test per command.
  if (count <= 0 || commands[count - 1].opcode != VM_RET) return true;
  u8* const mem = Memory;
  i32 steps = kVmStepLimit;
  const u32 end = u32(count);
  u32 ip = 0;
  u32& sp = R[7];

// A taken jump: leaving the list ends the program, and only here is the budget checked.
#define VM_JUMP(target)                  \
  do {                                   \
    ip = (target);                       \
    if (ip >= end) return true;          \
    if (--steps <= 0) return false;      \
    goto next;                           \
  } while (0)

  for (;;) {
    {
      VmCommand& c = commands[ip];
      u8* a = c.op1.kind == OperandKind::Memory
                  ? mem + ((*c.op1.cell + c.op1.base) & kMemoryMask)
                  : reinterpret_cast<u8*>(c.op1.cell);
      u8* b = c.op2.kind == OperandKind::Memory
                  ? mem + ((*c.op2.cell + c.op2.base) & kMemoryMask)
                  : reinterpret_cast<u8*>(c.op2.cell);
      const bool bm = c.byteMode;
      auto get = [bm](const u8* p) -> u32 { return bm ? u32(*p) : Get32(p); };
      auto set = [bm](u8* p, u32 v) {
        if (bm) *p = u8(v);
        else Set32(p, v);
      };
      switch (c.opcode) {
        case VM_MOV: set(a, get(b)); break;
        case VM_CMP: {
          u32 va = get(a), r = va - get(b);
          Flags = r == 0 ? VM_FZ : ((r > va ? VM_FC : 0) | (r & VM_FS));
          break;
        }
        case VM_ADD: {
          u32 va = get(a), r = va + get(b);
          u32 sign = r & VM_FS;
          if (bm) {
            r &= 0xFF;
            sign = (r & 0x80) ? VM_FS : 0;
          }
          Flags = (r < va ? VM_FC : 0) | (r == 0 ? VM_FZ : sign);
          set(a, r);
          break;
        }
        case VM_SUB: {
          u32 va = get(a), r = va - get(b);
          Flags = r == 0 ? VM_FZ : ((r > va ? VM_FC : 0) | (r & VM_FS));
          set(a, r);
          break;
        }
        case VM_JZ: if (Flags & VM_FZ) VM_JUMP(Get32(a)); break;
        case VM_JNZ: if (!(Flags & VM_FZ)) VM_JUMP(Get32(a)); break;
        case VM_INC: {
          u32 r = get(a) + 1;
          if (bm) r &= 0xFF;
          set(a, r);
          Flags = FlagsOf(r);
          break;
        }
        case VM_DEC: {
          u32 r = get(a) - 1;
          set(a, r);
          Flags = FlagsOf(r);
          break;
        }
        case VM_JMP: VM_JUMP(Get32(a));
        case VM_XOR: {
          u32 r = get(a) ^ get(b);
          Flags = FlagsOf(r);
          set(a, r);
          break;
        }
        case VM_AND: {
          u32 r = get(a) & get(b);
          Flags = FlagsOf(r);
          set(a, r);
          break;
        }
        case VM_OR: {
          u32 r = get(a) | get(b);
          Flags = FlagsOf(r);
          set(a, r);
          break;
        }
        case VM_TEST: Flags = FlagsOf(get(a) & get(b)); break;
        case VM_JS: if (Flags & VM_FS) VM_JUMP(Get32(a)); break;
        case VM_JNS: if (!(Flags & VM_FS)) VM_JUMP(Get32(a)); break;
        case VM_JB: if (Flags & VM_FC) VM_JUMP(Get32(a)); break;
        case VM_JBE: if (Flags & (VM_FC | VM_FZ)) VM_JUMP(Get32(a)); break;
        case VM_JA: if (!(Flags & (VM_FC | VM_FZ))) VM_JUMP(Get32(a)); break;
        case VM_JAE: if (!(Flags & VM_FC)) VM_JUMP(Get32(a)); break;
        case VM_PUSH:
          sp -= 4;
          Set32(mem + (sp & kMemoryMask), Get32(a));
          break;
        case VM_POP:
          Set32(a, Get32(mem + (sp & kMemoryMask)));
          sp += 4;
          break;
        case VM_CALL:
          sp -= 4;
          Set32(mem + (sp & kMemoryMask), ip + 1);
          VM_JUMP(Get32(a));
        case VM_RET: {
          if (sp >= kMemorySize) return true;
          u32 target = Get32(mem + (sp & kMemoryMask));
          sp += 4;
          VM_JUMP(target);
        }
        case VM_NOT: set(a, ~get(a)); break;
        case VM_SHL: {
          u32 va = get(a), n = get(b);
          u32 r = va << (n & 31);
          Flags = FlagsOf(r) | (((va << ((n - 1) & 31)) & 0x80000000u) ? VM_FC : 0);
          set(a, r);
          break;
        }
        case VM_SHR: {
          u32 va = get(a), n = get(b);
          u32 r = va >> (n & 31);
          Flags = FlagsOf(r) | ((va >> ((n - 1) & 31)) & VM_FC);
          set(a, r);
          break;
        }
        case VM_SAR: {
          u32 va = get(a), n = get(b);
          u32 r = u32(i32(va) >> (n & 31));
          Flags = FlagsOf(r) | ((va >> ((n - 1) & 31)) & VM_FC);
          set(a, r);
          break;
        }
        case VM_NEG: {
          u32 r = 0u - get(a);
          Flags = r == 0 ? VM_FZ : (VM_FC | (r & VM_FS));
          set(a, r);
          break;
        }
        case VM_PUSHA: {
          u32 s = sp;
          for (u32 i = 0; i < 8; i++) Set32(mem + ((s - 4 * (i + 1)) & kMemoryMask), R[i]);
          sp = s - 32;
          break;
        }
        case VM_POPA: {
          u32 s = sp, saved[8];
          for (u32 i = 0; i < 8; i++) saved[7 - i] = Get32(mem + ((s + 4 * i) & kMemoryMask));
          std::memcpy(R, saved, sizeof(R));
          break;
        }
        case VM_PUSHF:
          sp -= 4;
          Set32(mem + (sp & kMemoryMask), Flags);
          break;
        case VM_POPF:
          Flags = Get32(mem + (sp & kMemoryMask));
          sp += 4;
          break;
        case VM_MOVZX: Set32(a, *b); break;
        case VM_MOVSX: Set32(a, u32(i32(std::int8_t(*b)))); break;
        case VM_XCHG: {
          u32 va = get(a);
          set(a, get(b));
          set(b, va);
          break;
        }
        case VM_MUL: set(a, get(a) * get(b)); break;
        case VM_DIV: {
          u32 d = get(b);
          if (d != 0) set(a, get(a) / d);
          break;
        }
        case VM_ADC: {
          u32 carry = Flags & VM_FC;
          u32 va = get(a), r = va + get(b) + carry;
          if (bm) r &= 0xFF;
          Flags = ((r < va || (r == va && carry)) ? VM_FC : 0) | FlagsOf(r);
          set(a, r);
          break;
        }
        case VM_SBB: {
          u32 carry = Flags & VM_FC;
          u32 va = get(a), r = va - get(b) - carry;
          if (bm) r &= 0xFF;
          Flags = ((r > va || (r == va && carry)) ? VM_FC : 0) | FlagsOf(r);
          set(a, r);
          break;
        }
        case VM_STDFILTER: RunStandardFilter(*this, c.op1.data); break;
        default: break;  // NOP and anything unknown
      }
    }
    ip++;
    steps--;
  next:;
  }
#undef VM_JUMP
}

void FilterVM::RunFilterProgram(FilterProgram& program) {
  std::memcpy(R, program.InitialRegisters, sizeof(program.InitialRegisters));
  u32 g = u32(program.GlobalData.size());
  if (g > kGlobalAreaSize) g = kGlobalAreaSize;
  if (g) std::memcpy(Memory + kGlobalArea, program.GlobalData.data(), g);
  u32 s = u32(program.StaticData.size());
  if (s > kGlobalAreaSize - g) s = kGlobalAreaSize - g;
  if (s) std::memcpy(Memory + kGlobalArea + g, program.StaticData.data(), s);
  R[7] = kMemorySize;
  Flags = 0;

  DynArray<VmCommand>& cmds = program.SharedCommands ? *program.SharedCommands : program.Commands;
  if (program.CommandCount > 0 && !cmds.empty()) {
    i32 count = program.CommandCount;
    if (count > i32(cmds.size())) count = i32(cmds.size());
    if (!Interpret(cmds.data(), count)) {
      // A program that ran out of steps stays disabled for every later invocation.
      cmds[0].opcode = VM_RET;
      cmds[0].op1.kind = cmds[0].op2.kind = OperandKind::None;
    }
  }

  u32 p = LoadLe32(Memory + kGlobalArea + kGlobalBlockPosition) & kMemoryMask;
  u32 n = LoadLe32(Memory + kGlobalArea + kGlobalBlockLength) & kMemoryMask;
  if (p + n >= kMemorySize) p = n = 0;
  program.FilteredData = Memory + p;
  program.FilteredSize = n;

  program.GlobalData.clear();
  u32 k = LoadLe32(Memory + kGlobalArea + kGlobalKeepSize);
  if (k > kMaxKeptGlobalData) k = kMaxKeptGlobalData;
  if (k > 0) program.GlobalData.append(Memory + kGlobalArea, kFixedGlobalSize + k);
}
