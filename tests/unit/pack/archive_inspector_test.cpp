// The inspector behind `tovu-pack list` and `test`: good archives in every mode pass, and
// damaged ones (flipped bytes in data and headers, truncation, broken block sizes, a wrong
// password, a missing volume) fail with a checksum code, without hanging or reading wild.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "pack/archive_builder.h"
#include "pack/archive_inspector.h"
#include "pack_tree.h"
#include "read_back.h"

using namespace packtest;

namespace {

struct Built {
  std::vector<std::string> volumes;
};

Built Build(const TempDir& dir, BuildOptions options, const std::string& name = "a.vyk") {
  std::vector<TreeItem> items = {
      {"one.txt", std::vector<u8>(3000, 'A')},
      {"sub/two.bin", lztest::Binary(50000, 2)},
      {"sub/three.txt", lztest::Text(40000, 3)},
      {"sub/empty/", {}},
  };
  if (!std::filesystem::exists(dir / "in")) MakeTree(dir / "in", items);
  options.script = "Title=x\n";
  PackLog log;
  ArchiveBuilder builder(options, log);
  EXPECT_TRUE(builder.addPath((dir / "in" / ".").string()));
  EXPECT_TRUE(builder.write((dir / name).string()));
  return {builder.volumes()};
}

struct Inspected {
  int code = 0;
  bool opened = false;
  bool complete = false;
  std::vector<ListedEntry> entries;
  std::vector<std::string> lines;
};

Inspected Inspect(const std::string& path, bool test, std::u16string_view password = {}) {
  Inspected r;
  PackLog log;
  ArchiveInspector inspector(log, test);
  if (!password.empty()) inspector.setPassword(password);
  r.opened = inspector.open(path);
  if (r.opened) {
    ListedEntry e;
    while (inspector.next(e)) r.entries.push_back(e);
    r.complete = inspector.complete();
  }
  r.code = log.exitCode();
  r.lines = log.lines();
  return r;
}

void Rewrite(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

size_t Find(const std::vector<u8>& bytes, std::string_view what) {
  auto it = std::search(bytes.begin(), bytes.end(), what.begin(), what.end());
  EXPECT_NE(it, bytes.end()) << what;
  return size_t(it - bytes.begin());
}

struct GoodMode {
  const char* name;
  int level;
  bool solid;
  const char16_t* password;
  bool encryptHeaders;
  u64 volumeSize;
};

const GoodMode kGood[] = {
    {"Stored", 0, false, u"", false, 0},
    {"Solid", 3, true, u"", false, 0},
    {"Encrypted", 2, false, u"pw", false, 0},
    {"EncryptedHeadersSolid", 4, true, u"pw", true, 0},
    {"Volumes", 0, false, u"", false, 20000},
    {"EncryptedSolidVolumes", 1, true, u"pw", true, 5000},
};

class InspectGood : public testing::TestWithParam<GoodMode> {};

TEST_P(InspectGood, ListsAndTestsClean) {
  const GoodMode& m = GetParam();
  TempDir dir;
  BuildOptions o;
  o.level = m.level;
  o.solid = m.solid;
  o.password = m.password;
  o.encryptHeaders = m.encryptHeaders;
  o.volumeSize = m.volumeSize;
  Built b = Build(dir, o);
  if (m.volumeSize) {
    EXPECT_GT(b.volumes.size(), 2u);
  }
  for (bool test : {false, true}) {
    Inspected r = Inspect(b.volumes[0], test, m.password);
    EXPECT_EQ(r.code, 0) << (r.lines.empty() ? "" : r.lines[0]);
    EXPECT_TRUE(r.complete);
    ASSERT_EQ(r.entries.size(), 5u);
    EXPECT_EQ(r.entries[0].name, "one.txt");
    EXPECT_EQ(r.entries[3].name, "sub\\two.bin");
    EXPECT_EQ(r.entries[3].unpackedSize, 50000u);
    EXPECT_EQ(r.entries[4].name, "sub");
    for (const ListedEntry& e : r.entries)
      EXPECT_EQ(e.verdict, test ? ListedEntry::Verdict::kOk : ListedEntry::Verdict::kNotTested)
          << e.name;
    if (m.volumeSize && !test) {
      int split = 0;
      for (const ListedEntry& e : r.entries) split += e.parts > 1;
      EXPECT_GT(split, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, InspectGood, testing::ValuesIn(kGood),
                         [](const testing::TestParamInfo<GoodMode>& p) {
                           return std::string(p.param.name);
                         });

struct Damage {
  const char* name;
  int level;
  bool solid;
  // Changes the archive bytes; returns false to skip the test run.
  void (*apply)(std::vector<u8>& bytes);
};

const Damage kDamage[] = {
    {"StoredDataByte", 0, false, [](std::vector<u8>& b) { b[Find(b, "AAAAAAAA") + 100] ^= 1; }},
    {"CompressedDataByte", 3, true,
     [](std::vector<u8>& b) { b[Find(b, "sub\\two.bin") + 200] ^= 0x10; }},
    {"HeaderNameByte", 0, false, [](std::vector<u8>& b) { b[Find(b, "sub\\three")] ^= 0x20; }},
    {"TruncatedInData", 0, false, [](std::vector<u8>& b) { b.resize(Find(b, "AAAAAAAA") + 10); }},
    {"TruncatedInHeader", 0, false,
     [](std::vector<u8>& b) { b.resize(Find(b, "sub\\three") + 3); }},
    {"HeaderSizeBelowSeven", 0, false,
     [](std::vector<u8>& b) {
       size_t name = Find(b, "sub\\three");
       size_t header = name - 32;  // fixed part of a file header before its name
       b[header + 5] = 3;
       b[header + 6] = 0;
     }},
    {"PackedSizeLoopsBack", 0, false,
     [](std::vector<u8>& b) {
       size_t header = Find(b, "sub\\three") - 32;
       // A packed size that wraps the next block start around to before this block.
       for (int i = 7; i < 11; i++) b[header + size_t(i)] = 0xFF;
       b[header + 32 - 4 - 4 + 4] |= 0;  // attributes untouched
     }},
};

class InspectDamaged : public testing::TestWithParam<Damage> {};

TEST_P(InspectDamaged, TestFailsWithAChecksumCode) {
  const Damage& d = GetParam();
  TempDir dir;
  BuildOptions o;
  o.level = d.level;
  o.solid = d.solid;
  Built b = Build(dir, o);
  std::vector<u8> bytes = readback::ReadFile(b.volumes[0]);
  d.apply(bytes);
  Rewrite(b.volumes[0], bytes);
  Inspected r = Inspect(b.volumes[0], true);
  EXPECT_TRUE(r.opened);
  EXPECT_EQ(r.code, exitcode::kCrc);
  EXPECT_FALSE(r.lines.empty());
  bool anyBad = !r.complete;
  for (const ListedEntry& e : r.entries) anyBad |= e.verdict == ListedEntry::Verdict::kFailed;
  EXPECT_TRUE(anyBad);
  // Listing the same damage does not hang or crash either.
  Inspected l = Inspect(b.volumes[0], false);
  EXPECT_LE(l.entries.size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Cases, InspectDamaged, testing::ValuesIn(kDamage),
                         [](const testing::TestParamInfo<Damage>& p) {
                           return std::string(p.param.name);
                         });

TEST(InspectPassword, WrongOrMissing) {
  TempDir dir;
  BuildOptions o;
  o.level = 2;
  o.password = u"right";
  Built data = Build(dir, o, "data.vyk");
  Inspected wrong = Inspect(data.volumes[0], true, u"wrong");
  EXPECT_EQ(wrong.code, exitcode::kCrc);
  EXPECT_EQ(wrong.entries[0].verdict, ListedEntry::Verdict::kFailed);
  Inspected none = Inspect(data.volumes[0], true);
  EXPECT_EQ(none.code, exitcode::kWarning);
  EXPECT_EQ(none.entries[0].verdict, ListedEntry::Verdict::kSkipped);

  o.encryptHeaders = true;
  Built headers = Build(dir, o, "headers.vyk");
  Inspected noPassword = Inspect(headers.volumes[0], false);
  EXPECT_FALSE(noPassword.opened);
  EXPECT_EQ(noPassword.code, exitcode::kFatal);
  Inspected badPassword = Inspect(headers.volumes[0], false, u"wrong");
  EXPECT_EQ(badPassword.code, exitcode::kCrc);
  EXPECT_TRUE(badPassword.entries.empty());
}

TEST(InspectVolumes, MissingLastVolume) {
  TempDir dir;
  BuildOptions o;
  o.level = 0;
  o.volumeSize = 20000;
  Built b = Build(dir, o);
  ASSERT_GT(b.volumes.size(), 2u);
  std::filesystem::remove(b.volumes.back());
  Inspected r = Inspect(b.volumes[0], true);
  EXPECT_EQ(r.code, exitcode::kCrc);
  EXPECT_FALSE(r.complete);
  Inspected l = Inspect(b.volumes[0], false);
  EXPECT_NE(l.code, 0);
}

}  // namespace

namespace {

// Random single-byte changes and cuts of small archives in several modes: the inspector
// never crashes, reads out of bounds (asan) or hangs, and a change it notices is a checksum
// or fatal code.
TEST(InspectFuzz, RandomDamageIsContained) {
  struct Variant {
    int level;
    bool solid;
    const char16_t* password;
    bool encryptHeaders;
  };
  const Variant variants[] = {{0, false, u"", false}, {3, true, u"", false}, {2, true, u"pw", true}};
  std::mt19937 rng(77);
  for (const Variant& v : variants) {
    TempDir dir;
    BuildOptions o;
    o.level = v.level;
    o.solid = v.solid;
    o.password = v.password;
    o.encryptHeaders = v.encryptHeaders;
    Built b = Build(dir, o);
    const std::vector<u8> good = readback::ReadFile(b.volumes[0]);
    const std::string path = (dir / "damaged.vyk").string();
    int noticed = 0;
    for (int round = 0; round < 60; round++) {
      std::vector<u8> bytes = good;
      if (round % 4 == 3)
        bytes.resize(rng() % bytes.size());
      else
        bytes[rng() % bytes.size()] ^= u8(1 + rng() % 255);
      Rewrite(path, bytes);
      for (bool test : {false, true}) {
        Inspected r = Inspect(path, test, v.password);
        EXPECT_TRUE(r.code == 0 || r.code == exitcode::kWarning || r.code == exitcode::kFatal ||
                    r.code == exitcode::kCrc)
            << r.code;
        EXPECT_LE(r.entries.size(), 5u);
        if (test && r.code != 0) noticed++;
      }
    }
    // Only bytes that nothing reads (padding of encrypted blocks) may change unnoticed.
    EXPECT_GE(noticed, 55) << "level " << v.level;
  }
}

}  // namespace
