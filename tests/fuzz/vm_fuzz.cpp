// Filter byte code and filter records from the fuzzer. The first byte picks the stage:
// even: one program compiled and run on a block (registers from the input); odd: a series
// of filter records fed to the filter state with flushes of a small window in between.
// Whatever happens must stay inside memory and end within the step budget.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/byte_order.h"
#include "unpack/unpacker.h"

namespace {

class NullChannel : public UnpackChannel {
 public:
  int readPacked(u8*, int) override { return 0; }
  void writeUnpacked(const u8* buffer, size_t count) override {
    for (size_t i = 0; i < count; i++) sum += buffer[i];  // touch every byte
  }
  u32 sum = 0;
};

void RunProgram(const u8* data, size_t size) {
  static FilterVM* vm = [] {
    auto* v = new FilterVM;
    v->EnsureMemory();
    return v;
  }();
  if (size < 8) return;
  FilterProgram program;
  for (int i = 0; i < 7; i++) program.InitialRegisters[i] = u32(data[i]) << (4 * (i & 3));
  program.InitialRegisters[4] = LoadLe16(data + 6) * 4;
  vm->RecogniseStandardFilters = (data[0] & 1) != 0;
  vm->CompileFilterProgram(data + 8, u32(size - 8), program);
  program.GlobalData.resize(kFixedGlobalSize);
  StoreLe32(program.GlobalData.data() + kGlobalBlockLength, program.InitialRegisters[4]);
  vm->RunFilterProgram(program);
  if (size_t(program.FilteredData - vm->Memory) + program.FilteredSize > FilterVM::kMemorySize)
    __builtin_trap();
}

void RunRecords(const u8* data, size_t size) {
  static NullChannel* channel = new NullChannel;
  static Unpacker* unpacker = [] {
    auto* u = new Unpacker(*channel);
    u->AttachWindow();
    return u;
  }();
  unpacker->ResetDecoder(false);
  unpacker->OutputLimit = 1 << 24;
  size_t pos = 0;
  while (pos + 3 <= size) {
    u8 flags = data[pos];
    u32 length = 1 + LoadLe16(data + pos + 1) % 512;
    pos += 3;
    if (length > size - pos) length = u32(size - pos);
    bool ok = unpacker->DefineFilter(flags, data + pos, length);
    pos += length;
    unpacker->WindowPos = (unpacker->WindowPos + 1 + (flags * 977u)) & Unpacker::kWindowMask;
    unpacker->FlushWindow();
    if (!ok) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] & 0x80) RunRecords(data + 1, size - 1);
  else RunProgram(data + 1, size - 1);
  return 0;
}
