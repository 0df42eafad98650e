// Filter records, the definition cache and queue, kept global data, and the flush that
// runs due filters on the way out of the window.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/byte_order.h"
#include "filter_test_code.h"
#include "unpack_test_util.h"

namespace {

// Adds 1 to every byte of the block in place.
std::vector<u8> AddOneProgram() {
  // The loop keeps its index in R1 and compares it with R4, which DefineFilter presets to the
  // block length; [R1] addresses the block byte, so the block starts at VM address 0. JAE ends the
  // loop once R1 reaches R4, so a length of 0 changes nothing.
  return TestCode()
      .Op(VM_CMP, 0).Reg(1).Reg(4)      // 0: i < n ?
      .Op(VM_JAE).Imm(4)                // 1: to 5
      .Op(VM_ADD, 1).Mem(1).Imm8(1)     // 2
      .Op(VM_INC, 0).Reg(1)             // 3
      .Op(VM_JMP).Imm(12)               // 4: back 4, to 0
      .Op(VM_RET)                       // 5
      .Build();
}

// Counts its runs in the first kept data word and asks to keep 4 bytes.
std::vector<u8> CounterProgram() {
  // The first kept word sits at offset 40h of the global area, right after the fixed part. Writing
  // 4 to the keep-size field makes the run return 4 bytes past the fixed part, so the incremented
  // counter survives into the next invocation of the same definition.
  return TestCode()
      .Op(VM_INC, 0).Abs(kGlobalArea + 0x40)
      .Op(VM_MOV, 0).Abs(kGlobalArea + kGlobalKeepSize).Imm(4)
      .Op(VM_RET)
      .Build();
}

// An Unpacker (with window and channel) whose filter side is driven directly.
struct Filters {
  // The window has to be attached before any filter record is defined or flushed.
  Filters() { state->AttachWindow(); }
  // WindowPos and FlushedPos are set before each record because the record's start is relative to
  // WindowPos (start 5 at 1000 gives 1005), and the deferral decision compares the block with
  // FlushedPos.
  bool Define(const TestRecordFields& f, u32 windowPos = 0, u32 flushedPos = 0) {
    TestRecord r = MakeRecord(f);
    state->WindowPos = windowPos;
    state->FlushedPos = flushedPos;
    return state->DefineFilter(r.flags, r.body.data(), u32(r.body.size()));
  }
  // PendingFilters can hold null slots, so only non-null entries are counted.
  size_t Queued() const {
    size_t n = 0;
    for (FilterInvocation* i : state->PendingFilters) n += i != nullptr;
    return n;
  }
  // Returns the most recently queued invocation; callers must have queued at least one.
  FilterInvocation& Last() {
    FilterInvocation* last = nullptr;
    for (FilterInvocation* i : state->PendingFilters)
      if (i) last = i;
    return *last;
  }
  // The channel is declared before `state`, so it is constructed first and already exists when the
  // Unpacker is built from it.
  lztest::FileChannel channel;
  std::unique_ptr<Unpacker> state = std::make_unique<Unpacker>(channel);
};

TEST(DefineFilter, NewFilterFillsTheInvocation) {
  Filters t;
  TestRecordFields f;
  f.number = 1;
  f.start = 5;
  f.length = 10;
  f.registerMask = 0x41;
  f.registers[0] = 7;
  f.registers[6] = 9;
  f.code = AddOneProgram();
  ASSERT_TRUE(t.Define(f, 1000, 1000));
  FilterInvocation& inv = t.Last();
  EXPECT_EQ(inv.FilterStart, 1005u);
  EXPECT_EQ(inv.FilterLength, 10u);
  EXPECT_FALSE(inv.DeferToNextWrap);
  // Register mask 41h sets R0 to 7 and R6 to 9; R3 is preset to the global area and R4 to the
  // block length 10, and the other registers stay 0.
  const u32 want[7] = {7, 0, 0, kGlobalArea, 10, 0, 9};
  EXPECT_EQ(std::memcmp(inv.Program.InitialRegisters, want, sizeof(want)), 0);
  ASSERT_EQ(inv.Program.GlobalData.size(), kFixedGlobalSize);
  EXPECT_EQ(LoadLe32(inv.Program.GlobalData.data() + 0), 7u);
  EXPECT_EQ(LoadLe32(inv.Program.GlobalData.data() + kGlobalBlockLength), 10u);
  // The invocation runs the definition's compiled commands rather than a copy of its own.
  EXPECT_EQ(inv.Program.SharedCommands, &t.state->FilterDefinitions[0]->Program.Commands);
  // Six commands, the padding bits of the last byte, and the closing RET.
  EXPECT_EQ(inv.Program.CommandCount, 8);
  EXPECT_EQ(t.state->FilterDefinitions[0]->Program.CommandCount, 8);
}

// A record without 80h reuses the last filter number and one without 20h reuses that filter's last
// length. The second use reports a use count of 1, both in R5 and in the global data, and its
// start 3 is added to window position 100.
TEST(DefineFilter, ReusesLastNumberAndLength) {
  Filters t;
  TestRecordFields f;
  f.number = 1;
  f.length = 10;
  f.code = AddOneProgram();
  ASSERT_TRUE(t.Define(f));
  TestRecordFields again;  // no 80h, no 20h
  again.start = 3;
  ASSERT_TRUE(t.Define(again, 100));
  FilterInvocation& inv = t.Last();
  EXPECT_EQ(inv.DefinitionIndex, 0u);
  EXPECT_EQ(inv.FilterLength, 10u);
  EXPECT_EQ(inv.UseCount, 1u);
  EXPECT_EQ(inv.Program.InitialRegisters[5], 1u);
  EXPECT_EQ(LoadLe32(inv.Program.GlobalData.data() + kGlobalUseCount), 1u);
  EXPECT_EQ(inv.FilterStart, 103u);
}

// Flag 40h adds 258 to the coded start: 2 + 258 = 260 past kWindowSize - 10 wraps to 250.
TEST(DefineFilter, FlagFortyAddsTwoHundredFiftyEight) {
  Filters t;
  TestRecordFields f;
  f.number = 1;
  f.start = 2;
  f.length = 1;
  f.code = AddOneProgram();
  TestRecord r = MakeRecord(f);
  t.state->WindowPos = Unpacker::kWindowSize - 10;
  ASSERT_TRUE(t.state->DefineFilter(r.flags | 0x40, r.body.data(), u32(r.body.size())));
  EXPECT_EQ(t.Last().FilterStart, 250u);  // wraps the window end
}

// Number 0 drops every definition, the queued invocations and the remembered lengths, then defines
// the record's code as the only filter, so one definition, one invocation and one length remain.
TEST(DefineFilter, NumberZeroForgetsEverything) {
  Filters t;
  TestRecordFields a;
  a.number = 1;
  a.length = 4;
  a.code = AddOneProgram();
  ASSERT_TRUE(t.Define(a));
  TestRecordFields b = a;
  b.number = 2;
  ASSERT_TRUE(t.Define(b));
  ASSERT_EQ(t.state->FilterDefinitions.size(), 2u);
  TestRecordFields c = a;
  c.number = 0;
  ASSERT_TRUE(t.Define(c));
  EXPECT_EQ(t.state->FilterDefinitions.size(), 1u);
  EXPECT_EQ(t.Queued(), 1u);
  EXPECT_EQ(t.state->LastFilterLengths.size(), 1u);
}

// Each case must fail and leave nothing queued. With codeSize 40000 the record holds no code
// bytes, so the size claims more than the body has.
TEST(DefineFilter, Rejections) {
  struct Case {
    const char* name;
    TestRecordFields fields;
  };
  std::vector<Case> cases;
  {
    TestRecordFields f;
    f.number = 3;  // filter 2 while none exists
    f.code = AddOneProgram();
    cases.push_back({"number beyond the list", f});
  }
  {
    TestRecordFields f;
    f.number = 1;
    f.codeSize = 0;
    cases.push_back({"code size 0", f});
  }
  {
    TestRecordFields f;
    f.number = 1;
    f.codeSize = 65536;
    cases.push_back({"code size 65536", f});
  }
  {
    TestRecordFields f;
    f.number = 1;
    f.codeSize = 40000;
    cases.push_back({"code runs past the record buffer", f});
  }
  {
    TestRecordFields f;
    f.number = 1;
    f.code = AddOneProgram();
    f.dataSize = 8129;
    cases.push_back({"data size 8129", f});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Filters t;
    EXPECT_FALSE(t.Define(c.fields));
    EXPECT_EQ(t.Queued(), 0u);
  }
}

// Number n names filter n - 1, and each number equal to the list size appends a new definition;
// 1025 are accepted, and the 1026th is refused without adding a definition.
TEST(DefineFilter, AtMost1025FilterNumbers) {
  Filters t;
  TestRecordFields f;
  f.length = 1;
  f.code = AddOneProgram();
  for (int n = 1; n <= 1025; n++) {
    f.number = n;
    ASSERT_TRUE(t.Define(f)) << n;
  }
  f.number = 1026;
  EXPECT_FALSE(t.Define(f));
  EXPECT_EQ(t.state->FilterDefinitions.size(), 1025u);
}

// Starts 50 and 99 lie inside the 100 bytes before FlushedPos and are not deferred; starts of 100
// or more are.
TEST(DefineFilter, BlockBeyondTheFreeSpaceIsDeferred) {
  // The flushed position is 100 bytes ahead of the window position: the next flush writes
  // at most those 100 bytes' worth of older data first.
  struct Case {
    u32 start;
    bool defer;
  } cases[] = {{50, false}, {99, false}, {100, true}, {150, true}};
  for (const Case& c : cases) {
    Filters t;
    TestRecordFields f;
    f.number = 1;
    f.start = c.start;
    f.length = 1;
    f.code = AddOneProgram();
    ASSERT_TRUE(t.Define(f, 1000, 1100));
    EXPECT_EQ(t.Last().DeferToNextWrap, c.defer) << c.start;
  }
}

// OutputCount is 64-bit: R6 receives its low 32 bits, while the global area holds all 64. The
// record's data word 5 is counted up to 6 and kept in the definition.
TEST(RunInvocation, KeptGlobalDataOverridesTheRecordsData) {
  Filters t;
  TestRecordFields f;
  f.number = 1;
  f.length = 0;
  f.code = CounterProgram();
  f.data = {5, 0, 0, 0};
  ASSERT_TRUE(t.Define(f));
  t.state->OutputCount = 0x123456789;
  t.state->RunInvocation(t.Last());
  EXPECT_EQ(t.Last().Program.InitialRegisters[6], 0x23456789u);
  EXPECT_EQ(LoadLe64(t.state->Vm.Memory + kGlobalArea + kGlobalOutputPosition), 0x123456789u);
  FilterDefinition& def = *t.state->FilterDefinitions[0];
  ASSERT_EQ(def.Program.GlobalData.size(), kFixedGlobalSize + 4);
  EXPECT_EQ(LoadLe32(def.Program.GlobalData.data() + kFixedGlobalSize), 6u);

  // The second record brings data word 100, yet the counter reads 7: data kept by the previous run
  // replaces the record's data.
  TestRecordFields g;
  g.number = 1;
  g.data = {100, 0, 0, 0};
  ASSERT_TRUE(t.Define(g));
  t.state->OutputCount = 0;
  t.state->RunInvocation(t.Last());
  EXPECT_EQ(LoadLe32(def.Program.GlobalData.data() + kFixedGlobalSize), 7u);
}

// The self jump runs until the step budget ends, after which the definition's first command is
// replaced by RET. The next use (same number and length 8) therefore returns the preset block
// unchanged: 8 bytes at the start of VM memory.
TEST(RunInvocation, AFailedRunDisablesTheDefinition) {
  Filters t;
  TestRecordFields f;
  f.number = 1;
  f.length = 8;
  f.code = TestCode().Op(VM_JMP).Imm(0).Build();  // jumps to itself
  ASSERT_TRUE(t.Define(f));
  t.state->RunInvocation(t.Last());
  EXPECT_EQ(t.state->FilterDefinitions[0]->Program.Commands[0].opcode, u32(VM_RET));
  TestRecordFields g;
  ASSERT_TRUE(t.Define(g));
  FilterResult r = t.state->RunInvocation(t.Last());
  EXPECT_EQ(r.Data, t.state->Vm.Memory);
  EXPECT_EQ(r.Size, 8u);
}

// The Unpacker's window filled with bytes i & FFh; FlushWindow writes to its channel.
struct Flush {
  // Every window byte is its index truncated to 8 bits, so expected output can be computed from
  // positions alone; the large OutputLimit keeps clipping out of the tests that don't set one.
  Flush() {
    u8* w = u().Window;
    for (u32 i = 0; i < Unpacker::kWindowSize; i++) w[i] = u8(i);
    u().OutputLimit = 1 << 30;
  }
  Unpacker& u() { return *filters.state; }
  std::vector<u8>& output() { return filters.channel.output; }
  void SetWindow(u32 pos) { u().WindowPos = pos; }
  // The start is turned into an offset from the current WindowPos, so `start` is an absolute
  // window index. With `first` false the record carries no number and no code and reuses the last
  // filter. WindowPos and FlushedPos are passed through unchanged.
  void Queue(u32 start, u32 length, bool first = true) {
    TestRecordFields f;
    f.number = 1;
    f.start = (start - u().WindowPos) & Unpacker::kWindowMask;
    f.length = int(length);
    if (first) f.code = AddOneProgram();
    else f.number = -1;
    ASSERT_TRUE(filters.Define(f, u().WindowPos, u().FlushedPos));
  }
  // Walks each [from, to) range with wrap-around and adds `add` to the bytes inside [addFrom,
  // addTo) modulo the window; addFrom == addTo marks no byte as filtered.
  std::vector<u8> Expected(std::initializer_list<std::pair<u32, u32>> ranges, u32 addFrom,
                           u32 addTo, int add = 1) {
    std::vector<u8> v;
    const u32 mask = Unpacker::kWindowMask;
    for (auto [from, to] : ranges)
      for (u32 i = from; i != to; i = (i + 1) & mask) {
        bool inBlock = ((i - addFrom) & mask) < ((addTo - addFrom) & mask);
        v.push_back(u8(u8(i) + (inBlock ? add : 0)));
      }
    return v;
  }
  Filters filters;
};

// All 1000 bytes are written with 100..149 filtered, and the flushed position and output count
// both reach 1000.
TEST(FlushWindow, FiltersABlockInTheMiddle) {
  Flush t;
  t.u().WindowPos = 0;
  t.Queue(100, 50);
  t.u().WindowPos = 1000;
  t.u().FlushWindow();
  EXPECT_EQ(t.output(), t.Expected({{0, 1000}}, 100, 150));
  EXPECT_EQ(t.u().FlushedPos, 1000u);
  EXPECT_EQ(t.u().OutputCount, 1000);
  EXPECT_EQ(t.filters.Queued(), 0u);
}

// WindowPos 120 lies inside the block, so only the 100 bytes before it are written and the
// invocation stays queued. The second flush appends the rest, so the output is checked as a whole.
TEST(FlushWindow, HoldsBackAnIncompleteBlock) {
  Flush t;
  t.Queue(100, 50);
  t.u().WindowPos = 120;
  t.u().FlushWindow();
  EXPECT_EQ(t.output().size(), 100u);
  EXPECT_EQ(t.u().FlushedPos, 100u);
  EXPECT_EQ(t.filters.Queued(), 1u);
  t.u().WindowPos = 1000;
  t.u().FlushWindow();
  EXPECT_EQ(t.output(), t.Expected({{0, 1000}}, 100, 150));
}

// The block starts at 2000, beyond the decoded data, so the first flush writes 0..999 unfiltered
// and keeps the invocation for the flush that reaches 3000.
TEST(FlushWindow, BlockAheadOfTheDataWaits) {
  Flush t;
  t.Queue(2000, 50);
  t.u().WindowPos = 1000;
  t.u().FlushWindow();
  EXPECT_EQ(t.output(), t.Expected({{0, 1000}}, 0, 0));
  EXPECT_EQ(t.filters.Queued(), 1u);
  t.u().WindowPos = 3000;
  t.u().FlushWindow();
  EXPECT_EQ(t.output(), t.Expected({{0, 3000}}, 2000, 2050));
}

// The block is within the flushed range yet written unfiltered; the flush only clears the flag and
// leaves the invocation queued.
TEST(FlushWindow, DeferredBlockIsSkippedOnce) {
  Flush t;
  t.Queue(100, 50);
  t.filters.Last().DeferToNextWrap = true;
  t.u().WindowPos = 1000;
  t.u().FlushWindow();
  EXPECT_EQ(t.output(), t.Expected({{0, 1000}}, 0, 0));
  EXPECT_EQ(t.filters.Queued(), 1u);
  EXPECT_FALSE(t.filters.Last().DeferToNextWrap);
}

// The second invocation runs on the first one's result, so each byte of the block grows by 2.
TEST(FlushWindow, ChainsInvocationsOnTheSameBlock) {
  Flush t;
  t.Queue(100, 50);
  t.Queue(100, 50, false);
  t.u().WindowPos = 1000;
  t.u().FlushWindow();
  EXPECT_EQ(t.output(), t.Expected({{0, 1000}}, 100, 150, 2));
  EXPECT_EQ(t.filters.Queued(), 0u);
}

// The block runs from kWindowSize - 10h across the end to 10h, and the output covers kWindowSize -
// 100h through 100h in one piece.
TEST(FlushWindow, BlockWrapsTheWindowEnd) {
  Flush t;
  t.u().WindowPos = t.u().FlushedPos = Unpacker::kWindowSize - 0x100;
  t.Queue(Unpacker::kWindowSize - 0x10, 0x20);
  t.u().WindowPos = 0x100;
  t.u().FlushWindow();
  EXPECT_EQ(t.output(),
            t.Expected({{Unpacker::kWindowSize - 0x100, 0x100}}, Unpacker::kWindowSize - 0x10, 0x10));
  EXPECT_EQ(t.u().FlushedPos, 0x100u);
}

// The output stops at the block end 150: the filtered block is written whole past the limit 120,
// nothing after it is written, and the count is 150.
TEST(FlushWindow, FilteredResultIsNotClippedToTheLimit) {
  Flush t;
  t.u().OutputLimit = 120;
  t.Queue(100, 50);
  t.u().WindowPos = 1000;
  t.u().FlushWindow();
  EXPECT_EQ(t.output(), t.Expected({{0, 150}}, 100, 150));
  EXPECT_EQ(t.u().OutputCount, 150);
}

// Only 10 bytes reach the channel, but OutputCount advances by all 100.
TEST(FlushWindow, UnfilteredOutputIsClippedButCounted) {
  Flush t;
  t.u().OutputLimit = 10;
  t.u().WindowPos = 100;
  t.u().FlushWindow();
  EXPECT_EQ(t.output().size(), 10u);
  EXPECT_EQ(t.u().OutputCount, 100);
}

}  // namespace
