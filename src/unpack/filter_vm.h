// FilterVM: the 32-bit register machine that runs filter byte code. Byte code is compiled
// once per definition into commands whose operands point straight at their value cells, so
// a run is a plain switch with no bit parsing. Untrusted by design: every address is masked
// to the 256 KiB memory (plus 4 guard bytes for 32-bit accesses at the top) and every run
// has a budget of 25,000,000 counted commands.
#pragma once
#include "base/types.h"
#include "unpack/filter_code_reader.h"
#include "unpack/filter_program.h"

constexpr u32 kVmMemorySize = 0x40000;
constexpr u32 kVmMemoryMask = kVmMemorySize - 1;
constexpr u32 kVmGuardBytes = 4;
constexpr u32 kGlobalArea = 0x3C000;
constexpr u32 kGlobalAreaSize = 0x2000;  // global data plus static data
constexpr u32 kFixedGlobalSize = 0x40;
constexpr u32 kMaxKeptGlobalData = 0x1FC0;  // 8128
constexpr i32 kVmStepLimit = 25000000;

// Offsets inside the global data block.
constexpr u32 kGlobalBlockLength = 0x1C;
constexpr u32 kGlobalBlockPosition = 0x20;
constexpr u32 kGlobalOutputPosition = 0x24;
constexpr u32 kGlobalUseCount = 0x2C;
constexpr u32 kGlobalKeepSize = 0x30;

constexpr u32 VM_FC = 1, VM_FZ = 2, VM_FS = 0x80000000u;  // Carry, Zero, Sign

class FilterVM {
 public:
  FilterVM() = default;
  ~FilterVM();
  FilterVM(const FilterVM&) = delete;
  FilterVM& operator=(const FilterVM&) = delete;

  // Allocates the memory on first use; it is never cleared afterwards.
  void Init();
  bool HasMemory() const { return mem_ != nullptr; }
  u8* Memory() { return mem_; }

  void LoadMemory(u32 address, const u8* bytes, u32 size);
  void CompileFilterProgram(const u8* code, u32 size, FilterProgram& program);
  [[nodiscard]] bool Interpret(VmCommand* commands, i32 count);
  void RunFilterProgram(FilterProgram& program);

  u32 R[8] = {};
  u32 Flags = 0;
  // Off only in tests and benchmarks that want the byte code of a standard filter
  // interpreted command by command.
  bool RecogniseStandardFilters = true;

 private:
  u8* mem_ = nullptr;
  u32 zero_ = 0;  // the register cell of a Memory operand without a register
  FilterCodeReader code_;
};
