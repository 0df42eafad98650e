// Archive builder: trees packed in every mode, read back with the block parser and the
// Unpacker (not with the packer's own reader), and compared with the files on disk: names,
// bytes, folders, attributes, times, flags, volume layout. Then reproducibility, and the
// failures that must leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "pack/archive_builder.h"
#include "pack/entry_time.h"
#include "pack/input_tree.h"
#include "pack/utf8_text.h"
#include "pack_tree.h"
#include "read_back.h"

using namespace packtest;

namespace {

// One build configuration. It holds the compression level, the solid flag, the password (empty
// means none) and header encryption. It also holds the volume size (0 means a single file), the
// new volume naming, whether a carrier stub is prepended, and the output file name.
struct Mode {
  const char* name;
  int level = 0;
  bool solid = false;
  const char16_t* password = u"";
  bool encryptHeaders = false;
  u64 volumeSize = 0;
  bool newNames = false;
  bool carrier = false;
  const char* output = "out.vyk";
};

// Each mode becomes one instance of the round-trip test, named by its first field. The modes that
// use new names are given an output name that carries a part number.
const Mode kModes[] = {
    {"Stored"},
    {"Level3", 3},
    {"Level5Solid", 5, true},
    {"Level1Encrypted", 1, false, u"pässwörd"},
    {"Level3SolidEncryptedHeaders", 3, true, u"secret", true},
    {"StoredVolumes", 0, false, u"", false, 700 * 1024, false, false, "setup.exe"},
    {"InstallerSolidEncryptedVolumesNewNames", 2, true, u"k\u00e9y", true, 256 * 1024, true, true,
     "setup.part1.exe"},
    {"StoredInstaller", 0, false, u"", false, 0, false, true, "setup"},
};

// A stand-in stub: bytes that are not the signature, of an odd length.
std::vector<u8> FakeStub() {
  // 40001 bytes, with a pattern that repeats every 256 bytes. The round-trip test checks that the
  // archive starts right after them.
  std::vector<u8> stub(40001);
  for (size_t i = 0; i < stub.size(); i++) stub[i] = u8(i * 7 + 3);
  return stub;
}

// Volume files in the order the installer looks for them: every file in the folder whose
// name starts like the first volume's, sorted by the volume naming order they were written
// in (the builder reports it).
std::vector<std::vector<u8>> ReadVolumes(const std::vector<std::string>& paths) {
  // Reads the paths in the order given. Callers pass builder.volumes(), so this is the order the
  // builder wrote the volumes in.
  std::vector<std::vector<u8>> out;
  for (const std::string& p : paths) out.push_back(readback::ReadFile(p));
  return out;
}

// The names the archive should hold, in the order it should hold them: every item and every
// folder on the way to it, with '\' separators.
std::vector<std::string> ExpectedNames(const std::vector<TreeItem>& items) {
  std::vector<std::string> names;
  std::set<std::string> folders;
  for (const TreeItem& item : items) {
    std::string n = item.name;
    // A trailing '/' marks a folder item. It is dropped from the name, and the name is recorded as
    // a folder.
    if (n.back() == '/') {
      n.pop_back();
      folders.insert(n);
    }
    std::replace(n.begin(), n.end(), '/', '\\');
    // Each prefix before a separator is a parent folder and is added too: "a\b\c" adds "a" and
    // "a\b", then the name itself.
    for (size_t at = n.find('\\'); at != std::string::npos; at = n.find('\\', at + 1)) {
      names.push_back(n.substr(0, at));
      folders.insert(names.back());
    }
    names.push_back(n);
  }
  // Sorting and removing duplicates drops parents shared by several items before the real order is
  // applied.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  // Byte order with the separator first, each folder after its contents: a folder's name
  // counts as followed by a separator and a byte above any other.
  auto key = [&](const std::string& name) {
    std::string k = name;
    std::replace(k.begin(), k.end(), '\\', '\x01');
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    // Both spellings are checked because explicit folders were recorded with '/' and prefix
    // folders with '\'. For example, folder "a" keys as "a\x01\xFF", so "a\x" ("a\x01x") sorts
    // before it and "a b" after it.
    if (folders.count(slashed) || folders.count(name)) k += "\x01\xFF";
    return k;
  };
  std::sort(names.begin(), names.end(),
            [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
  return names;
}

// Entries flagged Unicode are compared by their wide name converted to UTF-8; other entries use
// their 8-bit name.
std::string EntryName(const readback::Entry& e) {
  return (e.flags & fileflag::kUnicodeName) ? ToUtf8(e.wide) : e.name;
}

class BuilderRoundTrip : public testing::TestWithParam<Mode> {};

TEST_P(BuilderRoundTrip, ReadsBackAsWritten) {
  const Mode& mode = GetParam();
  TempDir dir;
  std::vector<TreeItem> items = StandardTree();
  MakeTree(dir / "in", items);

  BuildOptions options;
  options.level = mode.level;
  options.solid = mode.solid;
  options.password = mode.password;
  options.encryptHeaders = mode.encryptHeaders;
  options.volumeSize = mode.volumeSize;
  options.newVolumeNames = mode.newNames;
  if (mode.carrier) options.carrier = FakeStub();
  options.script = "; script\nTitle=Tovu test\nPath=tovu-test\n";
  PackLog log;
  ArchiveBuilder builder(options, log);
  // The trailing "." packs what is inside the folder, with no top-level "in" entry.
  ASSERT_TRUE(builder.addPath((dir / "in" / ".").string()));
  const std::string out = (dir / mode.output).string();
  // On failure, the last log line is shown.
  ASSERT_TRUE(builder.write(out)) << (log.lines().empty() ? "" : log.lines().back());
  EXPECT_EQ(log.exitCode(), 0);

  const std::vector<std::string>& volumes = builder.volumes();
  ASSERT_FALSE(volumes.empty());
  EXPECT_EQ(volumes[0], out);
  readback::Archive a = readback::Read(ReadVolumes(volumes), mode.password);
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_TRUE(a.headerCrcErrors.empty());
  // With a carrier, the archive must begin right after the stub's bytes; FakeStub is called again
  // only for its size.
  EXPECT_EQ(a.archiveStart, mode.carrier ? FakeStub().size() : 0u);

  // The comment comes first, 8-bit, and encrypted only with the headers.
  ASSERT_TRUE(a.hasComment);
  EXPECT_EQ(std::string(a.comment.begin(), a.comment.end()), *options.script);
  // Zero for an 8-bit script; the Unicode script test expects kServiceUnicodeText instead.
  EXPECT_EQ(a.commentAttributes, 0u);
  EXPECT_EQ((a.commentFlags & fileflag::kEncrypted) != 0, mode.encryptHeaders);

  // Main and end blocks of every volume.
  ASSERT_EQ(a.mains.size(), volumes.size());
  ASSERT_EQ(a.ends.size(), volumes.size());
  for (size_t v = 0; v < volumes.size(); v++) {
    const u16 f = a.mains[v].flags;
    EXPECT_EQ((f & mainflag::kSolid) != 0, mode.solid);
    EXPECT_EQ((f & mainflag::kEncryptedHeaders) != 0, mode.encryptHeaders);
    if (mode.encryptHeaders) {
      EXPECT_EQ(a.mains[v].encryptVersion, 29);
    }
    EXPECT_EQ((f & mainflag::kVolume) != 0, mode.volumeSize != 0);
    EXPECT_EQ((f & mainflag::kFirstVolume) != 0, mode.volumeSize != 0 && v == 0);
    EXPECT_EQ((f & mainflag::kNewNumbering) != 0, mode.newNames);
    // Every end block except the last must announce a next volume.
    EXPECT_EQ((a.ends[v].flags & endflag::kNextVolume) != 0, v + 1 < volumes.size());
    if (mode.volumeSize) {
      // No volume file may be larger than the requested size.
      EXPECT_LE(std::filesystem::file_size(volumes[v]), mode.volumeSize);
    }
  }
  if (mode.volumeSize) {
    // The standard tree must fill at least three volumes in both volume modes.
    EXPECT_GE(volumes.size(), 3u);
  }

  // Maps each item's archive spelling to its tree item. Names not in the map are parent folders
  // added on the way.
  std::map<std::string, const TreeItem*> byName;
  for (const TreeItem& item : items) {
    std::string n = item.name;
    if (n.back() == '/') n.pop_back();
    std::replace(n.begin(), n.end(), '/', '\\');
    byName[n] = &item;
  }
  std::vector<std::string> expected = ExpectedNames(items);
  // The entries must come in exactly the ExpectedNames order, not merely as the same set.
  ASSERT_EQ(a.entries.size(), expected.size());
  bool firstFile = true;
  bool anySplit = false;
  for (size_t i = 0; i < expected.size(); i++) {
    const readback::Entry& e = a.entries[i];
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(EntryName(e), expected[i]);
    bool ascii = std::all_of(expected[i].begin(), expected[i].end(),
                             [](char c) { return u8(c) < 0x80; });
    // The Unicode flag must be set exactly when the name holds a byte of 0x80 or above.
    EXPECT_EQ((e.flags & fileflag::kUnicodeName) != 0, !ascii);
    EXPECT_EQ(e.hostSystem, 2);
    EXPECT_EQ(e.unpackVersion, 29);
    auto it = byName.find(expected[i]);
    const TreeItem* item = it == byName.end() ? nullptr : it->second;
    // Items missing from the map are implied parent folders. Both kinds must read back as folders
    // with attribute 0x10 and no data.
    const bool folder = item == nullptr || item->name.back() == '/';
    if (folder) {
      EXPECT_TRUE(e.directory());
      EXPECT_EQ(e.attributes, 0x10u);
      EXPECT_EQ(e.unpackedSize, 0u);
      continue;
    }
    EXPECT_FALSE(e.directory());
    EXPECT_TRUE(e.crcOk);
    EXPECT_TRUE(e.partCrcsOk);
    EXPECT_TRUE(e.data == item->data) << "size " << e.data.size() << " vs " << item->data.size();
    EXPECT_EQ(e.attributes, item->readOnly ? 0x21u : 0x20u);
    const bool hasData = !item->data.empty();
    // Small files that packing does not shrink are stored, outside solid streams.
    const bool mayStore = hasData && !mode.solid && item->data.size() <= (1u << 20);
    // Such files may be stored with method '0'. Any other method must be '0' plus the level, so
    // '3' at level 3, and empty files always use '0'.
    if (!(mayStore && e.method == '0')) {
      EXPECT_EQ(e.method, hasData ? u8('0' + mode.level) : u8('0'));
    }
    // In solid mode every file but the first is flagged solid. Folders don't count, because the
    // loop continues before firstFile is cleared.
    EXPECT_EQ((e.flags & fileflag::kSolid) != 0, mode.solid && !firstFile);
    firstFile = false;
    // Only files with data are encrypted; empty files carry no encrypted flag.
    const bool encrypted = hasData && mode.password[0] != 0;
    EXPECT_EQ((e.flags & fileflag::kEncrypted) != 0, encrypted);
    if (encrypted) {
      // Each encrypted part's packed size must be a multiple of the 16-byte AES block.
      for (u64 part : e.partSizes) EXPECT_EQ(part % 16, 0u);
    }
    if (e.parts > 1) anySplit = true;
    // Times: the item's own, to the 100 ns.
    size_t index = size_t(item - items.data());
    auto sys = std::chrono::file_clock::to_sys(ItemTime(index));
    // The file_clock time goes to system time, then to 100 ns ticks since the Unix epoch, offset
    // by kUnixEpochFileTime; one second after the Unix epoch adds 10,000,000 ticks.
    u64 fileTime = kUnixEpochFileTime +
                   u64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                           sys.time_since_epoch()).count() / 100);
    EntryTime want = MakeEntryTime(fileTime);
    EXPECT_EQ(e.dosTime, want.dosTime);
    EXPECT_TRUE(e.modified.present);
    EXPECT_TRUE(e.modified.extraSecond == want.modified.time.extraSecond);
    EXPECT_EQ(e.modified.remainder, want.modified.time.remainder);
  }
  if (mode.volumeSize) {
    // At least one entry must span more than one volume.
    EXPECT_TRUE(anySplit);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, BuilderRoundTrip, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<Mode>& p) {
                           return std::string(p.param.name);
                         });

// Builds from the inputs in the given order and returns the bytes of the first output file.
std::vector<u8> BuildBytes(const std::vector<std::string>& inputs, const BuildOptions& options,
                           const std::string& out) {
  PackLog log;
  ArchiveBuilder builder(options, log);
  for (const std::string& in : inputs) EXPECT_TRUE(builder.addPath(in));
  EXPECT_TRUE(builder.write(out));
  return readback::ReadFile(out);
}

TEST(BuilderReproducible, SameInputsGiveTheSameBytes) {
  TempDir dir;
  std::vector<TreeItem> items = StandardTree();
  MakeTree(dir / "in", items);
  SaltSource salts;
  const u8 salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // A fixed salt makes the encrypted output repeat, so that two runs can match byte for byte.
  salts.setFixed(salt);
  BuildOptions options;
  options.level = 3;
  options.solid = true;
  options.password = u"pw";
  options.encryptHeaders = true;
  options.salts = &salts;
  // Folders made on the way have today's times; the limit takes them out of the picture.
  options.timeLimit = kUnixEpochFileTime + u64(1300000000) * 10000000;
  const std::string docs = (dir / "in" / "docs").string();
  const std::string big = (dir / "in" / "big.bin").string();
  std::vector<u8> first = BuildBytes({docs, big}, options, (dir / "one.vyk").string());
  // Other argument order, a second run: the same archive.
  std::vector<u8> second = BuildBytes({big, docs}, options, (dir / "two.vyk").string());
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second);

  // Every time is capped at the limit (the items' own times lie before it).
  readback::Archive a = readback::Read({first}, u"pw");
  ASSERT_TRUE(a.ok) << a.error;
  // The limit in DOS form; no entry's DOS time may exceed it.
  const u32 limitDos = MakeEntryTime(*options.timeLimit).dosTime;
  for (const readback::Entry& e : a.entries) EXPECT_LE(e.dosTime, limitDos) << e.name;
  // "big.bin" sorts first and the "docs" folder last, after its contents.
  EXPECT_EQ(a.entries[0].name, "big.bin");
  ASSERT_EQ(a.entries.back().name, "docs");
  // The docs folder carries a later time, so capping gives it exactly the limit.
  EXPECT_EQ(a.entries.back().dosTime, limitDos);
}

TEST(BuilderComment, UnicodeScriptIsStoredAsUtf16) {
  TempDir dir;
  WriteFile(dir / "f.txt", {'x'});
  BuildOptions options;
  options.script = "\xEF\xBB\xBFTitle=\xE6\x97\xA5\xE6\x9C\xAC";  // BOM, Title=日本
  PackLog log;
  ArchiveBuilder builder(options, log);
  ASSERT_TRUE(builder.addPath((dir / "f.txt").string()));
  ASSERT_TRUE(builder.write((dir / "a.vyk").string()));
  readback::Archive a = readback::Read({readback::ReadFile(dir / "a.vyk")});
  ASSERT_TRUE(a.ok) << a.error;
  // A script that starts with a BOM is flagged kServiceUnicodeText and stored without the BOM as
  // little-endian UTF-16.
  EXPECT_EQ(a.commentAttributes, kServiceUnicodeText);
  std::u16string want = u"Title=\u65E5\u672C";
  ASSERT_EQ(a.comment.size(), want.size() * 2);
  // Each pair of bytes is read low byte first: 0x65E5 is stored as E5 65.
  for (size_t i = 0; i < want.size(); i++)
    EXPECT_EQ(a.comment[2 * i] | (a.comment[2 * i + 1] << 8), want[i]);
}

TEST(BuilderStoreFallback, SmallFilesThatDoNotShrinkAreStored) {
  std::vector<u8> random(20000), text;
  std::mt19937 rng(5);
  for (u8& b : random) b = u8(rng());
  for (int i = 0; i < 2000; i++) text.insert(text.end(), {'l', 'i', 'n', 'e', ' ', u8('0' + i % 10), '\n'});
  // Each case names the method the single entry must end up with; outside a solid stream, a tiny
  // file or random bytes must fall back to '0'.
  struct Case {
    const char* name;
    std::vector<u8> data;
    int level;
    bool solid;
    u8 method;
  } cases[] = {
      {"two bytes", {'h', 'i'}, 3, false, '0'},
      {"random bytes", random, 5, false, '0'},
      {"text", text, 3, false, '3'},
      {"two bytes in a solid stream", {'h', 'i'}, 3, true, '3'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "f", c.data);
    BuildOptions options;
    options.level = c.level;
    options.solid = c.solid;
    PackLog log;
    ArchiveBuilder builder(options, log);
    ASSERT_TRUE(builder.addPath((dir / "f").string()));
    ASSERT_TRUE(builder.write((dir / "a.vyk").string()));
    readback::Archive a = readback::Read({readback::ReadFile(dir / "a.vyk")});
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_EQ(a.entries.size(), 1u);
    const readback::Entry& e = a.entries[0];
    EXPECT_EQ(e.method, c.method);
    EXPECT_TRUE(e.crcOk);
    EXPECT_TRUE(e.data == c.data);
    // Stored entries keep their exact size, and compressed non-solid ones must be smaller. Solid
    // entries are not checked for size.
    if (c.method == '0') {
      EXPECT_EQ(e.partSizes.at(0), c.data.size());
    } else if (!c.solid) {
      EXPECT_LT(e.partSizes.at(0), c.data.size());
    }
  }
}

TEST(BuilderSplit, EntriesSplitWhereTheVolumeFills) {
  TempDir dir;
  // 100000 random bytes at level 0 with 30000-byte volumes must fill four files.
  std::vector<u8> data = lztest::RandomBytes(100000, 9);
  WriteFile(dir / "r.bin", data);
  BuildOptions options;
  options.level = 0;
  options.volumeSize = 30000;
  PackLog log;
  ArchiveBuilder builder(options, log);
  ASSERT_TRUE(builder.addPath((dir / "r.bin").string()));
  ASSERT_TRUE(builder.write((dir / "v").string()));
  const std::vector<std::string>& v = builder.volumes();
  ASSERT_EQ(v.size(), 4u);
  // Output "v" names its later volumes v.v00, v.v01 and v.v02.
  EXPECT_EQ(v[1], (dir / "v.v00").string());
  EXPECT_EQ(v[3], (dir / "v.v02").string());
  // Every volume but the last must be filled exactly to the limit, so the entry is split in the
  // middle of its data.
  for (size_t i = 0; i + 1 < v.size(); i++) EXPECT_EQ(std::filesystem::file_size(v[i]), 30000u);
  readback::Archive a = readback::Read(ReadVolumes(v));
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_EQ(a.entries.size(), 1u);
  EXPECT_EQ(a.entries[0].parts, 4);
  EXPECT_TRUE(a.entries[0].partCrcsOk);
  EXPECT_TRUE(a.entries[0].crcOk);
  EXPECT_TRUE(a.entries[0].data == data);
}

// A failure case: a setup that adds inputs and changes options. It also receives the output path,
// though no case changes it.
struct Failure {
  const char* name;
  void (*setup)(const TempDir& dir, BuildOptions& options, std::vector<std::string>& inputs,
                std::string& output);
};

const Failure kFailures[] = {
    {"MissingInput",
     [](const TempDir& dir, BuildOptions&, std::vector<std::string>& in, std::string&) {
       in.push_back((dir / "nothing-here").string());
     }},
    {"ColonInName",
     [](const TempDir& dir, BuildOptions&, std::vector<std::string>& in, std::string&) {
       WriteFile(dir / "in" / "a:b", {1});
       in.push_back((dir / "in" / ".").string());
     }},
    {"BackslashInName",
     [](const TempDir& dir, BuildOptions&, std::vector<std::string>& in, std::string&) {
       WriteFile(dir / "in" / "a\\b", {1});
       in.push_back((dir / "in" / ".").string());
     }},
    {"VolumeTooSmall",
     [](const TempDir& dir, BuildOptions& o, std::vector<std::string>& in, std::string&) {
       WriteFile(dir / "in" / "f", std::vector<u8>(5000, 1));
       in.push_back((dir / "in" / ".").string());
       // A 60-byte volume limit with a 5000-byte file; the build must fail.
       o.volumeSize = 60;
     }},
    {"StubWithSignature",
     [](const TempDir& dir, BuildOptions& o, std::vector<std::string>& in, std::string&) {
       WriteFile(dir / "in" / "f", {1});
       in.push_back((dir / "in" / "f").string());
       o.carrier = FakeStub();
       // Seven bytes copied into the carrier at offset 100; the build must refuse this carrier.
       const u8 sig[7] = {0x77, 0x2E, 0x65, 0x78, 0x65, 0x07, 0x00};
       std::copy(sig, sig + 7, o.carrier.begin() + 100);
     }},
    {"NewNamesWithoutNumber",
     [](const TempDir& dir, BuildOptions& o, std::vector<std::string>& in, std::string&) {
       WriteFile(dir / "in" / "f", {1});
       in.push_back((dir / "in" / "f").string());
       // Volumes with new names but the output "out.exe"; the build must fail.
       o.volumeSize = 1 << 20;
       o.newVolumeNames = true;
     }},
    {"SameNameTwice",
     [](const TempDir& dir, BuildOptions&, std::vector<std::string>& in, std::string&) {
       // Two inputs whose archive names are both "f".
       WriteFile(dir / "x" / "f", {1});
       WriteFile(dir / "y" / "f", {2});
       in.push_back((dir / "x" / "f").string());
       in.push_back((dir / "y" / "f").string());
     }},
};

class BuilderFailure : public testing::TestWithParam<Failure> {};

TEST_P(BuilderFailure, FailsAndLeavesNothing) {
  TempDir dir;
  BuildOptions options;
  std::vector<std::string> inputs;
  std::string output = (dir / "out.exe").string();
  GetParam().setup(dir, options, inputs, output);
  PackLog log;
  ArchiveBuilder builder(options, log);
  bool ok = true;
  // Stops at the first refused input; write runs only if every addPath succeeded.
  for (const std::string& in : inputs) ok = ok && builder.addPath(in);
  if (ok) ok = builder.write(output);
  EXPECT_FALSE(ok);
  // An exit code of 2 or more marks an error; a build that only skips a file gives 1.
  EXPECT_GE(log.exitCode(), 2);
  EXPECT_FALSE(log.lines().empty());
  // Neither the output nor a first extra volume may be left on disk.
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_FALSE(std::filesystem::exists(dir / "out.v00"));
}

INSTANTIATE_TEST_SUITE_P(Cases, BuilderFailure, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<Failure>& p) {
                           return std::string(p.param.name);
                         });

TEST(BuilderInputs, OutputInsideTheInputsIsNotPacked) {
  TempDir dir;
  WriteFile(dir / "in" / "f", {1, 2});
  WriteFile(dir / "in" / "out.vyk", {9});  // left by an earlier run
  BuildOptions options;
  PackLog log;
  ArchiveBuilder builder(options, log);
  ASSERT_TRUE(builder.addPath((dir / "in" / ".").string()));
  ASSERT_TRUE(builder.write((dir / "in" / "out.vyk").string()));
  // The build succeeds with exit code 1, and the old out.vyk inside the inputs is skipped, leaving
  // only "f" packed.
  EXPECT_EQ(log.exitCode(), 1);
  readback::Archive a = readback::Read({readback::ReadFile(dir / "in" / "out.vyk")});
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_EQ(a.entries.size(), 1u);
  EXPECT_EQ(a.entries[0].name, "f");
}

TEST(BuilderInputs, NamedFolderKeepsItsNameAndDotTakesItsContents) {
  TempDir dir;
  WriteFile(dir / "payload" / "sub" / "f", {1});
  std::vector<InputEntry> named, contents;
  PackLog log;
  // A trailing '/' packs the folder under its own name, while "/." packs only what is inside it.
  ASSERT_TRUE(CollectInput((dir / "payload").string() + "/", named, log));
  ASSERT_TRUE(CollectInput((dir / "payload" / ".").string(), contents, log));
  ASSERT_TRUE(SortInputs(named, log));
  ASSERT_TRUE(SortInputs(contents, log));
  // Three entries: the file, "sub" and then "payload", each folder after its contents.
  ASSERT_EQ(named.size(), 3u);
  EXPECT_EQ(named[0].name, "payload\\sub\\f");
  EXPECT_EQ(named[2].name, "payload");
  ASSERT_EQ(contents.size(), 2u);
  EXPECT_EQ(contents[0].name, "sub\\f");
  EXPECT_EQ(contents[1].name, "sub");
}

TEST(BuilderInputs, FoldersComeRightAfterTheirContents) {
  // name, is a folder
  const std::pair<const char*, bool> sorted[] = {
      {"a\\x\\y", false}, {"a\\x", true}, {"a\\z", false}, {"a", true}, {"a b", false},
      {"a0", true}, {"a\xC3\xA9", false}, {"b", false}};
  // Each neighbouring pair is checked both ways, so the list must be strictly ordered: folder
  // "a\x" comes after "a\x\y", and folder "a" after "a\z" but before "a b".
  for (size_t i = 0; i + 1 < std::size(sorted); i++) {
    InputEntry x, y;
    x.name = sorted[i].first;
    x.directory = sorted[i].second;
    y.name = sorted[i + 1].first;
    y.directory = sorted[i + 1].second;
    EXPECT_TRUE(InputEntryLess(x, y)) << x.name << " < " << y.name;
    EXPECT_FALSE(InputEntryLess(y, x)) << y.name << " > " << x.name;
  }
}

TEST(BuilderInputs, SortPutsTheSeparatorFirst) {
  // Names alone, with no folder rule. A name comes before any longer name it starts, and '\' sorts
  // before space, '0' and bytes above 0x7F.
  const char* sorted[] = {"a", "a\\x", "a\\x\\y", "a b", "a0", "a\xC3\xA9", "b"};
  for (size_t i = 0; i + 1 < std::size(sorted); i++) {
    EXPECT_TRUE(InputNameLess(sorted[i], sorted[i + 1])) << sorted[i] << " < " << sorted[i + 1];
    EXPECT_FALSE(InputNameLess(sorted[i + 1], sorted[i]));
  }
}

}  // namespace
