/*
 * Checks BlockWriter by writing blocks into a byte vector through VectorSink and reading them back
 * with ParseBlock, field by field. ExpectRoundTrip works out the flags, names, salt and times the
 * reader should see for a FileBlock, and every file and service case goes through it. Main, end
 * and other blocks get their own round trips, and one test compares a minimal archive byte for
 * byte. Refused blocks must leave the sink empty. Whole sample archives (plain, after a carrier,
 * with an embedded comment, with toy-encrypted headers) are walked with WalkArchive to check block
 * order and names, and that the last block ends exactly at the end of the bytes.
 */
#include "pack/archive_signature.h"
#include "pack/block_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archive/block_parser.h"
#include "archive_walk.h"
#include "sample_archive.h"
#include "crypt/crc32.h"
#include "fs/text.h"

namespace {

std::vector<u8> Bytes(std::string_view s) { return std::vector<u8>(s.begin(), s.end()); }

// Maps the separators the way the writer stores names: '/' becomes '\' and ':' becomes '_'. For
// example, "dir/sub:x/file.bin" is expected back as "dir\sub_x\file.bin". It takes its argument by
// value, so the caller's string is unchanged.
template <class T>
std::string Separated(T s) {
  for (auto& c : s) {
    if (c == '/') c = '\\';
    if (c == ':') c = '_';
  }
  return std::string(s.begin(), s.end());
}
std::u16string SeparatedWide(std::u16string s) {
  for (auto& c : s) {
    if (c == u'/') c = u'\\';
    if (c == u':') c = u'_';
  }
  return s;
}

// Parses the single block at offset at, without a decryptor. The offset is passed on, so
// nextBlockStart comes back as an absolute position within bytes. This is why the embedded-comment
// test can compare it with 7 + 13 + 18.
BlockStatus ParseOne(const std::vector<u8>& bytes, size_t at, BlockRecords& r, BlockInfo& info) {
  MemoryHeaderSource src(bytes.data() + at, bytes.size() - at);
  HeaderBuffer buffer(src);
  return ParseBlock(buffer, at, r, info);
}

// Writes one file or service block and checks that every field reads back as written.
void ExpectRoundTrip(const FileBlock& in, const std::string& label) {
  SCOPED_TRACE(label);
  std::vector<u8> out;
  VectorSink sink(out);
  BlockWriter w(sink);
  ASSERT_TRUE(w.writeFileBlock(in));
  BlockRecords r;
  BlockInfo info;
  ASSERT_EQ(ParseOne(out, 0, r, info), BlockStatus::kOk);
  const bool service = in.blockType == block::kService;
  // Service blocks fill serviceHeader and all other blocks fill fileHeader, so the same checks
  // below run against whichever record the parser chose.
  const FileHeader& f = service ? r.serviceHeader : r.fileHeader;

  EXPECT_TRUE(info.crcMatches());
  // Only the header is written here, so the whole output is one header. nextBlockStart still adds
  // packedSize: the data is counted even though no data bytes follow.
  EXPECT_EQ(info.headerBytes, out.size());
  EXPECT_EQ(f.headerSize, out.size());
  EXPECT_EQ(info.nextBlockStart, out.size() + in.packedSize);
  EXPECT_EQ(f.blockType, in.blockType);

  const bool unknown = in.unpackedSize == kUnknownSize;
  // The writer sets kLargeSizes when the caller forces it, when packedSize exceeds 32 bits, or
  // when a known unpackedSize is 0xFFFFFFFF or more. For example, 0xFFFFFFFF exactly takes the
  // high fields, while kUnknownSize never does by itself.
  const bool large = in.largeSizes || in.packedSize > 0xFFFFFFFFu ||
                     (!unknown && in.unpackedSize >= 0xFFFFFFFFu);
  u16 flags = in.flags;
  if (large) flags |= fileflag::kLargeSizes;
  // The writer ORs its own flags onto the caller's flags. The unicode-name flag is set only for
  // non-service blocks whose name is not narrow.
  if (!service && in.nameEncoding != NameEncoding::kNarrow) flags |= fileflag::kUnicodeName;
  if (in.salt) flags |= fileflag::kSalt;
  if (in.extendedTimes) flags |= fileflag::kExtendedTimes;
  if (!in.trailingComment.empty()) flags |= fileflag::kComment;
  EXPECT_EQ(f.flags, flags);

  EXPECT_EQ(f.fullPackedSize, in.packedSize);
  EXPECT_EQ(f.fullUnpackedSize, in.unpackedSize);
  EXPECT_EQ(f.hostSystem, in.hostSystem);
  EXPECT_EQ(f.dataCrc, in.dataCrc);
  EXPECT_EQ(f.dosTime, in.dosTime);
  EXPECT_EQ(f.unpackVersion, in.unpackVersion);
  EXPECT_EQ(f.method, in.method);
  EXPECT_EQ(f.attributes, in.attributes);

  if (service) {
    EXPECT_EQ(std::string(f.name), in.name);
    // Service names never carry a wide name; their payload is compared separately as serviceData.
    EXPECT_EQ(f.wideName[0], 0);
    EXPECT_EQ(std::vector<u8>(f.serviceData.data(), f.serviceData.data() + f.serviceData.size()), in.serviceData);
  } else {
    switch (in.nameEncoding) {
      case NameEncoding::kNarrow:
        EXPECT_EQ(std::string(f.name), Separated(in.name));
        EXPECT_EQ(f.wideName[0], 0);
        break;
      // A UTF-8 name reads back as the wide name with separators mapped. The narrow name is
      // derived from it by ToAnsi and then AnsiToOem, each limited to kNameSize - 1 characters,
      // and must match what the parser produced.
      case NameEncoding::kUtf8: {
        std::u16string wide = SeparatedWide(in.wideName);
        EXPECT_EQ(std::u16string(f.wideName), wide);
        char narrow[kNameSize];
        ASSERT_TRUE(ToAnsi(wide.c_str(), narrow, kNameSize - 1));
        ASSERT_TRUE(AnsiToOem(narrow, narrow, kNameSize - 1));
        EXPECT_STREQ(f.name, narrow);
        break;
      }
      case NameEncoding::kCompact:
        EXPECT_EQ(std::string(f.name), Separated(in.name));
        EXPECT_EQ(std::u16string(f.wideName), SeparatedWide(in.wideName));
        break;
    }
  }

  // Without a salt, the header's eight salt bytes must read back as zeros.
  std::array<u8, 8> salt{};
  if (in.salt) salt = *in.salt;
  EXPECT_EQ(std::vector<u8>(f.salt, f.salt + 8), std::vector<u8>(salt.begin(), salt.end()));

  for (int k = 0; k < kTimeCount; k++) {
    SCOPED_TRACE(k);
    const ExtendedTime& got = f.times[k];
    const TimeToWrite& t = in.times[k];
    // When extended times are off or this time is absent, only the modified time is present, and
    // it takes its DOS time from the header's dosTime.
    if (!in.extendedTimes || !t.time.present) {
      EXPECT_EQ(got.present, k == kModifiedTime);
      if (k == kModifiedTime) {
        EXPECT_EQ(got.dosTime, in.dosTime);
      }
      continue;
    }
    EXPECT_TRUE(got.present);
    // The modified time always takes the header's dosTime, even when extended times give it a
    // different one.
    EXPECT_EQ(got.dosTime, k == kModifiedTime ? in.dosTime : t.time.dosTime);
    EXPECT_EQ(got.extraSecond, t.time.extraSecond);
    // Precision p keeps the top p bytes of the 24-bit remainder. For example, p = 1 gives 0xFF <<
    // 16 = 0xFF0000, so 0xABCDEF reads back as 0xAB0000. p = 2 gives 0xFFFF00, p = 3 keeps all of
    // it, and p = 0 keeps nothing.
    u32 keptMask = t.precision == 0 ? 0 : (0xFFFFFFu >> (8 * (3 - t.precision))) << (8 * (3 - t.precision));
    EXPECT_EQ(got.remainder, t.time.remainder & keptMask);
  }
}

// A fixed dosTime gives every case a modified time to check against.
FileBlock Named(std::string name) {
  FileBlock f;
  f.name = std::move(name);
  f.dosTime = 0x5A6B7C8D;
  return f;
}

TEST(BlockWriter, FileBlockRoundTrips) {
  std::vector<std::pair<std::string, FileBlock>> cases;
  {
    FileBlock f = Named("readme.txt");
    f.packedSize = f.unpackedSize = 1234;
    f.dataCrc = 0x01020304;
    cases.push_back({"stored narrow", f});
  }
  {
    FileBlock f = Named("dir/sub:x/file.bin");
    f.method = '3';
    f.packedSize = 10;
    f.unpackedSize = 100;
    f.flags = fileflag::kSolid | fileflag::kSplitBefore | fileflag::kSplitAfter | fileflag::kEncrypted;
    cases.push_back({"separators and flags", f});
  }
  {
    FileBlock f = Named("");
    f.wideName = u"\u041F\u0440\u0438\u0432\u0435\u0442/\U0001F600 \u00E9t\u00E9.txt";
    f.nameEncoding = NameEncoding::kUtf8;
    cases.push_back({"utf-8", f});
  }
  {
    // For compact names the narrow and wide names are stored independently, so a narrow name of
    // question marks reads back as it was given, not derived from the wide one.
    FileBlock f = Named("??????.txt");
    f.wideName = u"\u041F\u0440\u0438\u0432\u0435\u0442.txt";
    f.nameEncoding = NameEncoding::kCompact;
    cases.push_back({"compact, lossy narrow", f});
  }
  {
    FileBlock f = Named("caf\x82/x.txt");
    f.wideName = u"caf\u00E9/x.txt";
    f.nameEncoding = NameEncoding::kCompact;
    cases.push_back({"compact, high narrow bytes", f});
  }
  {
    // Each wide character is 0xFF00 plus the matching narrow byte, the run the label calls
    // sign-extended.
    FileBlock f = Named("\x80\xFF\xC1");
    f.wideName = u"\uFF80\uFFFF\uFFC1";
    f.nameEncoding = NameEncoding::kCompact;
    cases.push_back({"compact, sign-extended run", f});
  }
  {
    FileBlock f = Named("big.iso");
    // 5,000,000,000 is above 0xFFFFFFFF (about 4.29e9), so both sizes need the high fields.
    f.packedSize = 5'000'000'000ull;
    f.unpackedSize = 7'000'000'000ull;
    cases.push_back({"64-bit sizes", f});
  }
  {
    FileBlock f = Named("small but large");
    f.largeSizes = true;
    f.packedSize = 3;
    f.unpackedSize = 4;
    cases.push_back({"high fields forced", f});
  }
  {
    // kUnknownSize is left out of the large-size test in ExpectRoundTrip, so here kLargeSizes
    // comes only from the caller's flags.
    FileBlock f = Named("unknown");
    f.unpackedSize = kUnknownSize;
    cases.push_back({"size not recorded", f});
  }
  {
    FileBlock f = Named("ffffffff");
    f.unpackedSize = 0xFFFFFFFFu;
    cases.push_back({"unpacked FFFFFFFFh needs the high fields", f});
  }
  {
    FileBlock f = Named("salted");
    f.flags = fileflag::kEncrypted;
    f.salt = std::array<u8, 8>{1, 2, 3, 4, 5, 6, 7, 8};
    cases.push_back({"salt", f});
  }
  // Runs precisions 0 through 3 with all times present and extraSecond alternating, so each mask
  // in ExpectRoundTrip is exercised.
  for (u8 precision = 0; precision <= 3; precision++) {
    FileBlock f = Named("times");
    f.extendedTimes = true;
    for (int k = 0; k < kTimeCount; k++) {
      f.times[k].time.present = true;
      f.times[k].time.dosTime = 0x50000000u + u32(k) * 0x10000;
      f.times[k].time.remainder = 0xABCDEF - u32(k);
      f.times[k].time.extraSecond = (k + precision) % 2 == 1;
      f.times[k].precision = precision;
    }
    cases.push_back({"times at precision " + std::to_string(precision), f});
  }
  {
    FileBlock f = Named("some times");
    f.extendedTimes = true;
    // Only the access time is given, yet ExpectRoundTrip still expects a modified time taken from
    // dosTime.
    f.times[kAccessedTime].time = ExtendedTime{true, 0x51234567, false, 0x123456};
    f.times[kAccessedTime].precision = 2;
    cases.push_back({"only the access time", f});
  }
  {
    FileBlock f = Named("folder");
    f.flags = fileflag::kDirectoryMask;
    f.attributes = 0x10;
    cases.push_back({"directory", f});
  }
  {
    FileBlock f = Named("commented");
    f.extendedTimes = true;
    f.times[kModifiedTime].time.present = true;
    f.times[kModifiedTime].time.remainder = 0x777777;
    f.trailingComment = Bytes("old file comment");
    cases.push_back({"trailing comment outside the checksum", f});
  }
  {
    FileBlock f = Named("everything");
    f.flags = fileflag::kSolid | fileflag::kEncrypted | fileflag::kOldVersion;
    f.wideName = u"\u00C6verything";
    f.name = "?verything";
    f.nameEncoding = NameEncoding::kCompact;
    f.packedSize = 1ull << 33;
    f.unpackedSize = 1ull << 34;
    f.salt = std::array<u8, 8>{8, 7, 6, 5, 4, 3, 2, 1};
    f.extendedTimes = true;
    f.times[kCreatedTime].time = ExtendedTime{true, 0x40000000, true, 0x000100};
    f.times[kCreatedTime].precision = 3;
    cases.push_back({"everything together", f});
  }
  {
    // 1023 narrow characters is the longest accepted name; the refusal test shows that 1024 fails.
    FileBlock f = Named(std::string(1023, 'N'));
    cases.push_back({"longest narrow name", f});
  }
  {
    FileBlock f = Named("");
    // UTF-8 names accept 1022 wide units, while the refusal test rejects 1023. Compact names
    // accept 1023 and reject 1024.
    f.wideName = std::u16string(1022, u'\u00E9');
    f.nameEncoding = NameEncoding::kUtf8;
    cases.push_back({"longest UTF-8 name", f});
  }
  {
    FileBlock f = Named(std::string(1023, '?'));
    f.wideName = std::u16string(1023, u'\u0436');
    f.nameEncoding = NameEncoding::kCompact;
    cases.push_back({"longest compact name", f});
  }
  {
    FileBlock f = ServiceBlock("CMT", Bytes("comment"));
    cases.push_back({"CMT 8-bit", f});
  }
  {
    FileBlock f = CommentBlock(std::u16string_view(u"Title=\u00C4rger"));
    cases.push_back({"CMT UTF-16", f});
  }
  {
    // The third argument of ServiceBlock is the service data; the STM walk later expects four
    // bytes of it.
    std::vector<u8> name = {':', 0, 's', 0};
    FileBlock f = ServiceBlock("STM", Bytes("stream content"), name);
    f.salt = std::array<u8, 8>{1, 1, 2, 3, 5, 8, 13, 21};
    f.flags = fileflag::kEncrypted;
    cases.push_back({"STM with service data and salt", f});
  }
  {
    std::vector<u8> rr(16, 0);
    rr[8] = 42;
    FileBlock f = ServiceBlock("RR", {}, rr);
    cases.push_back({"RR service data", f});
  }
  {
    FileBlock f = ServiceBlock("cmt", Bytes("x"));
    cases.push_back({"lower-case name", f});
  }
  for (auto& [label, f] : cases) ExpectRoundTrip(f, label);
}

TEST(BlockWriter, StoredFileBlockCarriesSizesAndCrc) {
  std::vector<u8> data = Bytes("123456789");
  FileBlock f = StoredFileBlock("digits", data);
  EXPECT_EQ(f.method, '0');
  EXPECT_EQ(f.packedSize, 9u);
  EXPECT_EQ(f.unpackedSize, 9u);
  // 0xCBF43926 is the standard CRC-32 check value of "123456789", so the block's dataCrc is a
  // plain CRC-32 of the stored bytes.
  EXPECT_EQ(f.dataCrc, 0xCBF43926u);
  EXPECT_EQ(f.blockType, block::kFile);
}

TEST(BlockWriter, Utf16CommentIsLittleEndianWithTheUnicodeBit) {
  FileBlock f = CommentBlock(std::u16string_view(u"A\u20AC"));
  EXPECT_EQ(f.blockType, block::kService);
  EXPECT_EQ(f.name, "CMT");
  EXPECT_EQ(f.attributes, kServiceUnicodeText);
  // UTF-16 little-endian: 'A' (0x0041) becomes 'A', 0 and U+20AC becomes 0xAC, 0x20.
  std::vector<u8> expected = {'A', 0, 0xAC, 0x20};
  std::vector<u8> out;
  VectorSink sink(out);
  BlockWriter w(sink);
  ASSERT_TRUE(w.writeFileBlock(f, expected));
  // When bytes are passed to writeFileBlock, they follow the header directly. dataCrc is the
  // complement of the running CRC-32 over them.
  EXPECT_EQ(std::vector<u8>(out.end() - 4, out.end()), expected);
  EXPECT_EQ(f.dataCrc, ~Crc32Update(kCrc32Start, expected.data(), 4));
}

TEST(BlockWriter, LiteralMainAndEndBlocks) {
  std::vector<u8> out;
  VectorSink sink(out);
  BlockWriter w(sink);
  w.writeSignature();
  ASSERT_TRUE(w.writeMainBlock(MainBlock{}));
  ASSERT_TRUE(w.writeEndBlock(EndBlock{}));
  // The signature, the default main block and the default end block, compared byte for byte
  // against this fixed table.
  const std::vector<u8> expected = {0x77, 0x2E, 0x65, 0x78, 0x65, 0x07, 0x00,
                                    0xCF, 0x90, 0x73, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0x04, 0xB0, 0x7B, 0x00, 0x00, 0x07, 0x00};
  EXPECT_EQ(out, expected);
}

TEST(BlockWriter, MainBlockRoundTrips) {
  struct Case {
    u16 flags;
    u8 version;
    // Main blocks take 13 bytes, or 14 when kEncryptVersion adds the version byte. Flag bits with
    // no name (0x0004 | 0x0040) must survive unchanged.
    size_t size;
  } cases[] = {
      {0, 0, 13},
      {mainflag::kSolid, 0, 13},
      {mainflag::kVolume | mainflag::kNewNumbering | mainflag::kFirstVolume, 0, 13},
      {mainflag::kEncryptVersion, 36, 14},
      {mainflag::kEncryptVersion | mainflag::kSolid | mainflag::kVolume, 29, 14},
      {0x0004 | 0x0040, 0, 13},
  };
  for (const Case& c : cases) {
    std::vector<u8> out;
    VectorSink sink(out);
    BlockWriter w(sink);
    MainBlock m;
    m.flags = c.flags;
    m.encryptVersion = c.version;
    m.avPositionHigh = 0x1234;
    m.avPosition = 0x56789ABC;
    ASSERT_TRUE(w.writeMainBlock(m));
    BlockRecords r;
    BlockInfo info;
    ASSERT_EQ(ParseOne(out, 0, r, info), BlockStatus::kOk);
    EXPECT_TRUE(info.crcMatches());
    EXPECT_EQ(out.size(), c.size);
    EXPECT_EQ(r.mainHeader.flags, c.flags);
    EXPECT_EQ(r.mainHeader.encryptVersion, c.version);
    EXPECT_EQ(r.mainHeader.avPositionHigh, 0x1234);
    EXPECT_EQ(r.mainHeader.avPosition, 0x56789ABCu);
  }
}

// The embedded comment lies inside the main block's headerSize and is itself an old
// comment block at archive offset 20; the main block's checksum covers 13 bytes.
TEST(BlockWriter, MainBlockWithEmbeddedComment) {
  std::vector<u8> out;
  VectorSink sink(out);
  BlockWriter w(sink);
  w.writeSignature();
  MainBlock m;
  m.flags = mainflag::kEncryptVersion;
  m.encryptVersion = 36;
  // An embedded comment makes the parser report kOldComment and an encryptVersion of 0, even
  // though the block asks for version 36.
  m.embeddedComment = OldCommentBlock{0, {5, 0, 15, '0', 0, 0}, Bytes("hello")};
  ASSERT_TRUE(w.writeMainBlock(m));
  ASSERT_TRUE(w.writeEndBlock(EndBlock{}));

  BlockRecords r;
  BlockInfo info;
  ASSERT_EQ(ParseOne(out, 7, r, info), BlockStatus::kOk);
  EXPECT_TRUE(info.crcMatches());
  EXPECT_EQ(info.headerBytes, 13u);
  EXPECT_TRUE(r.mainHeader.flags & mainflag::kOldComment);
  EXPECT_EQ(r.mainHeader.encryptVersion, 0);
  // The main block starts at 7 and takes 13 bytes, and the comment at 20 takes 18. 7 + 13 + 18 =
  // 38, which is also where the comment's own next block starts.
  EXPECT_EQ(info.nextBlockStart, 7u + 13 + 18);

  BlockInfo comment;
  ASSERT_EQ(ParseOne(out, 20, r, comment), BlockStatus::kOk);
  EXPECT_EQ(comment.header.blockType, block::kOldComment);
  EXPECT_EQ(comment.header.headerSize, 18);
  EXPECT_TRUE(comment.crcMatches());
  EXPECT_EQ(comment.nextBlockStart, info.nextBlockStart);
  // The comment's 13 fixed bytes run from 20 to 33, so "hello" fills 33 to 38, inside the
  // comment's headerSize of 18.
  EXPECT_EQ(std::string(out.begin() + 33, out.begin() + 38), "hello");
}

TEST(BlockWriter, EndBlockRoundTrips) {
  // All 16 combinations of the low four flag bits. The CRC and the volume number read back only
  // when their flag is set, and are 0 otherwise.
  for (u16 flags = 0; flags < 16; flags++) {
    std::vector<u8> out;
    VectorSink sink(out);
    BlockWriter w(sink);
    ASSERT_TRUE(w.writeEndBlock(EndBlock{flags, 0xA1B2C3D4, 0x0102}));
    BlockRecords r;
    BlockInfo info;
    ASSERT_EQ(ParseOne(out, 0, r, info), BlockStatus::kOk);
    EXPECT_TRUE(info.crcMatches());
    EXPECT_EQ(r.endHeader.flags, flags);
    EXPECT_EQ(r.endHeader.archiveDataCrc, (flags & endflag::kDataCrc) ? 0xA1B2C3D4u : 0u);
    EXPECT_EQ(r.endHeader.volumeNumber, (flags & endflag::kVolumeNumber) ? 0x0102 : 0);
  }
}

TEST(BlockWriter, OtherBlocksAreSkippedWithTheirData) {
  struct Case {
    u8 type;
    u16 flags;
    std::vector<u8> fields;
    size_t dataSize;
  } cases[] = {
      {block::kOldBlock77, block::kHasDataSize, {}, 100},
      {block::kOldBlock78, block::kHasDataSize, {1, 2, 3}, 7},
      {block::kOldSignature, 0, {9, 9, 9, 9, 9}, 0},
      {block::kOldSignature79, 0, {}, 0},
      {0x42, block::kHasDataSize, {0}, 1},
      {block::kOldComment, block::kHasDataSize, {1, 2}, 3},
  };
  for (const Case& c : cases) {
    std::vector<u8> out;
    VectorSink sink(out);
    BlockWriter w(sink);
    OtherBlock o{c.type, c.flags, c.fields, std::vector<u8>(c.dataSize, 0xEE)};
    ASSERT_TRUE(w.writeOtherBlock(o));
    BlockRecords r;
    BlockInfo info;
    ASSERT_EQ(ParseOne(out, 0, r, info), BlockStatus::kOk);
    EXPECT_TRUE(info.crcMatches()) << int(c.type);
    // nextBlockStart must cover the header plus dataSize bytes of data, so the reader can skip
    // blocks of types it does not know.
    EXPECT_EQ(info.nextBlockStart, out.size()) << int(c.type);
    EXPECT_EQ(info.dataSize, c.dataSize);
  }
}

TEST(BlockWriter, RefusesBlocksTheReaderWouldMisread) {
  std::vector<u8> out;
  VectorSink sink(out);
  BlockWriter w(sink);
  // Service blocks may not take large sizes, extended times or a trailing comment, and file blocks
  // may not take service data.
  FileBlock service = ServiceBlock("STM", {}, Bytes(":s"));
  service.largeSizes = true;
  EXPECT_FALSE(w.writeFileBlock(service));
  service.largeSizes = false;
  service.extendedTimes = true;
  EXPECT_FALSE(w.writeFileBlock(service));
  service.extendedTimes = false;
  service.trailingComment = Bytes("c");
  EXPECT_FALSE(w.writeFileBlock(service));

  FileBlock file = Named("a");
  file.serviceData = Bytes("x");
  EXPECT_FALSE(w.writeFileBlock(file));
  // An embedded NUL, names one unit over each encoding's limit, and precision 4 (valid values are
  // 0 to 3) are all refused.
  FileBlock zero = Named(std::string("a\0b", 3));
  EXPECT_FALSE(w.writeFileBlock(zero));
  FileBlock tooLong = Named(std::string(1024, 'l'));
  EXPECT_FALSE(w.writeFileBlock(tooLong));
  tooLong.name.pop_back();
  tooLong.wideName = std::u16string(1023, u'w');
  tooLong.nameEncoding = NameEncoding::kUtf8;
  EXPECT_FALSE(w.writeFileBlock(tooLong));
  tooLong.nameEncoding = NameEncoding::kCompact;
  tooLong.wideName.push_back(u'w');
  EXPECT_FALSE(w.writeFileBlock(tooLong));
  FileBlock precision = Named("p");
  precision.extendedTimes = true;
  precision.times[1].time.present = true;
  precision.times[1].precision = 4;
  EXPECT_FALSE(w.writeFileBlock(precision));

  MainBlock encrypted;
  encrypted.flags = mainflag::kEncryptedHeaders;
  // The main block may not ask for encrypted headers, an OtherBlock may not be a file block or
  // carry data without kHasDataSize, and 70000 bytes of fields are refused.
  EXPECT_FALSE(w.writeMainBlock(encrypted));
  EXPECT_FALSE(w.writeOtherBlock(OtherBlock{block::kFile, block::kHasDataSize, {}, {}}));
  EXPECT_FALSE(w.writeOtherBlock(OtherBlock{block::kOldBlock77, 0, {}, {1}}));
  OtherBlock huge{block::kOldBlock77, 0, std::vector<u8>(70000), {}};
  EXPECT_FALSE(w.writeOtherBlock(huge));
  // Every refusal happens before anything reaches the sink.
  EXPECT_TRUE(out.empty());
}

// A raw nameField is written as given, 5000 bytes here. The parser reports nameLength 5000 but
// keeps only 1023 characters in name.
TEST(BlockWriter, RawNameFieldIsWrittenAsGiven) {
  FileBlock f = Named("");
  f.nameField = std::vector<u8>(5000, 'r');
  std::vector<u8> out;
  VectorSink sink(out);
  BlockWriter w(sink);
  ASSERT_TRUE(w.writeFileBlock(f));
  BlockRecords r;
  BlockInfo info;
  ASSERT_EQ(ParseOne(out, 0, r, info), BlockStatus::kOk);
  EXPECT_EQ(r.fileHeader.nameLength, 5000);
  EXPECT_EQ(std::string(r.fileHeader.name), std::string(1023, 'r'));
  EXPECT_TRUE(info.crcMatches());
}

TEST(BlockWriter, WholeArchiveWalksBlockByBlock) {
  // Three sample layouts: the default, one with an embedded comment, and one with 4096 carrier
  // bytes before the signature. start must equal the carrier size.
  for (ArchiveOptions o : {ArchiveOptions{}, ArchiveOptions{false, true, 0}, ArchiveOptions{false, false, 4096}}) {
    std::vector<u8> types;
    u64 start = 0;
    std::vector<u8> bytes = SampleArchive(o, types, start);
    EXPECT_EQ(start, o.carrier);
    EXPECT_TRUE(std::equal(kArchiveSignature, kArchiveSignature + 7, bytes.begin() + long(start)));
    std::vector<u8> seen;
    std::vector<std::u16string> names;
    WalkResult walk = WalkArchive(bytes, start, [&](const BlockInfo& info, const BlockRecords& r) {
      EXPECT_TRUE(info.crcMatches()) << int(info.header.blockType);
      if (info.header.blockType == block::kFile) {
        const FileHeader& f = r.fileHeader;
        names.push_back(f.wideName[0] ? std::u16string(f.wideName)
                                      : std::u16string(f.name, f.name + strlen(f.name)));
      }
      // The main block's nextBlockStart jumps over its embedded comment, so the visitor records
      // both types here to match the expected list.
      if (info.header.blockType == block::kMain && o.embeddedComment) {
        // The walk skips the embedded comment with the main block; look at it separately.
        BlockRecords c;
        BlockInfo ci;
        EXPECT_EQ(ParseOne(bytes, size_t(start + 20), c, ci), BlockStatus::kOk);
        EXPECT_EQ(ci.header.blockType, block::kOldComment);
        seen.push_back(block::kMain);
        seen.push_back(block::kOldComment);
        return;
      }
      seen.push_back(info.header.blockType);
    });
    EXPECT_TRUE(walk.endedCleanly);
    EXPECT_EQ(seen, types);
    EXPECT_EQ(walk.blocks.back().nextBlockStart, bytes.size());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"file0", u"f\u00EFle1", u"file2"}));
  }
}

TEST(BlockWriter, EncryptedHeadersWalkWithTheDecryptor) {
  for (bool embedded : {false, true}) {
    ToyHeaderEncryptor enc;
    std::vector<u8> types;
    u64 start = 0;
    std::vector<u8> bytes = SampleArchive(ArchiveOptions{true, embedded, 100}, types, start, &enc);
    // Each encrypted header is counted: seven, or eight with the embedded comment.
    EXPECT_EQ(enc.headers, embedded ? 8 : 7);
    std::vector<u8> seen;
    WalkResult walk = WalkArchive(bytes, start, [&](const BlockInfo& info, const BlockRecords& r) {
      EXPECT_TRUE(info.crcMatches()) << int(info.header.blockType);
      // Every header except the main block is encrypted, matching the walk's rule that decryption
      // starts at archiveStart + 20.
      EXPECT_EQ(info.encrypted, info.header.blockType != block::kMain);
      seen.push_back(info.header.blockType);
      if (info.header.blockType == block::kService && std::string(r.serviceHeader.name) == "STM") {
        EXPECT_EQ(r.serviceHeader.serviceData.size(), 4u);
      }
    });
    // This visitor does not record the embedded comment, so it is removed from the expected types.
    if (embedded) types.erase(types.begin() + 1);
    EXPECT_TRUE(walk.endedCleanly);
    EXPECT_EQ(seen, types);
    EXPECT_EQ(walk.blocks.back().nextBlockStart, bytes.size());
    // Nothing of the plain headers is visible: the file names are encrypted.
    std::string all(bytes.begin(), bytes.end());
    EXPECT_EQ(all.find("file2"), std::string::npos);
  }
}

TEST(BlockWriter, EncryptedEmbeddedCommentDecryptsAtOffsetTwenty) {
  ToyHeaderEncryptor enc;
  std::vector<u8> types;
  u64 start = 0;
  std::vector<u8> bytes = SampleArchive(ArchiveOptions{true, true, 0}, types, start, &enc);
  // The embedded comment's salt is its first eight bytes at offset 20, and the encrypted header
  // follows at 28. Parsing is done at position 20, the block's start.
  ToyHeaderDecryptor dec(bytes.data() + 20);
  MemoryHeaderSource src(bytes.data() + 28, bytes.size() - 28);
  HeaderBuffer buffer(src, &dec);
  BlockRecords r;
  BlockInfo info;
  ASSERT_EQ(ParseBlock(buffer, 20, r, info), BlockStatus::kOk);
  EXPECT_EQ(info.header.blockType, block::kOldComment);
  EXPECT_TRUE(info.crcMatches());
}

}  // namespace
