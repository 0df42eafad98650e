// The archive builder's smaller parts: volume names, entry times, entry names, the script as
// a comment, and where an installer finds the archive behind a stub.
#include <gtest/gtest.h>

#include "pack/archive_locator.h"
#include "pack/comment_text.h"
#include "pack/entry_name.h"
#include "pack/entry_time.h"
#include "pack/name_field.h"
#include "pack/volume_name.h"

namespace {

// One naming case: the current name, whether the old scheme applies, and the expected next volume
// name.
struct VolumeCase {
  const char* from;
  bool oldNumbering;
  const char* to;
};

// The installer's own examples, and the corners of both schemes.
const VolumeCase kVolumeCases[] = {
    {"setup.exe", true, "setup.v00"},
    {"setup.v00", true, "setup.v01"},
    {"setup.v09", true, "setup.v10"},
    {"setup.v99", true, "setup.w00"},
    {"setup.SFX", true, "setup.v00"},
    {"setup", true, "setup.v00"},
    {"setup.", true, "setup.v00"},
    {"dir.old/setup", true, "dir.old/setup.v00"},
    {"/tmp/x/setup.exe", true, "/tmp/x/setup.v00"},
    {"a.999", true, "a.A00"},
    {"setup.part1.vyk", false, "setup.part2.vyk"},
    {"setup.part01.exe", false, "setup.part02.vyk"},
    {"setup.part9.vyk", false, "setup.part10.vyk"},
    {"setup.part99.vyk", false, "setup.part100.vyk"},
    {"name.part3of7.vyk", false, "name.part4of7.vyk"},
    {"setup.part1", false, "setup.part2"},
    {"9.exe", false, "10.vyk"},
};

// Old scheme: a vNN extension counts up, with v99 giving w00 and 999 giving A00, and any other or
// missing extension gives v00. A dot in a folder name such as "dir.old" is not taken as the
// extension. New scheme: the number after "part" counts up and keeps its padding ("01" to "02")
// but grows when needed ("99" to "100"). In "part3of7" the 3 is counted, ".exe" becomes ".vyk",
// and a name without extension keeps none.
TEST(VolumeName, FollowsTheInstallersNaming) {
  for (const VolumeCase& c : kVolumeCases)
    EXPECT_EQ(NextVolumeName(c.from, c.oldNumbering), c.to) << c.from;
}

// Only the file name is looked at: "dir9/setup" has its digit in the folder and is refused, while
// "setup1" passes without an extension.
TEST(VolumeName, NewNumberingNeedsANumber) {
  EXPECT_TRUE(HasVolumeNumber("out/setup.part1.exe"));
  EXPECT_TRUE(HasVolumeNumber("setup1"));
  EXPECT_FALSE(HasVolumeNumber("setup.exe"));
  EXPECT_FALSE(HasVolumeNumber("dir9/setup"));
}

// One time case: whole seconds past the base computed below, the 100-ns remainder, and the
// expected odd-second flag and stored byte count.
struct TimeCase {
  const char* name;
  u64 secondsAfter2000;  // UTC
  u32 hundredNs;
  bool extraSecond;
  u8 precision;
};

// TZ is whatever the machine has; the DOS part is compared through the same conversion.
const TimeCase kTimeCases[] = {
    {"EvenSecond", 0, 0, false, 0},
    {"OddSecond", 1, 0, true, 0},
    {"HighByteOnly", 2, 0x120000, false, 1},
    {"TwoBytes", 2, 0x123400, false, 2},
    {"FullPrecision", 3, 9999999, true, 3},
};

// y2000 adds 946684800 seconds, at 10^7 units each, to kUnixEpochFileTime. An odd second sets
// extraSecond, and precision is the number of remainder bytes kept: 0x120000 needs 1, 0x123400
// needs 2, 9999999 needs 3. The DOS field must match that of the even second below, so it always
// rounds down.
TEST(EntryTime, KeepsOnlyTheBytesItNeeds) {
  const u64 y2000 = kUnixEpochFileTime + u64(946684800) * 10000000;
  for (const TimeCase& c : kTimeCases) {
    EntryTime t = MakeEntryTime(y2000 + c.secondsAfter2000 * 10000000 + c.hundredNs);
    EXPECT_EQ(t.modified.time.extraSecond, c.extraSecond) << c.name;
    EXPECT_EQ(t.modified.time.remainder, c.hundredNs) << c.name;
    EXPECT_EQ(t.modified.precision, c.precision) << c.name;
    EXPECT_EQ(t.extended, c.extraSecond || c.hundredNs != 0) << c.name;
    // Clearing the low bit turns 3 into 2 and 1 into 0.
    EntryTime even = MakeEntryTime(y2000 + (c.secondsAfter2000 & ~u64(1)) * 10000000);
    EXPECT_EQ(t.dosTime, even.dosTime) << c.name;
  }
}

TEST(EntryTime, ClampsToTheDosRange) {
  EntryTime early = MakeEntryTime(kUnixEpochFileTime);  // 1970
  // Times before the DOS range clamp to its start: month 1 at bit 21, day 1 at bit 16, with year
  // offset and time all zero.
  EXPECT_EQ(early.dosTime, (1u << 21) | (1u << 16));    // 1980-01-01 00:00:00
  EXPECT_FALSE(early.extended);
  EntryTime late = MakeEntryTime(kUnixEpochFileTime + u64(6000000000) * 10000000);  // 2160
  // Times past the range saturate the 7-bit year field at 127.
  EXPECT_EQ(late.dosTime >> 25, 127u);
}

// A null variable succeeds with no value, and a decimal second count becomes a file time. Each bad
// form fails and also clears t, which still held the earlier value.
TEST(EntryTime, SourceDateEpoch) {
  std::optional<u64> t;
  EXPECT_TRUE(ParseSourceDateEpoch(nullptr, t));
  EXPECT_FALSE(t);
  EXPECT_TRUE(ParseSourceDateEpoch("1300000000", t));
  EXPECT_EQ(*t, kUnixEpochFileTime + u64(1300000000) * 10000000);
  for (const char* bad : {"", "-5", "12a", "1.5", "99999999999999999999"}) {
    EXPECT_FALSE(ParseSourceDateEpoch(bad, t)) << bad;
    EXPECT_FALSE(t);
  }
}

// Pure ASCII, backslashes and spaces included, stays in the narrow field with no wide copy.
TEST(EntryName, AsciiStaysNarrow) {
  FileBlock b;
  std::string error;
  ASSERT_TRUE(SetEntryName("docs\\read me.txt", b, error));
  EXPECT_EQ(b.nameEncoding, NameEncoding::kNarrow);
  EXPECT_EQ(b.name, "docs\\read me.txt");
  EXPECT_TRUE(b.wideName.empty());
}

// For Latin, CJK and mostly-ASCII names, the field in the chosen encoding must be no longer than
// plain UTF-8 of the same wide name.
TEST(EntryName, UnicodeTakesTheShorterField) {
  const char* names[] = {"Gr\xC3\xBC\xC3\x9F" "e\\Stra\xC3\x9F" "e.txt",           // Latin
                         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",               // CJK
                         "long ascii prefix of a path\\\xC3\xA9t\xC3\xA9.txt"};  // mostly ASCII
  for (const char* name : names) {
    FileBlock b;
    std::string error;
    ASSERT_TRUE(SetEntryName(name, b, error)) << name;
    EXPECT_NE(b.nameEncoding, NameEncoding::kNarrow);
    std::vector<u8> chosen, utf8;
    ASSERT_TRUE(BuildNameField(b.nameEncoding, b.name, b.wideName, chosen));
    ASSERT_TRUE(BuildNameField(NameEncoding::kUtf8, {}, b.wideName, utf8));
    EXPECT_LE(chosen.size(), utf8.size()) << name;
  }
}

// Refused names are a colon, a control byte, a truncated and an overlong UTF-8 sequence, an empty
// name and 1024 bytes. Each refusal sets an error, and 1023 bytes is still accepted.
TEST(EntryName, RefusesWhatCannotBeExtracted) {
  std::string tooLong(1024, 'a');
  const std::string bad[] = {"a:b", std::string("a\x01" "b"), "\xC3", "\xC0\x80", "", tooLong};
  for (const std::string& name : bad) {
    FileBlock b;
    std::string error;
    EXPECT_FALSE(SetEntryName(name, b, error)) << name;
    EXPECT_FALSE(error.empty());
  }
  FileBlock b;
  std::string error;
  EXPECT_TRUE(SetEntryName(std::string(1023, 'a'), b, error));
}

// The byte-order mark is dropped. Text that fits Windows-1252 is stored one byte per character, é
// becoming E9. Otherwise it is UTF-16 low byte first: the euro sign gives AC 20, and the emoji
// gives the pair D83D DE00.
TEST(CommentText, AnsiWhenItCanElseUtf16) {
  CommentPayload p;
  std::string error;
  ASSERT_TRUE(MakeCommentPayload("\xEF\xBB\xBFTitle=Caf\xC3\xA9", p, error));
  EXPECT_FALSE(p.unicode);
  EXPECT_EQ(std::string(p.bytes.begin(), p.bytes.end()), "Title=Caf\xE9");  // Windows-1252

  ASSERT_TRUE(MakeCommentPayload("T=\xE2\x82\xAC\xF0\x9F\x98\x80", p, error));  // euro, emoji
  EXPECT_TRUE(p.unicode);
  const u8 want[] = {'T', 0, '=', 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE};
  EXPECT_EQ(p.bytes, std::vector<u8>(want, want + sizeof want));

  // Invalid UTF-8 and an embedded zero are both refused.
  EXPECT_FALSE(MakeCommentPayload("bad \xFF", p, error));
  EXPECT_FALSE(MakeCommentPayload(std::string("a\0b", 3), p, error));
}

// The seven bytes the locator searches for.
std::vector<u8> Signature() { return {0x77, 0x2E, 0x65, 0x78, 0x65, 0x07, 0x00}; }

// Only the first signature counts: 50 is found, not 80. A signature ending at kSignatureScanBytes
// is found at kSignatureScanBytes - 7. One starting a byte later, ending at kSignatureScanBytes +
// 1, is not.
TEST(ArchiveLocator, FindsTheFirstSignatureWhereTheInstallerLooks) {
  std::vector<u8> sig = Signature();
  std::vector<u8> bytes(100, 0);
  EXPECT_FALSE(FindArchiveStart(bytes));
  std::copy(sig.begin(), sig.end(), bytes.begin() + 3);  // offsets 1 to 6 are not looked at
  EXPECT_FALSE(FindArchiveStart(bytes));
  std::copy(sig.begin(), sig.end(), bytes.begin() + 50);
  std::copy(sig.begin(), sig.end(), bytes.begin() + 80);
  EXPECT_EQ(FindArchiveStart(bytes), 50u);
  std::copy(sig.begin(), sig.end(), bytes.begin());
  EXPECT_EQ(FindArchiveStart(bytes), 0u);

  std::vector<u8> far(kSignatureScanBytes + 100, 0);
  std::copy(sig.begin(), sig.end(), far.end() - 100 - 7);  // ends exactly at the scan's end
  EXPECT_EQ(FindArchiveStart(far), kSignatureScanBytes - 7);
  std::fill(far.begin(), far.end(), 0);
  std::copy(sig.begin(), sig.end(), far.end() - 100 - 6);
  EXPECT_FALSE(FindArchiveStart(far));
}

// An empty stub or 5000 bytes without the signature pass. A 6-byte stub would put the archive at
// offset 6, among the skipped offsets. A stub of kSignatureScanBytes leaves no room inside the
// scan.
TEST(ArchiveLocator, ChecksStubs) {
  std::string error;
  EXPECT_TRUE(CheckCarrier({}, error));
  EXPECT_TRUE(CheckCarrier(std::vector<u8>(5000, 0x90), error));
  EXPECT_FALSE(CheckCarrier(std::vector<u8>(6, 0x90), error));
  EXPECT_FALSE(CheckCarrier(std::vector<u8>(kSignatureScanBytes, 0x90), error));
  // A stub that ends in the signature's first bytes would still be found at its own end.
  std::vector<u8> stub(5000, 0x90);
  stub[4998] = 0x77;
  stub[4999] = 0x2E;
  EXPECT_TRUE(CheckCarrier(stub, error));
  std::vector<u8> sig = Signature();
  std::copy(sig.begin(), sig.end(), stub.begin() + 10);
  // The full signature inside the stub is refused, and the error says so.
  EXPECT_FALSE(CheckCarrier(stub, error));
  EXPECT_NE(error.find("signature"), std::string::npos);
}

}  // namespace
