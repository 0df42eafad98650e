/*
 * Exercises how file and service block headers are parsed. Each test builds a header with
 * FileCommon and HeaderBytes, parses it through Parse into a Parsed bundle, and checks the
 * fileHeader or serviceHeader record and the BlockInfo. The tests cover size fields and their high
 * words, name decoding into narrow and wide forms with separator and colon replacement, salts,
 * service data, extended times, attribute rules and how far the checksum reaches. One test changes
 * the process-wide DBCS table and restores it right after parsing.
 */
#include <gtest/gtest.h>

#include <string>

#include "archive/block_parser.h"
#include "fs/text.h"
#include "header_bytes.h"
#include "parse_helpers.h"
#include "platform/codepage.h"

namespace {

// Copies the bytes unchanged, embedded zero bytes included, because string_view carries its
// length.
std::vector<u8> Bytes(std::string_view s) { return std::vector<u8>(s.begin(), s.end()); }

// A file block with a name field and nothing else optional.
std::vector<u8> FileWithName(u16 flags, const std::vector<u8>& field, u8 type = block::kFile) {
  // nameLength is the field size cut to 16 bits; sizes, CRC and time are zero, host 2, version 29,
  // attributes 0x20.
  HeaderBytes h = FileCommon(type, flags, 0, 0, 2, 0, 0, 29, '0', u16(field.size()), 0x20);
  h.put(field);
  return h.done();
}

// Keeps the status, records and info together, so a test can parse more than once into the same
// bundle.
struct Parsed {
  BlockStatus status;
  BlockRecords r;
  BlockInfo info;
  // Only for file blocks; service blocks are stored in r.serviceHeader.
  const FileHeader& file() const { return r.fileHeader; }
};

// Overwrites the status and refills p.r and p.info in place.
void Parse(const std::vector<u8>& bytes, Parsed& p) { p.status = ParseBytes(bytes, p.r, p.info); }

TEST(FileHeader, FixedFieldsAndDerivedSizes) {
  // kSolid adds no bytes, so the header is 32 + 5 = 37 bytes.
  HeaderBytes h = FileCommon(block::kFile, fileflag::kSolid, 1000, 2000, 2, 0xCAFEBABE,
                             0x5A6B7C8D, 29, '3', 5, 0x21);
  h.put("a.txt");
  Parsed p;
  Parse(h.done(), p);
  ASSERT_EQ(p.status, BlockStatus::kOk);
  const FileHeader& f = p.file();
  EXPECT_TRUE(p.info.crcMatches());
  EXPECT_EQ(f.packedSize, 1000u);
  EXPECT_EQ(f.unpackedSize, 2000u);
  EXPECT_EQ(f.hostSystem, 2);
  EXPECT_EQ(f.dataCrc, 0xCAFEBABEu);
  EXPECT_EQ(f.dosTime, 0x5A6B7C8Du);
  EXPECT_EQ(f.unpackVersion, 29);
  EXPECT_EQ(f.method, '3');
  EXPECT_EQ(f.attributes, 0x21u);
  // Without kLargeSizes the full sizes equal the 32-bit fields.
  EXPECT_EQ(f.fullPackedSize, 1000u);
  EXPECT_EQ(f.fullUnpackedSize, 2000u);
  EXPECT_STREQ(f.name, "a.txt");
  EXPECT_EQ(f.wideName[0], 0);
  // The data follows the 37-byte header: 37 + 1000.
  EXPECT_EQ(p.info.nextBlockStart, 37u + 1000);
  EXPECT_EQ(p.info.dataStart, 37u);
  EXPECT_EQ(p.info.headerEnd, 37u);
}

TEST(FileHeader, UnrecordedSizeWithoutHighFields) {
  HeaderBytes h = FileCommon(block::kFile, 0, 10, 0xFFFFFFFFu, 2, 0, 0, 29, '1', 1, 0x20);
  h.put("x");
  Parsed p;
  Parse(h.done(), p);
  // 0xFFFFFFFF with no high words means the size was not recorded: the full size becomes
  // kUnknownSize and both 32-bit halves read 0x7FFFFFFF.
  EXPECT_EQ(p.file().fullUnpackedSize, kUnknownSize);
  EXPECT_EQ(p.file().unpackedSize, 0x7FFFFFFFu);
  EXPECT_EQ(p.file().unpackedSizeHigh, 0x7FFFFFFFu);
}

TEST(FileHeader, HighSizeFieldsKeepFFFFFFFF) {
  HeaderBytes h = FileCommon(block::kFile, fileflag::kLargeSizes, 10, 0xFFFFFFFFu, 2, 0, 0, 29,
                             '1', 1, 0x20);
  // The high packed word comes first, then the high unpacked word. 1 and 0 give a packed size of
  // 0x10000000A, and the unpacked size keeps its literal 0xFFFFFFFF because high words are
  // present.
  h.put4(1).put4(0).put("x");
  Parsed p;
  Parse(h.done(), p);
  EXPECT_EQ(p.file().fullUnpackedSize, 0xFFFFFFFFull);
  EXPECT_EQ(p.file().fullPackedSize, 0x10000000Aull);
}

TEST(FileHeader, NarrowNameIsCutAt1023Bytes) {
  std::string longName(2000, 'n');
  Parsed p;
  Parse(FileWithName(0, Bytes(longName)), p);
  // Of the 2000 bytes in the field, the narrow name keeps the first 1023.
  EXPECT_EQ(std::string(p.file().name), std::string(1023, 'n'));
  EXPECT_TRUE(p.info.crcMatches());
}

// The field is taken up to 4095 bytes and the read position moves only by those: what
// follows is read from inside the rest of the field.
TEST(FileHeader, NameFieldIsTakenUpTo4095Bytes) {
  std::vector<u8> field(5000, 'q');
  // Bytes 4095.. of the field are where the salt is read from.
  for (int i = 0; i < 8; i++) field[4095 + i] = u8(0x30 + i);
  HeaderBytes h = FileCommon(block::kFile, fileflag::kSalt, 0, 0, 2, 0, 0, 29, '0',
                             u16(field.size()), 0x20);
  // The "SALTSALT" at the very end of the header is never reached.
  h.put(field).put("SALTSALT");
  Parsed p;
  Parse(h.done(), p);
  ASSERT_EQ(p.status, BlockStatus::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.file().salt), 8), "01234567");
}

TEST(FileHeader, Utf8NameWithoutZeroByte) {
  Parsed p;
  // No zero byte in the field, so the whole field is decoded as UTF-8.
  Parse(FileWithName(fileflag::kUnicodeName, Bytes("dir/Gr\xC3\xBC\xC3\x9F" "e:1.txt")), p);
  const FileHeader& f = p.file();
  // In the wide name '/' becomes '\\' and ':' becomes '_'.
  EXPECT_EQ(std::u16string(f.wideName), u"dir\\Gr\u00FC\u00DFe_1.txt");
  EXPECT_TRUE(f.flags & fileflag::kUnicodeName);
  // The narrow name is the OEM form of the wide one.
  char expected[kNameSize];
  ASSERT_TRUE(ToAnsi(u"dir\\Gr\u00FC\u00DFe_1.txt", expected, sizeof expected));
  ASSERT_TRUE(AnsiToOem(expected, expected, sizeof expected));
  EXPECT_STREQ(f.name, expected);
  // The exact OEM bytes are checked only where the OEM code page is 437.
  if (os::CodePageNumber(os::CodePage::kOem) == 437) {
    EXPECT_STREQ(f.name, "dir\\Gr\x81\xE1" "e_1.txt");
  }
}

TEST(FileHeader, Utf8NameIsCutAt1022Units) {
  // 1500 ASCII bytes would give 1500 units; the wide name keeps 1022, and the narrow name, derived
  // from it, keeps 1022 as well.
  std::string field(1500, 'u');
  Parsed p;
  Parse(FileWithName(fileflag::kUnicodeName, Bytes(field)), p);
  EXPECT_EQ(std::u16string(p.file().wideName), std::u16string(1022, u'u'));
  EXPECT_EQ(std::string(p.file().name), std::string(1022, 'u'));
}

TEST(FileHeader, CompactNameAfterZeroByte) {
  // high 04h; flag byte 00 01 00 00: a unit below 100h, one under the high byte, another.
  std::vector<u8> field = Bytes("a?c");
  field.push_back(0);
  for (u8 b : std::vector<u8>{0x04, 0x10, 'a', 0x31, 'c'}) field.push_back(b);
  Parsed p;
  Parse(FileWithName(fileflag::kUnicodeName, field), p);
  // The second unit combines the high byte 0x04 with 0x31 into U+0431, while the narrow name keeps
  // its '?'.
  EXPECT_EQ(std::u16string(p.file().wideName), u"a\u0431c");
  EXPECT_STREQ(p.file().name, "a?c");
  EXPECT_TRUE(p.file().flags & fileflag::kUnicodeName);
}

TEST(FileHeader, EmptyWideNameClearsTheUnicodeFlag) {
  std::vector<u8> field = Bytes("plain");
  field.push_back(0);  // a zero byte and no encoding after it
  Parsed p;
  Parse(FileWithName(fileflag::kUnicodeName, field), p);
  EXPECT_EQ(p.file().wideName[0], 0);
  // With no wide name left, the flag is cleared so later code treats the name as narrow only.
  EXPECT_FALSE(p.file().flags & fileflag::kUnicodeName);
  EXPECT_STREQ(p.file().name, "plain");
}

TEST(FileHeader, SeparatorsAndColonsInBothForms) {
  Parsed p;
  Parse(FileWithName(0, Bytes("a/b\\c:d")), p);
  // Without the Unicode flag only the narrow name exists: '/' becomes '\\', the existing backslash
  // stays, and ':' becomes '_'.
  EXPECT_STREQ(p.file().name, "a\\b\\c_d");
}

// A trail byte that looks like a separator belongs to its character and stays.
TEST(FileHeader, SeparatorWalkSkipsTrailBytes) {
  // The table is process-wide; marking 0x81 as a lead byte makes the byte after it a trail byte.
  DbcsTable table;
  table.inUse = true;
  table.lead[0x81] = true;
  SetDbcsTable(table);
  Parsed p;
  Parse(FileWithName(0, Bytes("\x81/x/y\x81:z:")), p);
  // Restores the default table before anything can stop the test, so later tests parse with the
  // normal table.
  InitDbcsTable();
  // "\x81/" and "\x81:" stay as they are; only the lone '/' and the last ':' are replaced.
  EXPECT_STREQ(p.file().name, "\x81/x\\y\x81:z_");
}

TEST(FileHeader, ServiceBlockNameIsNotConverted) {
  std::vector<u8> field = Bytes("a/b:c");
  field.push_back(0);
  field.push_back(0x41);
  Parsed p;
  // The Unicode flag is set and bytes follow the zero, yet the service name stays raw and no wide
  // name is made.
  Parse(FileWithName(fileflag::kUnicodeName, field, block::kService), p);
  const FileHeader& s = p.r.serviceHeader;
  EXPECT_STREQ(s.name, "a/b:c");
  EXPECT_EQ(s.wideName[0], 0);
  EXPECT_TRUE(s.isService());
}

TEST(FileHeader, ServiceDataAndSalt) {
  const std::string data = ":stream\x01\x02";
  HeaderBytes h = FileCommon(block::kService, fileflag::kSalt, 0, 0, 2, 0, 0, 29, '0', 3, 0);
  // A 3-byte name, 9 bytes of data, then the 8-byte salt at the end of the header.
  h.put("STM").put(data).put("12345678");
  Parsed p;
  Parse(h.done(), p);
  const FileHeader& s = p.r.serviceHeader;
  EXPECT_TRUE(p.info.crcMatches());
  // Service data is what lies between the name and the salt: 52 header bytes minus 32, 3 and 8
  // leaves 9.
  ASSERT_EQ(s.serviceData.size(), data.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.serviceData.data()), data.size()), data);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.salt), 8), "12345678");
}

TEST(FileHeader, ServiceDataAbsentWhenCountIsNotPositive) {
  HeaderBytes h = FileCommon(block::kService, 0, 0, 0, 2, 0, 0, 29, '0', 3, 0);
  // 32 + 3 = 35 header bytes leave nothing for data.
  h.put("CMT");
  Parsed p;
  Parse(h.done(), p);
  EXPECT_TRUE(p.r.serviceHeader.serviceData.empty());
  // Claims a longer name than the header holds: count below 0.
  HeaderBytes g = FileCommon(block::kService, 0, 0, 0, 2, 0, 0, 29, '0', 300, 0);
  g.put("CMT");
  Parse(g.done(), p);
  // 35 - 32 - 300 is negative, and a negative count yields no data either.
  EXPECT_TRUE(p.r.serviceHeader.serviceData.empty());
}

TEST(FileHeader, ExtendedTimesAtEveryPrecision) {
  // DOS layout: years since 1980 from bit 25, month from bit 21, day from bit 16, hour from bit
  // 11, minute from bit 5, and seconds halved in the low 5 bits, so 10 here means 20 seconds.
  const u32 dos = (u32(2020 - 1980) << 25) | (6u << 21) | (15u << 16) | (13u << 11) | (45u << 5) | 10u;
  const u32 dosC = (u32(2019 - 1980) << 25) | (1u << 21) | (2u << 16) | (3u << 11) | (4u << 5) | 29u;
  const u32 dosA = (u32(2021 - 1980) << 25) | (12u << 21) | (31u << 16) | (23u << 11);
  HeaderBytes h = FileCommon(block::kFile, fileflag::kExtendedTimes, 0, 0, 2, 0, dos, 29, '0', 1, 0x20);
  h.put("t");
  // modes: modification 8+3, creation 8+4+1, access absent, archiving 8+2
  h.put2(0xBD0A);
  // The modification time has no DOS field of its own; its 3 remainder bytes follow directly and
  // it keeps the header's dosTime.
  h.put1(0x11).put1(0x22).put1(0x33);
  // Creation time: its own DOS value, then 1 remainder byte.
  h.put4(dosC).put1(0x44);
  h.put4(dosA).put1(0x55).put1(0x66);
  Parsed p;
  Parse(h.done(), p);
  ASSERT_EQ(p.status, BlockStatus::kOk);
  EXPECT_TRUE(p.info.crcMatches());
  const FileHeader& f = p.file();
  // Three remainder bytes fill the value from the low end, so 0x11 0x22 0x33 gives 0x332211.
  EXPECT_EQ(f.times[kModifiedTime].remainder, 0x332211u);
  EXPECT_EQ(f.times[kCreatedTime].dosTime, dosC);
  EXPECT_TRUE(f.times[kCreatedTime].extraSecond);
  // Fewer bytes sit at the top: one byte 0x44 gives 0x440000, and two bytes 0x55 0x66 give
  // 0x665500.
  EXPECT_EQ(f.times[kCreatedTime].remainder, 0x440000u);
  EXPECT_FALSE(f.times[kAccessedTime].present);
  EXPECT_EQ(f.times[kArchivedTime].dosTime, dosA);
  EXPECT_EQ(f.times[kArchivedTime].remainder, 0x665500u);

  EXPECT_EQ(f.modifiedTime.year, 2020);
  EXPECT_EQ(f.modifiedTime.second, 20);
  EXPECT_EQ(f.modifiedTime.remainder, 0x332211);
  EXPECT_EQ(f.createdTime.year, 2019);
  EXPECT_EQ(f.createdTime.second, 59);  // 58 from the DOS value and the extra second
  EXPECT_FALSE(f.accessedTime.isSet());
  EXPECT_EQ(f.archivedTime.month, 12);
}

TEST(FileHeader, WithoutExtendedTimesOnlyTheModificationTimeIsSet) {
  const u32 dos = (u32(2001 - 1980) << 25) | (2u << 21) | (3u << 16);
  HeaderBytes h = FileCommon(block::kFile, 0, 0, 0, 2, 0, dos, 29, '0', 1, 0x20);
  h.put("t");
  Parsed p;
  Parse(h.done(), p);
  EXPECT_EQ(p.file().modifiedTime.year, 2001);
  // Without kExtendedTimes there is no mode word, so the other times stay unset.
  EXPECT_FALSE(p.file().createdTime.isSet());
  EXPECT_FALSE(p.file().archivedTime.isSet());
}

TEST(FileHeader, ModificationModeAbsentKeepsDosTime) {
  const u32 dos = (u32(2010 - 1980) << 25) | (5u << 21) | (5u << 16);
  // Mode word 0x0800: the modification nibble is 0, and the creation nibble is 8, so the creation
  // time is present with its own DOS value and no remainder.
  HeaderBytes h = FileCommon(block::kFile, fileflag::kExtendedTimes, 0, 0, 2, 0, dos, 29, '0', 1, 0x20);
  h.put("t").put2(0x0800).put4(dos);  // only the creation time, no remainder
  Parsed p;
  Parse(h.done(), p);
  EXPECT_EQ(p.file().modifiedTime.year, 2010);
  // A modification mode of 0 still leaves the header's DOS time in place, with no remainder.
  EXPECT_EQ(p.file().modifiedTime.remainder, 0);
  EXPECT_EQ(p.file().createdTime.year, 2010);
}

TEST(FileHeader, AttributeRulesOnRead) {
  // Each case gives the version, host, stored attributes and flags, then the attributes expected
  // after parsing and whether the entry counts as a directory.
  struct Case {
    u8 version;
    u8 host;
    u32 attributes;
    u16 flags;
    u32 expectAttributes;
    bool expectDirectory;
  } cases[] = {
      {15, 0, 0x10, 0, 0x10, true},                       // rule 1
      {15, 0, 0x20, 0, 0x20, false},                      // not a folder
      {20, 0, 0x10, 0, 0x10, false},                      // rule 1 needs an old version
      {29, 6, 0x1FF, fileflag::kDirectoryMask, 0x10, true},  // rule 2, folder
      {29, 7, 0x1FF, 0, 0x20, false},                     // rule 2, file
      {29, 3, 0x81ED, 0, 0x81ED, false},                  // hosts 3..5 keep theirs until extraction
      {15, 6, 0x10, 0, 0x10, true},                       // rule 1, then rule 2 sees the folder
  };
  for (const Case& c : cases) {
    HeaderBytes h = FileCommon(block::kFile, c.flags, 0, 0, c.host, 0, 0, c.version, '0', 1, c.attributes);
    h.put("d");
    Parsed p;
    Parse(h.done(), p);
    // The streamed version and host name the failing case.
    EXPECT_EQ(p.file().attributes, c.expectAttributes) << int(c.version) << " " << int(c.host);
    EXPECT_EQ(IsDirectoryEntry(p.file()), c.expectDirectory) << int(c.version) << " " << int(c.host);
  }
}

TEST(FileHeader, RulesThreeAndFourAreLeftToTheCaller) {
  FileHeader f;
  f.hostSystem = 3;
  f.attributes = 0x81ED;
  // Parsing leaves 0x81ED for host 3, as the case above shows; only an explicit
  // NormaliseAttributes turns it into 0x20.
  NormaliseAttributes(f);
  EXPECT_EQ(f.attributes, 0x20u);
  f.hostSystem = 1;
  f.attributes = 0x08;
  // Attribute 0x08 counts as a volume label for host 1, but not for host 3.
  EXPECT_TRUE(IsVolumeLabel(f));
  f.hostSystem = 3;
  EXPECT_FALSE(IsVolumeLabel(f));
}

// With flag 0008h the checksum ends after the times; an old comment trails outside it.
TEST(FileHeader, ChecksumExtentWithTrailingComment) {
  HeaderBytes h = FileCommon(block::kFile, fileflag::kComment | fileflag::kExtendedTimes, 0, 0, 2,
                             0, 0, 29, '0', 1, 0x20);
  // Mode 0x8000 marks the modification time present with no remainder bytes, so the times end with
  // the mode word: extent = 32 + 1 + 2 = 35.
  h.put("c").put2(0x8000);
  size_t extent = h.b.size();
  h.put("a trailing comment");
  Parsed p;
  // The checksum covers bytes 2..35, while headerSize also counts the comment.
  Parse(h.done(extent), p);
  EXPECT_TRUE(p.info.crcMatches());
  // The checksum over the whole header differs from the stored one, so the match above comes from
  // stopping at the extent.
  EXPECT_NE(p.info.fullHeaderCrc, p.info.header.headerCrc);
  // The header length still counts the trailing comment.
  EXPECT_EQ(p.info.headerBytes, h.b.size());
}

TEST(FileHeader, ServiceBlockWithTrailingCommentUsesTheSameExtent) {
  HeaderBytes h = FileCommon(block::kService, fileflag::kComment, 0, 0, 2, 0, 0, 29, '0', 3, 0);
  h.put("CMT");
  size_t extent = h.b.size();
  h.put("xyz");
  Parsed p;
  Parse(h.done(extent), p);
  // The reader counts the trailing bytes as service data; the checksum ends before them.
  EXPECT_EQ(p.r.serviceHeader.serviceData.size(), 3u);
  // For a service block the checksum runs over the trailing bytes as well, so stopping at 35
  // fails.
  EXPECT_FALSE(p.info.crcMatches());
  Parsed q;
  Parse(h.done(extent + 3), q);
  // Extending the checksum to all 38 bytes makes it match.
  EXPECT_TRUE(q.info.crcMatches());
}

// Headers that end early or claim absurd lengths: every field past the end reads as zero.
TEST(FileHeader, TruncatedAndAbsurdHeadersStayInBounds) {
  // Every optional-field flag and a name length of 0xFFFF, with headerSize also set to 0xFFFF,
  // although only the 32 fixed bytes exist.
  HeaderBytes h = FileCommon(block::kFile,
                             fileflag::kLargeSizes | fileflag::kUnicodeName | fileflag::kSalt |
                                 fileflag::kExtendedTimes,
                             1, 2, 3, 4, 5, 6, '0', 0xFFFF, 0x20);
  std::vector<u8> full = h.done(size_t(-1), 0xFFFF);
  // Parses each prefix, from empty to the full 32 bytes.
  for (size_t cut = 0; cut <= full.size(); cut++) {
    // The cast turns the unsigned cut into the signed type that iterator arithmetic takes.
    std::vector<u8> bytes(full.begin(), full.begin() + long(cut));
    Parsed p;
    Parse(bytes, p);
    if (cut == 0) {
      EXPECT_EQ(p.status, BlockStatus::kNoHeader);
      continue;
    }
    // Prefixes of 1 to 6 bytes have no expectation here; only prefixes holding the full 7-byte
    // common header are checked.
    if (cut < 7) continue;
    ASSERT_EQ(p.status, BlockStatus::kOk) << cut;
    // The name field reaches far past the input, so the name reads as empty.
    EXPECT_EQ(p.file().name[0], 0);
    // No more header bytes are ever counted than the prefix holds.
    EXPECT_LE(p.info.headerBytes, cut);
  }
}

TEST(FileHeader, NameLengthBeyondTheHeaderReadsAsEmpty) {
  // A claimed name length of 60000 with only 5 name bytes present.
  HeaderBytes h = FileCommon(block::kFile, fileflag::kUnicodeName, 0, 0, 2, 0, 0, 29, '0', 60000, 0x20);
  h.put("short");
  Parsed p;
  Parse(h.done(), p);
  ASSERT_EQ(p.status, BlockStatus::kOk);
  // Both forms come out empty rather than as a partial "short".
  EXPECT_STREQ(p.file().name, "");
  EXPECT_EQ(p.file().wideName[0], 0);
}

}  // namespace
