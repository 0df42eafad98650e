// The filter VM: compilation of byte code, the semantics of single commands, the step
// budget, and memory that stays inside its bounds whatever the program does.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "base/byte_order.h"
#include "filter_test_code.h"
#include "unpack/filter_vm.h"

namespace {

struct Vm {
  // EnsureMemory comes first because the memset writes kMemorySize bytes into Memory; every test
  // starts from zeroed memory.
  Vm() {
    vm->EnsureMemory();
    std::memset(vm->Memory, 0, FilterVM::kMemorySize);
  }
  // Compiles `code` and runs it with a 64-byte global block that says "block of `length`
  // bytes at 0".
  FilterProgram& Run(const std::vector<u8>& code, u32 length = 0) {
    vm->CompileFilterProgram(code.data(), u32(code.size()), program);
    Rerun(length);
    return program;
  }
  void Rerun(u32 length = 0) {
    // GlobalData is rebuilt on each run because a run can leave it empty or longer than the fixed
    // part.
    program.GlobalData.resize(kFixedGlobalSize);
    std::memset(program.GlobalData.data(), 0, kFixedGlobalSize);
    StoreLe32(program.GlobalData.data() + kGlobalBlockLength, length);
    vm->RunFilterProgram(program);
  }
  std::unique_ptr<FilterVM> vm = std::make_unique<FilterVM>();
  FilterProgram program;
};

// A program of only RET leaves the preset block as the result: its start is VM memory and its size
// the preset 1234. Nothing asked to be kept, so GlobalData is empty afterwards.
TEST(FilterVm, CheckByteAndReturnKeepsThePresetBlock) {
  Vm t;
  FilterProgram& p = t.Run(TestCode().Op(VM_RET).Build(), 1234);
  EXPECT_EQ(p.FilteredData, t.vm->Memory);
  EXPECT_EQ(p.FilteredSize, 1234u);
  EXPECT_TRUE(p.GlobalData.empty());
}

TEST(FilterVm, WrongCheckByteCompilesToReturnOnly) {
  Vm t;
  std::vector<u8> code = TestCode().Op(VM_MOV, 0).Reg(0).Imm(7).Op(VM_RET).Build();
  // The check byte is the XOR of every following byte; flipping one bit makes it mismatch.
  code[0] ^= 1;
  t.vm->CompileFilterProgram(code.data(), u32(code.size()), t.program);
  ASSERT_EQ(t.program.CommandCount, 1);
  EXPECT_EQ(t.program.Commands[0].opcode, u32(VM_RET));
}

// The case puts a in R0 and b in R1, then runs the opcode on R0, R1; byteMode -1 writes no mode
// bit.
struct FlagCase {
  const char* name;
  u32 opcode;
  int byteMode;
  u32 a, b;
  u32 result;  // R0 afterwards
  u32 flags;
};

TEST(FilterVm, ArithmeticAndFlags) {
  // Worked cases: byte ADD 80h + 80h gives low byte 0 with Carry and Zero; byte SUB 1 - 2 gives
  // FFh while the upper bits 12h stay; MUL keeps the low 32 bits of 100010000h; DIV by 0 leaves
  // 77.
  const FlagCase cases[] = {
      {"CMP bytes 1,2", VM_CMP, 1, 1, 2, 1, VM_FC | VM_FS},
      {"ADD bytes 80h+80h", VM_ADD, 1, 0x80, 0x80, 0, VM_FC | VM_FZ},
      {"ADD bytes 40h+40h", VM_ADD, 1, 0x40, 0x40, 0x80, VM_FS},
      {"ADD words carry", VM_ADD, 0, 0xFFFFFFFF, 2, 1, VM_FC},
      {"SUB bytes keeps low byte", VM_SUB, 1, 0x1201, 2, 0x12FF, VM_FC | VM_FS},
      {"SHL by 0", VM_SHL, 0, 0x81, 0, 0x81, VM_FC},
      {"SHL carry out", VM_SHL, 0, 0xC0000000, 1, 0x80000000, VM_FC | VM_FS},
      {"SHR carry out", VM_SHR, 0, 3, 1, 1, VM_FC},
      {"SAR sign", VM_SAR, 0, 0x80000000, 4, 0xF8000000, VM_FS},
      {"XOR to zero", VM_XOR, 0, 5, 5, 0, VM_FZ},
      {"MUL low bits", VM_MUL, 0, 0x10000, 0x10001, 0x10000, 0},
      {"DIV by zero", VM_DIV, 0, 77, 0, 77, 0},
      {"DIV", VM_DIV, 0, 77, 7, 11, 0},
      {"MOVSX", VM_MOVSX, -1, 0, 0x80, 0xFFFFFF80, 0},
      {"MOVZX", VM_MOVZX, -1, 0, 0x1FF, 0xFF, 0},
      {"XCHG bytes", VM_XCHG, 1, 0x1234, 0x56, 0x1256, 0},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    Vm t;
    TestCode code;
    code.Op(VM_MOV, 0).Reg(0).Imm(c.a).Op(VM_MOV, 0).Reg(1).Imm(c.b);
    code.Op(c.opcode, c.byteMode).Reg(0).Reg(1).Op(VM_RET);
    t.Run(code.Build());
    EXPECT_EQ(t.vm->R[0], c.result);
    EXPECT_EQ(t.vm->Flags, c.flags);
  }
}

TEST(FilterVm, IncAndDecInByteMode) {
  Vm t;
  // INC of byte FFh wraps to 0 (Zero); DEC of byte 0 gives FFFFFFFFh (Sign) and stores FFh.
  t.Run(TestCode()
            .Op(VM_MOV, 0).Reg(0).Imm(0x1FF).Op(VM_INC, 1).Reg(0).Op(VM_PUSHF).Op(VM_POP).Reg(2)
            .Op(VM_MOV, 0).Reg(1).Imm(0x100).Op(VM_DEC, 1).Reg(1).Op(VM_RET)
            .Build());
  // Byte mode changes only the low byte of the register; the upper bits stay.
  EXPECT_EQ(t.vm->R[0], 0x100u);
  EXPECT_EQ(t.vm->R[1], 0x1FFu);
  EXPECT_EQ(t.vm->Flags, VM_FS);
  EXPECT_EQ(t.vm->R[2], VM_FZ);
}

// Ten NOPs put the jump at command 10, and each case pairs an encoded operand with the command
// index it must become, e.g. 3 gives 13 and 8 gives 2.
TEST(FilterVm, JumpTargetsAreConvertedAtCompileTime) {
  struct Case {
    u32 d;
    u32 target;
  } cases[] = {{8, 2}, {0, 10}, {300, 44}, {3, 13}, {20, 22}, {255, 1},
               {0xFFFFFFFE, 8}};
  for (const Case& c : cases) {
    TestCode code;
    for (int i = 0; i < 10; i++) code.Op(VM_NOP);
    code.Op(VM_JMP).Imm(c.d);
    std::vector<u8> bytes = code.Build();
    Vm t;
    t.vm->CompileFilterProgram(bytes.data(), u32(bytes.size()), t.program);
    ASSERT_GE(t.program.CommandCount, 11);
    EXPECT_EQ(t.program.Commands[10].op1.data, c.target) << c.d;
  }
}

TEST(FilterVm, PushaThenPopaRestoresAllRegisters) {
  Vm t;
  TestCode code;
  for (u32 r = 0; r < 7; r++) code.Op(VM_MOV, 0).Reg(r).Imm(0x1000 + r);
  code.Op(VM_PUSHA);
  for (u32 r = 0; r < 7; r++) code.Op(VM_MOV, 0).Reg(r).Imm(0);
  code.Op(VM_POPA).Op(VM_RET);
  t.Run(code.Build());
  for (u32 r = 0; r < 7; r++) EXPECT_EQ(t.vm->R[r], 0x1000 + r);
  // Balanced PUSHA and POPA return the stack pointer R7 to kMemorySize.
  EXPECT_EQ(t.vm->R[7], FilterVM::kMemorySize);
}

TEST(FilterVm, CallAndReturn) {
  Vm t;
  // 0: CALL 3; 1: MOV R1,5; 2: RET (ends: stack is empty again); 3: MOV R0,9; 4: RET
  t.Run(TestCode()
            .Op(VM_CALL).Imm(3).Op(VM_MOV, 0).Reg(1).Imm(5).Op(VM_RET)
            .Op(VM_MOV, 0).Reg(0).Imm(9).Op(VM_RET)
            .Build());
  EXPECT_EQ(t.vm->R[0], 9u);
  EXPECT_EQ(t.vm->R[1], 5u);
  EXPECT_EQ(t.vm->R[7], FilterVM::kMemorySize);
}

TEST(FilterVm, StoreIntoImmediateChangesTheSharedCommand) {
  Vm t;
  // MOV #5, R0 writes into the command's own immediate: the next run reads 9 there.
  std::vector<u8> code = TestCode()
                             .Op(VM_MOV, 0).Reg(1).Imm(5)
                             .Op(VM_MOV, 0).Reg(0).Imm(9)
                             .Op(VM_MOV, 0).Imm(5).Reg(0)
                             .Op(VM_RET).Build();
  t.Run(code);
  EXPECT_EQ(t.vm->R[1], 5u);
  // Rerun reuses the compiled commands without recompiling, so the value stored by the first run
  // is still there.
  t.Rerun();
  EXPECT_EQ(t.vm->R[1], 5u);  // the first command's immediate is its own
  EXPECT_EQ(t.program.Commands[2].op1.data, 9u);
}

TEST(FilterVm, EndlessLoopHitsTheStepLimitAndDisablesTheProgram) {
  Vm t;
  std::vector<u8> code =
      TestCode().Op(VM_INC, 0).Reg(0).Op(VM_JMP).Imm(15).Op(VM_RET).Build();  // JMP back 1
  t.vm->CompileFilterProgram(code.data(), u32(code.size()), t.program);
  EXPECT_FALSE(t.vm->Interpret(t.program.Commands.data(), t.program.CommandCount));
  // Every command counts; the budget is checked when the jump is taken.
  EXPECT_EQ(t.vm->R[0], u32(kVmStepLimit / 2));

  // This run fails again, and RunFilterProgram then replaces the first command with RET; the run
  // after that leaves R0 at 0 and returns the preset 10-byte block.
  t.Rerun(10);
  EXPECT_EQ(t.program.Commands[0].opcode, u32(VM_RET));
  t.vm->R[0] = 0;
  t.Rerun(10);
  EXPECT_EQ(t.vm->R[0], 0u);
  EXPECT_EQ(t.program.FilteredSize, 10u);
}

TEST(FilterVm, ReturnWithEmptyStackEndsNormally) {
  Vm t;
  std::vector<u8> code = TestCode().Op(VM_RET).Build();
  t.vm->CompileFilterProgram(code.data(), u32(code.size()), t.program);
  // Interpret is called directly, so R7 is set by hand to kMemorySize, the empty stack, for RET to
  // end the program.
  t.vm->R[7] = FilterVM::kMemorySize;
  EXPECT_TRUE(t.vm->Interpret(t.program.Commands.data(), t.program.CommandCount));
}

TEST(FilterVm, WildAddressesAreMasked) {
  Vm t;
  // [R0 + FFFFFFF0h] with R0 = 13h is address 3h; a 32-bit store at 3FFFFh lands partly in
  // the guard bytes; absolute address 7FFFFh is 3FFFFh.
  t.Run(TestCode()
            .Op(VM_MOV, 0).Reg(0).Imm(0x13)
            .Op(VM_MOV, 0).MemBase(0, 0xFFFFFFF0).Imm(0xAABBCCDD)
            .Op(VM_MOV, 0).Abs(0x7FFFF).Imm(0x11223344)
            .Op(VM_MOV, 1).Abs(0xFFFFFFFF).Imm8(0x55)
            .Op(VM_RET)
            .Build());
  EXPECT_EQ(LoadLe32(t.vm->Memory + 3), 0xAABBCCDDu);
  // The byte store comes last, so 55h replaces the byte that the word store put at 3FFFFh.
  EXPECT_EQ(t.vm->Memory[0x3FFFF], 0x55);
}

// A block at 30000h of length 10000h is reported as size 0 at the start of memory.
TEST(FilterVm, ResultBlockOutsideMemoryIsEmpty) {
  Vm t;
  FilterProgram& p = t.Run(TestCode()
                               .Op(VM_MOV, 0).Abs(kGlobalArea + kGlobalBlockPosition).Imm(0x30000)
                               .Op(VM_MOV, 0).Abs(kGlobalArea + kGlobalBlockLength).Imm(0x10000)
                               .Op(VM_RET)
                               .Build());
  EXPECT_EQ(p.FilteredData, t.vm->Memory);
  EXPECT_EQ(p.FilteredSize, 0u);
}

TEST(FilterVm, GlobalDataIsKeptOnRequest) {
  Vm t;
  // Keep size 3 returns the first three bytes of 00636261h stored little-endian, the bytes
  // compared with "abc".
  FilterProgram& p = t.Run(TestCode()
                               .Op(VM_MOV, 0).Abs(kGlobalArea + kGlobalKeepSize).Imm(3)
                               .Op(VM_MOV, 0).Abs(kGlobalArea + 0x40).Imm(0x00636261)
                               .Op(VM_RET)
                               .Build());
  ASSERT_EQ(p.GlobalData.size(), kFixedGlobalSize + 3);
  EXPECT_EQ(std::memcmp(p.GlobalData.data() + kFixedGlobalSize, "abc", 3), 0);
}

TEST(FilterVm, StaticDataFollowsTheGlobalData) {
  Vm t;
  // Static-data bit 1, count - 1 = 2, then 3 bytes; then RET.
  TestBits bits;
  // TestCode always writes static-data bit 0, so this code is assembled from TestBits and gets its
  // check byte computed the same way Build does.
  bits.Put(1, 1).Number(2).Byte('x').Byte('y').Byte('z').Put(VM_RET + 24, 6);
  std::vector<u8> code(1, 0);
  for (u8 b : bits.bytes()) code.push_back(b);
  for (size_t i = 1; i < code.size(); i++) code[0] ^= code[i];
  t.Run(code);
  ASSERT_EQ(t.program.StaticData.size(), 3u);
  // Static data is copied into VM memory right after the fixed global area.
  EXPECT_EQ(std::memcmp(t.vm->Memory + kGlobalArea + kFixedGlobalSize, "xyz", 3), 0);
}

TEST(FilterVm, RandomByteCodeStaysInBounds) {
  // One VM is reused across rounds, so memory and registers carry over from earlier programs.
  std::mt19937 rng(99);
  Vm t;
  for (int round = 0; round < 30; round++) {
    std::vector<u8> code(1 + rng() % 200);
    for (u8& b : code) b = u8(rng());
    // The check byte is fixed up so the random bytes are compiled rather than replaced by RET; the
    // preset length is below 40000h.
    code[0] = 0;
    for (size_t i = 1; i < code.size(); i++) code[0] ^= code[i];
    t.Run(code, rng() % 0x40000);
    ASSERT_LE(size_t(t.program.FilteredData - t.vm->Memory) + t.program.FilteredSize,
              FilterVM::kMemorySize);
  }
}

}  // namespace
