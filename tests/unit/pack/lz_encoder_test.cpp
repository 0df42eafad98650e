// LZ encoder: round trips through the Unpacker at every level, solid sequences, and proof
// that each coding tool of the stream is chosen where the data calls for it.
#include <gtest/gtest.h>

#include "lz_roundtrip_support.h"
#include "lz_test_data.h"

using namespace lztest;

namespace {

struct Input {
  const char* name;
  std::vector<u8> (*make)();
};

const Input kInputs[] = {
    {"Empty", [] { return std::vector<u8>(); }},
    {"OneByte", [] { return std::vector<u8>{0x5A}; }},
    {"TwoBytes", [] { return std::vector<u8>{7, 7}; }},
    {"ZeroRun", [] { return Run(300000, 0); }},
    {"Random", [] { return RandomBytes(70000, 1); }},
    {"Text", [] { return Text(120000, 2); }},
    {"Binary", [] { return Binary(120000, 3); }},
    {"AlignedRecords", [] { return AlignedRecords(100000, 4); }},
    {"LongMatches", [] { return RepeatedBlock(200000, 3000, 5); }},
    {"Mixed", [] { return Concat({Text(40000, 6), RandomBytes(20000, 7), Binary(40000, 8), Run(1000, 0xFF)}); }},
};

class LzLevel : public testing::TestWithParam<int> {};

TEST_P(LzLevel, RoundTripsEveryInput) {
  for (const Input& in : kInputs) {
    std::vector<u8> data = in.make();
    LzEncoder enc(GetParam());
    auto packed = PackFiles(enc, {data}, false);
    auto out = UnpackFiles(packed, false);
    ASSERT_EQ(out[0].size(), data.size()) << in.name;
    EXPECT_TRUE(out[0] == data) << in.name;
  }
}

TEST_P(LzLevel, SolidSequenceOfSmallFiles) {
  std::vector<std::vector<u8>> files;
  for (u32 i = 0; i < 40; i++) {
    switch (i % 5) {
      case 0: files.push_back(Text(500 + i * 97, i)); break;
      case 1: files.push_back(Binary(300 + i * 31, i)); break;
      case 2: files.push_back(std::vector<u8>()); break;
      case 3: files.push_back(RandomBytes(1 + i, i)); break;
      default: files.push_back(Text(5000, 1)); break;  // repeats an earlier file exactly
    }
  }
  LzEncoder enc(GetParam());
  auto packed = PackFiles(enc, files, true);
  auto out = UnpackFiles(packed, true);
  for (size_t i = 0; i < files.size(); i++) EXPECT_TRUE(out[i] == files[i]) << "file " << i;
  // The repeated file costs next to nothing in a solid stream.
  EXPECT_LT(packed[9].packed.size(), 40u);
}

TEST_P(LzLevel, NonSolidFilesStandAlone) {
  std::vector<std::vector<u8>> files = {Text(20000, 9), Text(20000, 9), Binary(9000, 10)};
  LzEncoder enc(GetParam());
  auto packed = PackFiles(enc, files, false);
  auto out = UnpackFiles(packed, false);  // a fresh decoder for each file
  for (size_t i = 0; i < files.size(); i++) EXPECT_TRUE(out[i] == files[i]) << "file " << i;
}

INSTANTIATE_TEST_SUITE_P(Levels, LzLevel, testing::Range(1, 6));

// More than the 4 MB window: the decoder's window wraps and the encoder's buffer slides;
// blocks of 300000 bytes repeat at distances beyond the last length bonus limit.
TEST(LzEncoder, InputLargerThanWindow) {
  std::vector<u8> data = RepeatedBlock((4u << 20) + 300001, 300000, 11);
  for (int level : {1, 5}) {
    LzEncoder enc(level);
    auto packed = PackFiles(enc, {data}, false);
    auto out = UnpackFiles(packed, false);
    EXPECT_TRUE(out[0] == data) << "level " << level;
    EXPECT_LT(packed[0].packed.size(), 400000u) << "level " << level;
    EXPECT_GT(enc.stats().longMatchBonus, 0u);
  }
}

// Sizes at the window edge, fed in pieces of odd sizes into a solid sequence.
TEST(LzEncoder, WindowEdgeSizesFedInPieces) {
  std::vector<std::vector<u8>> files = {Text((4u << 20) - 1, 12), Binary(2 * 65536 + 1, 13)};
  LzEncoder enc(1);
  std::vector<PackedFile> packed;
  for (size_t i = 0; i < files.size(); i++) {
    enc.beginFile(i > 0);
    PackedFile f{{}, files[i].size()};
    for (size_t pos = 0; pos < files[i].size();) {
      size_t n = std::min<size_t>(777777, files[i].size() - pos);
      enc.feed(files[i].data() + pos, n, f.packed);
      pos += n;
    }
    enc.endFile(f.packed);
    packed.push_back(std::move(f));
  }
  auto out = UnpackFiles(packed, true);
  for (size_t i = 0; i < files.size(); i++) EXPECT_TRUE(out[i] == files[i]) << "file " << i;
}

// Positions past 3 GB are moved down before more data comes in; a stream that crosses that
// point still references the right bytes.
TEST(LzEncoder, PositionsMovedDownInLongStreams) {
  std::vector<u8> data = Concat({Text(1500000, 40), RepeatedBlock(1500000, 100000, 41)});
  for (int level : {1, 4}) {
    LzEncoder enc(level);
    enc.matchFinder().startAt(MatchFinder::kRebaseLimit - (1u << 20));
    PackedFile f{{}, data.size()};
    enc.beginFile(false);
    for (size_t pos = 0; pos < data.size(); pos += 1u << 20)
      enc.feed(data.data() + pos, std::min<size_t>(1u << 20, data.size() - pos), f.packed);
    enc.endFile(f.packed);
    EXPECT_LT(enc.matchFinder().end(), MatchFinder::kRebaseLimit);
    EXPECT_TRUE(UnpackFiles({f}, false)[0] == data) << "level " << level;
  }
}

// The same input gives the same bytes: installers built twice are identical.
TEST(LzEncoder, OutputIsDeterministic) {
  std::vector<u8> data = kInputs[9].make();
  for (int level : {2, 4}) {
    LzEncoder a(level), b(level);
    EXPECT_TRUE(PackFiles(a, {data}, false)[0].packed == PackFiles(b, {data}, false)[0].packed);
  }
}

TEST(LzEncoder, MethodByteFollowsLevel) {
  for (int level = 1; level <= 5; level++) EXPECT_EQ(LzEncoder::MethodByte(level), '0' + level);
  EXPECT_EQ(LzEncoder::MethodByte(9), '5');
  EXPECT_EQ(LzEncoder().methodByte(), '3');
}

// Each tool of the format is chosen somewhere on data made for it.
TEST(LzEncoder, UsesEveryCodingTool) {
  std::vector<u8> data = Concat({Text(150000, 20), Binary(150000, 21), AlignedRecords(150000, 22),
                                 RandomBytes(30000, 23), RepeatedBlock(600000, 300000, 24)});
  for (int level : {3, 5}) {
    LzEncoder enc(level);
    auto packed = PackFiles(enc, {data}, false);
    ASSERT_TRUE(UnpackFiles(packed, false)[0] == data);
    const LzStats& s = enc.stats();
    SCOPED_TRACE(testing::Message() << "level " << level);
    EXPECT_GT(s.literals, 0u);
    EXPECT_GT(s.lastMatches, 0u);
    for (int k = 0; k < 4; k++) EXPECT_GT(s.repeatMatches[k], 0u) << "repeat " << k;
    EXPECT_GT(s.shortMatches, 0u);
    EXPECT_GT(s.longMatches, 0u);
    EXPECT_GT(s.longMatchBonus, 0u);
    EXPECT_GT(s.lowDistanceRepeats, 0u);
    EXPECT_GT(s.lowDistanceCodes, 0u);
    EXPECT_GT(s.tablesInsideFile, 0u);
    EXPECT_GT(s.deltaTableSets, 0u);
    EXPECT_EQ(s.endKeepTables + s.endNewTables, 1u);
  }
}

// The end-of-file code announces fresh tables when the next file looks nothing like the
// tables in force, and keeps them for a similar file.
TEST(LzEncoder, EndOfFileCodeChoosesTablesForNextFile) {
  std::vector<std::vector<u8>> files = {Text(30000, 30), Text(30000, 31), RandomBytes(30000, 32),
                                        Text(30000, 33)};
  LzEncoder enc(3);
  auto packed = PackFiles(enc, files, true);
  auto out = UnpackFiles(packed, true);
  for (size_t i = 0; i < files.size(); i++) EXPECT_TRUE(out[i] == files[i]) << "file " << i;
  EXPECT_GT(enc.stats().endKeepTables, 0u);
  EXPECT_GT(enc.stats().endNewTables, 0u);
}

}  // namespace
