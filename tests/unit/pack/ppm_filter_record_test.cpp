// Filter records inside PPM blocks (escape code 3): read with the PPM model, then defined
// and run like records of LZ blocks. Streams come from the test-side writers.
#include <gtest/gtest.h>

#include <vector>

#include "pack/filter_record.h"
#include "pack/standard_filter_programs.h"
#include "unit/pack/ppm_block_writer.h"
#include "unit/unpack/unpack_test_util.h"
#include "unpack/standard_filters.h"

namespace {

using lztest::Decoder;
using lztest::StreamWriter;
using ppmtest::PpmBlockWriter;

// Escape, code 3, the flag byte, the record's length code and its body, as PPM bytes.
void PutRecord(PpmBlockWriter& ppm, const FilterRecordFields& f, size_t cut = 0) {
  std::vector<u8> bytes = FilterRecordLz(EncodeFilterRecord(f));
  ppm.Raw(ppm.escape());
  ppm.Raw(3);
  for (size_t i = 0; i + cut < bytes.size(); i++) ppm.Raw(bytes[i]);
}

TEST(PpmFilterRecord, DeltaBlockInsidePpm) {
  StreamWriter w;
  PpmBlockWriter ppm(w);
  ppm.Start(3, 0);
  ppm.Literals({'a', 'b'});
  FilterRecordFields f;
  f.number = 0;
  f.length = 4;
  FilterRegisters regs = StandardFilterRegisters(kFilterDelta, 4, 2, 0);
  f.registerMask = regs.mask;
  for (int i = 0; i < 7; i++) f.registers[i] = regs.value[i];
  f.code = StandardFilterCode(kFilterDelta);
  PutRecord(ppm, f);
  ppm.Literals({1, 2, 3, 4, 'z'});
  ppm.EndOfFile();
  Decoder d;
  // Delta with two channels turns 1 2 3 4 into FF FD FD F9.
  EXPECT_EQ(d.File(w.Finish()), (std::vector<u8>{'a', 'b', 0xFF, 0xFD, 0xFD, 0xF9, 'z'}));
}

TEST(PpmFilterRecord, LongRecordWithSixteenBitLength) {
  StreamWriter w;
  PpmBlockWriter ppm(w);
  ppm.Start(3, 0);
  FilterRecordFields f;
  f.number = 0;
  f.length = 3;
  f.code = StandardFilterCode(kFilterX86Call);
  f.data = std::vector<u8>(300, 7);  // body over 262 bytes: the 16-bit length form
  PutRecord(ppm, f);
  ppm.Literals({'x', 'y', 'z', '!'});
  ppm.EndOfFile();
  Decoder d;
  EXPECT_EQ(d.File(w.Finish()), (std::vector<u8>{'x', 'y', 'z', '!'}));
  EXPECT_EQ(d.unpacker->FilterDefinitions.size(), 1u);
}

TEST(PpmFilterRecord, RejectedRecordEndsTheFile) {
  StreamWriter w;
  PpmBlockWriter ppm(w);
  ppm.Start(3, 0);
  ppm.Literals({'o', 'k'});
  FilterRecordFields f;
  f.number = 5;  // filter 5 while none is defined
  PutRecord(ppm, f);
  ppm.Literals({'n', 'o'});
  ppm.EndOfFile();
  Decoder d;
  EXPECT_EQ(d.File(w.Finish()), (std::vector<u8>{'o', 'k'}));
}

}  // namespace
