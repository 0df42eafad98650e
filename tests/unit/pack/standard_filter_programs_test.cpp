// The packer's byte code for the standard filters: recognised by its signature, and giving
// the same output interpreted command by command as the native filter gives.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pack/filter_record.h"
#include "pack/standard_filter_programs.h"
#include "support/memory_channel.h"
#include "unpack/unpacker.h"
#include "unpack/standard_filters.h"

namespace {

// The seven standard filter kinds that the first test checks. The differential test lists its own
// cases.
const u32 kKinds[] = {kFilterX86Call, kFilterX86CallJump, kFilterIa64Branch, kFilterDelta,
                      kFilterRgbImage, kFilterAudio, kFilterUpperCase};

// Returns the code length that the signature table records for `kind`, or 0 when no row matches,
// which fails the size check for any non-empty code.
u32 RowLength(u32 kind) {
  for (const auto& s : kStandardFilterSignatures)
    if (s.kind == kind) return s.codeLength;
  return 0;
}

// Per-run values: channels and extra go to StandardFilterRegisters, and position becomes the
// output count before the invocation.
struct Params {
  u32 channels = 0;
  u32 extra = 0;
  u64 position = 0;
};

// Defines the filter through a real record, loads `data` as the block and runs it.
std::vector<u8> RunFilter(u32 kind, const std::vector<u8>& code, const std::vector<u8>& data,
                          const Params& p, bool native) {
  MemoryChannel channel(std::vector<u8>{});
  Unpacker state(channel);
  // With recognition on, the first command of the defined program must be VM_STDFILTER (checked
  // below); with it off, the same byte code is interpreted command by command.
  state.Vm.RecogniseStandardFilters = native;
  FilterRecordFields f;
  f.number = 0;
  f.length = u32(data.size());
  // Both runs take registers and mask from the same helper, so only the recognition flag differs
  // between them.
  FilterRegisters regs = StandardFilterRegisters(kind, f.length, p.channels, p.extra);
  f.registerMask = regs.mask;
  std::memcpy(f.registers, regs.value, sizeof(f.registers));
  f.code = code;
  FilterRecordBytes rec = EncodeFilterRecord(f);
  EXPECT_TRUE(state.DefineFilter(rec.flags, rec.body.data(), u32(rec.body.size())));
  // Without exactly one non-null pending invocation there is nothing to run, and the result is
  // empty.
  if (state.PendingFilters.size() != 1 || !state.PendingFilters[0]) return {};
  if (native) {
    EXPECT_EQ(state.FilterDefinitions[0]->Program.Commands[0].opcode, u32(VM_STDFILTER));
  }
  // Some filters read bytes they have not written yet (a row width that is not a multiple
  // of 3): give both runs the same memory around the block.
  std::vector<u8> backdrop(kGlobalArea);
  // A fixed pattern, the same for both runs, so reads beyond the written bytes see equal values.
  for (size_t i = 0; i < backdrop.size(); i++) backdrop[i] = u8(i * 2654435761u >> 13);
  state.Vm.LoadMemory(0, backdrop.data(), u32(backdrop.size()));
  // Loaded after the backdrop, so the block overwrites the pattern from offset 0.
  state.Vm.LoadMemory(0, data.data(), u32(data.size()));
  // The cases vary this position only for the x86 and IA-64 filters.
  state.OutputCount = i64(p.position);
  FilterResult r = state.RunInvocation(*state.PendingFilters[0]);
  return std::vector<u8>(r.Data, r.Data + r.Size);
}

std::vector<u8> RandomBytes(std::mt19937& rng, size_t n) {
  std::vector<u8> v(n);
  for (u8& b : v) b = u8(rng());
  return v;
}

// x86-like: many E8/E9 opcodes followed by near and far addresses of both signs.
std::vector<u8> CodeLike(std::mt19937& rng, size_t n) {
  std::vector<u8> v = RandomBytes(rng, n);
  // The test i + 5 < n keeps an opcode and its 4 address bytes inside the block. Steps of 3 to 22
  // bytes let a later opcode overwrite part of the previous address.
  for (size_t i = 0; i + 5 < n; i += 3 + rng() % 20) {
    v[i] = (rng() & 1) ? 0xE8 : 0xE9;
    u32 a;
    // Addresses: positive below 0x1000000, negative down to -0x1FFF or down to -0x1FFFFFF, or any
    // 32-bit value. memcpy stores them in host byte order.
    switch (rng() % 4) {
      case 0: a = u32(rng() % 0x1000000); break;
      case 1: a = u32(-i32(rng() % 0x2000)); break;
      case 2: a = u32(-i32(rng() % 0x2000000)); break;
      default: a = u32(rng()); break;
    }
    std::memcpy(&v[i + 1], &a, 4);
  }
  return v;
}

// Escape-codes random text for the upper-case filter: a 2 becomes 2,2, an upper-case letter
// becomes 2 followed by its lower-case form, and other bytes stay as they are.
std::vector<u8> UpperEncoded(std::mt19937& rng, size_t n) {
  std::vector<u8> v;
  while (v.size() < n) {
    // About a third of picks are letters and a twelfth are 2; the rest are any byte, which may
    // itself be 2 or a letter and is coded the same way.
    u8 b = u8(rng() % 3 == 0 ? 'A' + rng() % 26 : rng() % 8 == 0 ? 2 : rng());
    if (b == 2) {
      v.push_back(2);
      v.push_back(2);
    } else if (b >= 'A' && b <= 'Z') {
      v.push_back(2);
      v.push_back(u8(b + 32));
    } else {
      v.push_back(b);
    }
  }
  if (v.size() > n) v.resize(n);
  // A block never ends inside an escape.
  size_t i = 0;
  while (i < v.size()) i += v[i] == 2 ? 2 : 1;
  // The walk steps over pairs. If it ends past the size, the last byte opens a pair. Example: size
  // 5 with a pair starting at index 4 gives i = 6, so that byte becomes 'x'.
  if (i > v.size()) v.back() = 'x';
  return v;
}

TEST(StandardFilterCode, HasTheRowLengthAndIsRecognised) {
  for (u32 kind : kKinds) {
    std::vector<u8> program = StandardFilterProgram(kind);
    std::vector<u8> code = StandardFilterCode(kind);
    SCOPED_TRACE(kind);
    if (program.empty()) {
      ADD_FAILURE() << "no program for kind " << kind;
      continue;
    }
    // The code must have exactly the length of its signature row and be identified as its own
    // kind.
    ASSERT_EQ(code.size(), RowLength(kind));
    EXPECT_EQ(IdentifyStandardFilter(code.data(), u32(code.size())), kind);
  }
}

struct DiffCase {
  u32 kind;
  Params params;
};

TEST(StandardFilterCode, InterpretedMatchesNative) {
  std::mt19937 rng(7);
  const DiffCase cases[] = {
      {kFilterX86Call, {0, 0, 0}},          {kFilterX86Call, {0, 0, 0x12345}},
      {kFilterX86CallJump, {0, 0, 0}},      {kFilterX86CallJump, {0, 0, 0x7FFFFF00}},
      {kFilterDelta, {1, 0, 0}},            {kFilterDelta, {3, 0, 0}},
      {kFilterDelta, {17, 0, 0}},           {kFilterUpperCase, {0, 0, 0}},
      {kFilterIa64Branch, {0, 0, 0}},       {kFilterIa64Branch, {0, 0, 0x123456}},
      {kFilterRgbImage, {30, 0, 0}},        {kFilterRgbImage, {300, 1, 0}},
      {kFilterRgbImage, {31, 2, 0}},        {kFilterRgbImage, {1, 0, 0}},
      {kFilterAudio, {1, 0, 0}},            {kFilterAudio, {2, 0, 0}},
      {kFilterAudio, {5, 0, 0}},
  };
  // Sizes run from empty, through blocks shorter than an opcode with its address (5 bytes), up to
  // 64 KiB.
  const size_t sizes[] = {0, 1, 3, 4, 5, 9, 100, 4096, 65536};
  for (const DiffCase& c : cases) {
    std::vector<u8> code = StandardFilterCode(c.kind);
    ASSERT_FALSE(code.empty()) << c.kind;
    for (size_t n : sizes) {
      for (int round = 0; round < 3; round++) {
        // The upper-case filter always gets escape-coded text. Other kinds get random bytes in
        // round 0 and x86-like bytes in rounds 1 and 2.
        std::vector<u8> data = c.kind == kFilterUpperCase ? UpperEncoded(rng, n)
                               : (round == 0)             ? RandomBytes(rng, n)
                                                          : CodeLike(rng, n);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " size " << n << " round "
                                        << round);
        std::vector<u8> native = RunFilter(c.kind, code, data, c.params, true);
        std::vector<u8> interpreted = RunFilter(c.kind, code, data, c.params, false);
        // Only the upper-case output is allowed a length other than n. For that kind, only the
        // match with the interpreted length is checked.
        ASSERT_EQ(native.size(), c.kind == kFilterUpperCase ? native.size() : n);
        ASSERT_EQ(native.size(), interpreted.size());
        for (size_t i = 0; i < native.size(); i++)
          ASSERT_EQ(native[i], interpreted[i]) << "at " << i << " params " << c.params.channels << "," << c.params.extra;
      }
    }
  }
}

}  // namespace
