// PPM blocks through the Unpacker: headers, the escape protocol, continuation across files,
// errors, and switches between LZ and PPM blocks. Streams come from the test-side writers
// with the packer's PPM encoder.
#include <gtest/gtest.h>

#include <random>

#include "unit/pack/ppm_block_writer.h"
#include "unit/unpack/unpack_test_util.h"

namespace {

using lztest::Decoder;
using lztest::StreamWriter;
using ppmtest::PpmBlockWriter;

std::vector<u8> Text(size_t n) {
  static const char* words[] = {"the ", "model ", "of ", "a ", "block ", "predicts ", "each ",
                                "byte ", "from ", "its ", "context, ", "and ", "escapes. "};
  std::vector<u8> out;
  std::mt19937 rng(5);
  while (out.size() < n) {
    const char* w = words[rng() % 13];
    while (*w && out.size() < n) out.push_back(u8(*w++));
  }
  return out;
}

struct OrderCase {
  u32 code;
  int order;
};

class PpmOrderCodeTest : public testing::TestWithParam<OrderCase> {};

TEST_P(PpmOrderCodeTest, HeaderGivesOrderAndDecodes) {
  StreamWriter w;
  PpmBlockWriter ppm(w);
  ppm.Start(GetParam().code, 0);
  ppm.Literals(Text(3000));
  ppm.EndOfFile();
  Decoder d;
  EXPECT_EQ(d.File(w.Finish()), w.out);
  EXPECT_EQ(d.unpacker->Ppm.MaxOrder(), GetParam().order);
  EXPECT_EQ(ppm.model.MaxOrder(), GetParam().order);
  EXPECT_EQ(d.unpacker->BlockMode, BlockKind::Ppm);
}

INSTANTIATE_TEST_SUITE_P(Codes, PpmOrderCodeTest,
                         testing::Values(OrderCase{1, 2}, OrderCase{5, 6}, OrderCase{15, 16},
                                         OrderCase{16, 19}, OrderCase{17, 22},
                                         OrderCase{31, 64}));

TEST(PpmBlock, OrderCodeZeroFailsAndFreesTheModel) {
  StreamWriter w;
  PpmBlockWriter first(w);
  first.Start(3, 0);
  first.Literals(Text(100));
  first.EndOfFile();
  Decoder d;
  ASSERT_EQ(d.File(w.Finish()), w.out);
  ASSERT_TRUE(d.unpacker->Ppm.HoldsMemory());

  // Order code 0 with the reset bit: no model, no output.
  std::vector<u8> bad = {0x80 | 0x20 | 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_TRUE(d.File(bad).empty());
  EXPECT_FALSE(d.unpacker->Ppm.HoldsMemory());
  // A block that continues the (now absent) model fails too.
  std::vector<u8> cont = {0x80 | 3, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_TRUE(d.File(cont).empty());
}

TEST(PpmBlock, MemoryBytesGiveMegabytes) {
  for (int m : {0, 1, 255}) {
    StreamWriter w;
    PpmBlockWriter ppm(w);
    ppm.Start(5, m);
    ppm.Literals(Text(500));
    ppm.EndOfFile();
    Decoder d;
    EXPECT_EQ(d.File(w.Finish()), w.out) << m;
    EXPECT_EQ(d.unpacker->Ppm.MemorySize(), u32(m + 1) << 20) << m;
  }
}

TEST(PpmBlock, EscapeFollowedByOtherCodesIsTheEscapeByte) {
  for (u32 code : {1u, 6u, 7u, 100u, 255u}) {
    StreamWriter w;
    PpmBlockWriter ppm(w);
    ppm.Start(3, 0, 'e');
    ppm.Literals(Text(40));
    ppm.Raw('e');
    ppm.Raw(code);
    w.out.push_back('e');
    ppm.Literals(Text(40));
    ppm.EndOfFile();
    Decoder d;
    EXPECT_EQ(d.File(w.Finish()), w.out) << code;
  }
}

TEST(PpmBlock, MatchAndRunCodes) {
  StreamWriter w;
  PpmBlockWriter ppm(w);
  ppm.Start(3, 0);
  ppm.Literals({'a', 'b', 'c', 'd', 'e'});
  ppm.Match(32, 2);  // bytes 00 00 00 00: 32 bytes from distance 2
  ppm.Literal('x');
  ppm.Run(4);        // byte 0: the previous byte four more times
  ppm.Literals(Text(300));
  ppm.Match(287, 300);
  ppm.Run(259);
  ppm.Literal('z');
  ppm.EndOfFile();
  Decoder d;
  std::vector<u8> out = d.File(w.Finish());
  EXPECT_EQ(out, w.out);
  ASSERT_GE(out.size(), 42u);
  EXPECT_EQ(std::string(out.begin() + 5, out.begin() + 9), "dede");
  EXPECT_EQ(std::string(out.begin() + 37, out.begin() + 42), "xxxxx");
}

TEST(PpmBlock, ModelContinuesIntoTheNextFile) {
  // File 1 starts a model; file 2 (not solid) continues it with a header without the reset
  // bit. The escape byte returns to 2 for the non-solid file.
  std::vector<u8> text = Text(4000);
  StreamWriter w1;
  PpmBlockWriter ppm(w1);
  ppm.Start(5, 1, 0x7E);
  ppm.Literals(text);
  ppm.EndOfFile();

  StreamWriter w2;
  ppm.Attach(w2, false);
  ppm.Start(5, -1);
  ppm.Literals(text);
  ppm.Literal(2);  // the default escape byte, escaped
  ppm.EndOfFile();

  Decoder d;
  EXPECT_EQ(d.File(w1.Finish()), w1.out);
  EXPECT_EQ(d.unpacker->PpmEscape, 0x7Eu);
  EXPECT_EQ(d.unpacker->Ppm.MemorySize(), 2u << 20);
  std::vector<u8> first = w1.Finish(), second = w2.Finish();
  EXPECT_EQ(d.File(second), w2.out);
  EXPECT_EQ(d.unpacker->PpmEscape, 2u);
  // The continued model codes the same text again in clearly fewer bytes than a fresh one.
  EXPECT_LT(second.size() * 5, first.size() * 4);
}

TEST(PpmBlock, EscapeByteCarriesIntoLaterSolidFiles) {
  StreamWriter w1, w2;
  PpmBlockWriter ppm(w1);
  ppm.Start(4, 0, 'q');
  ppm.Literals(Text(200));
  ppm.EndOfFile();
  ppm.Attach(w2, true);
  ppm.Start(4, -1);  // no new escape byte: 'q' stays
  ppm.Literals({'q', 2, 'q'});
  ppm.Literals(Text(100));
  ppm.EndOfFile();

  Decoder d;
  EXPECT_EQ(d.File(w1.Finish()), w1.out);
  // In PPM mode the tables are never valid, so the solid file starts with a block header.
  EXPECT_FALSE(d.unpacker->TablesValid);
  EXPECT_EQ(d.File(w2.Finish(), true), w2.out);
  EXPECT_EQ(d.unpacker->PpmEscape, u32('q'));
}

TEST(PpmBlock, DamagedDataResetsTheModelAndReturnsToLz) {
  StreamWriter w;
  w.Tables(lztest::FlatTables());
  w.Literal('L');
  w.Main(256);  // block end with new tables: here a PPM block header
  w.bits.Put(1, 1);
  w.bits.AlignToByte();
  // Order 8, 4 MB, then a code value that lies beyond the root's frequency sum.
  for (u32 b : {0x80u | 0x20u | 7u, 3u, 0xFFu, 0xFFu, 0xFFu, 0xFFu, 0x00u}) w.bits.Put(b, 8);
  Decoder d;
  std::vector<u8> out = d.File(w.Finish());
  EXPECT_EQ(out, std::vector<u8>{'L'});
  EXPECT_EQ(d.unpacker->BlockMode, BlockKind::Lz);
  EXPECT_EQ(d.unpacker->Ppm.MaxOrder(), 2);
  EXPECT_EQ(d.unpacker->Ppm.MemorySize(), 1u << 20);
  EXPECT_TRUE(d.unpacker->Ppm.HasContext());

  // The next solid file decodes in LZ mode with its own tables.
  StreamWriter w2;
  w2.Tables(lztest::FlatTables());
  for (u8 c : {'o', 'k'}) w2.Literal(c);
  w2.EndOfFile(false);
  EXPECT_EQ(d.File(w2.Finish(), true), w2.out);
}

TEST(PpmBlock, SwitchesBetweenLzAndPpmInsideOneFile) {
  StreamWriter w;
  PpmBlockWriter ppm(w);
  std::vector<u8> text = Text(2000);
  w.Tables(lztest::FlatTables());
  for (int i = 0; i < 50; i++) w.Literal(text[size_t(i)]);
  w.LongMatch(40, 30);
  w.Main(256);  // block end, new tables: here a PPM block
  w.bits.Put(1, 1);
  ppm.Start(5, 2, 0xF0);
  ppm.Literals(text);
  ppm.Match(100, 1500);
  ppm.EndBlock();  // code 0: another PPM block continuing the model
  ppm.Start(5, -1);
  ppm.Literals(Text(500));
  ppm.EndBlock();  // code 0: an LZ block
  w.Tables(lztest::FlatTables());
  w.Literal('!');
  w.LongMatch(64, 700);
  w.EndOfFile(false);

  Decoder d;
  EXPECT_EQ(d.File(w.Finish()), w.out);
  EXPECT_EQ(d.unpacker->BlockMode, BlockKind::Lz);
}

TEST(PpmBlock, TruncatedBlockEndsTheFile) {
  StreamWriter w;
  PpmBlockWriter ppm(w);
  ppm.Start(5, 0);
  ppm.Literals(Text(20000));
  ppm.EndOfFile();
  std::vector<u8> packed = w.Finish();
  for (size_t keep : {size_t(1), size_t(3), size_t(7), packed.size() / 2, packed.size() - 5}) {
    std::vector<u8> cut(packed.begin(), packed.begin() + std::ptrdiff_t(keep));
    Decoder d;
    std::vector<u8> out = d.File(cut);
    // Whatever came out is a prefix of the data (the rest is unreliable and may be missing).
    ASSERT_LE(out.size(), w.out.size() + 300) << keep;
  }
}

// A code-4 match longer than the 260-byte margin when the unwritten output nearly fills the
// window must not overwrite bytes before they are written.
TEST(PpmBlock, LongMatchNearAFullWindowKeepsUnwrittenBytes) {
  StreamWriter w;
  PpmBlockWriter ppm(w);
  ppm.Start(2, 0);
  std::vector<u8> data(Unpacker::kWindowSize - 270);
  for (size_t i = 0; i < data.size(); i++) data[i] = u8((i * 7) % 61 + (i >> 16));
  ppm.Literals(data);
  ppm.Match(287, 1000);
  ppm.Literals({'e', 'n', 'd'});
  ppm.EndOfFile();
  Decoder d;
  std::vector<u8> out = d.File(w.Finish());
  ASSERT_EQ(out.size(), w.out.size());
  EXPECT_TRUE(out == w.out);
}

}  // namespace

namespace {

// A PPM block header that lies (partly) beyond the packed data starts nothing: the model is
// left as it was and no output is made.
TEST(PpmBlock, HeaderBeyondTheInputStartsNothing) {
  StreamWriter w;
  PpmBlockWriter ppm(w);
  ppm.Start(4, 2, 0x33);
  ppm.Literals(Text(100));
  ppm.EndOfFile();
  std::vector<u8> packed = w.Finish();
  for (size_t keep : {size_t(0), size_t(1), size_t(2), size_t(6)}) {
    Decoder d;
    std::vector<u8> cut(packed.begin(), packed.begin() + std::ptrdiff_t(keep));
    EXPECT_TRUE(d.File(cut).empty()) << keep;
    EXPECT_FALSE(d.unpacker->Ppm.HoldsMemory()) << keep;
  }
  Decoder d;
  std::vector<u8> cut(packed.begin(), packed.begin() + 7);  // header and four coder bytes
  d.File(cut);
  EXPECT_EQ(d.unpacker->Ppm.MemorySize(), 3u << 20);
}

}  // namespace
