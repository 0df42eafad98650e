// Writes the seed inputs of the LZ fuzz target (tests/fuzz/seeds/fuzz_lz) from the test
// writer. Not a test: run it with
//   test_unpack --gtest_also_run_disabled_tests --gtest_filter=FuzzSeeds.*
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lz_stream_writer.h"

namespace {

using lztest::FlatTables;
using lztest::StreamWriter;

// Writes the option byte first, then the packed stream, into the seed directory under the source
// tree; a failed open stops only this helper, not the test.
void Save(const std::string& name, u8 options, const std::vector<u8>& packed) {
  std::string path = std::string(TOVU_SOURCE_DIR) + "/tests/fuzz/seeds/fuzz_lz/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fputc(options, f);
  std::fwrite(packed.data(), 1, packed.size(), f);
  std::fclose(f);
}

TEST(FuzzSeeds, DISABLED_Write) {
  {
    StreamWriter w;
    w.Tables(FlatTables());
    for (char c : std::string("abracadabra, abracadabra")) w.Literal(u8(c));
    w.LongMatch(12, 11);
    w.ShortMatch(4);
    w.RepeatMatch(1, 7);
    w.RepeatLast();
    w.LongMatch(40, 33, true);
    w.EndOfFile(false);
    Save("literals_and_matches", 0x00, w.Finish());
  }
  {
    StreamWriter w;
    auto t = FlatTables();
    // Zeroing 140 main lengths lets the run form work: they become one 138-long zero run (symbol
    // 19) and two plain zero entries, while the other lengths repeat 9 as symbol 16/17 runs.
    for (u32 i = 100; i < 240; i++) t.main()[i] = 0;
    w.Tables(t, false, true);
    for (u32 i = 0; i < 60; i++) w.Literal(u8(i));
    // With delta set, each length is sent as its difference from the set just adopted.
    w.NewTables(FlatTables(), true);
    w.LongMatch(100, 50);
    w.EndOfFile(true);
    Save("runs_and_new_tables", 0x10, w.Finish());
  }
  {
    StreamWriter w;
    w.Tables(FlatTables());
    for (u32 i = 0; i < 300; i++) w.Literal(u8(i * 7));
    for (u32 i = 0; i < 40; i++) w.LongMatch(258, 1 + i * 5);
    w.EndOfFile(false);
    auto first = w.NextFile();
    for (u32 i = 0; i < 20; i++) w.RepeatMatch(i % 4, 10 + i);
    w.EndOfFile(false);
    auto second = w.NextFile();
    std::vector<u8> both = first;
    // Pads the first file with zeros to the longer size and appends the second, then pads again,
    // so both halves are max(first, second) bytes long.
    both.resize(std::max(first.size(), second.size()));
    both.insert(both.end(), second.begin(), second.end());
    both.resize(2 * std::max(first.size(), second.size()));
    Save("two_solid_files", 0x01, both);
  }
}

}  // namespace
