/*
 * Checks how single block headers are parsed from byte vectors. Hand-written literals and
 * HeaderBytes-built headers go through ParseBytes, which fills the BlockRecords member matching
 * the block type and a BlockInfo with sizes, checksums and positions. The optional fourth argument
 * is the block's start offset, so nextBlockStart is that offset plus the block's full length.
 * Checksum mismatches and lengths that wrap are reported through BlockInfo, not through the
 * status, which in these tests is kOk, kNoHeader or kTooSmall.
 */
#include "archive/block_parser.h"

#include <gtest/gtest.h>

#include "header_bytes.h"
#include "parse_helpers.h"

namespace {

TEST(BlockParser, LiteralMainBlock) {
  // The first two bytes are the stored header CRC 0x90CF, little-endian, and bytes 5..6 give
  // headerSize 13, so the block is just its 13 header bytes.
  const std::vector<u8> bytes = {0xCF, 0x90, 0x73, 0x00, 0x00, 0x0D, 0x00,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  BlockRecords r;
  BlockInfo info;
  ASSERT_EQ(ParseBytes(bytes, r, info, 7), BlockStatus::kOk);
  EXPECT_EQ(info.header.headerCrc, 0x90CF);
  EXPECT_EQ(info.computedHeaderCrc, 0x90CF);
  EXPECT_TRUE(info.crcMatches());
  EXPECT_EQ(info.headerBytes, 13u);
  // Started at offset 7, the next block is at 7 + 13 = 20.
  EXPECT_EQ(info.nextBlockStart, 20u);
  EXPECT_EQ(r.mainHeader.blockType, block::kMain);
  EXPECT_EQ(r.mainHeader.headerSize, 13);
  EXPECT_EQ(r.mainHeader.encryptVersion, 0);
}

TEST(BlockParser, LiteralEndBlock) {
  const std::vector<u8> bytes = {0x04, 0xB0, 0x7B, 0x00, 0x00, 0x07, 0x00};
  BlockRecords r;
  BlockInfo info;
  ASSERT_EQ(ParseBytes(bytes, r, info, 100), BlockStatus::kOk);
  EXPECT_TRUE(info.crcMatches());
  EXPECT_EQ(r.endHeader.blockType, block::kEnd);
  // 100 + 7, since this end block has only the 7 common bytes.
  EXPECT_EQ(info.nextBlockStart, 107u);
}

TEST(BlockParser, EndBlockOptionalFields) {
  // Each case gives the flags, the optional values and the expected length: 7 common bytes, 4 more
  // for the data CRC and 2 more for the volume number. kNextVolume adds no bytes, so the last case
  // is 7 + 4 + 2 = 13.
  struct Case {
    u16 flags;
    u32 crc;
    u16 volume;
    size_t size;
  } cases[] = {{0, 0, 0, 7},
               {endflag::kDataCrc, 0xDEADBEEF, 0, 11},
               {endflag::kVolumeNumber, 0, 513, 9},
               {endflag::kDataCrc | endflag::kVolumeNumber | endflag::kNextVolume, 0x01020304, 7, 13}};
  for (const Case& c : cases) {
    HeaderBytes h = HeaderBytes::Common(block::kEnd, c.flags);
    // Fields are written in the order the parser reads them, data CRC before volume number; done()
    // then sets headerSize to all bytes written and fills in the checksum.
    if (c.flags & endflag::kDataCrc) h.put4(c.crc);
    if (c.flags & endflag::kVolumeNumber) h.put2(c.volume);
    BlockRecords r;
    BlockInfo info;
    ASSERT_EQ(ParseBytes(h.done(), r, info), BlockStatus::kOk);
    EXPECT_EQ(info.headerBytes, c.size);
    EXPECT_TRUE(info.crcMatches());
    // A field whose flag is clear must come out as zero, which the zero values in the cases rely
    // on.
    EXPECT_EQ(r.endHeader.archiveDataCrc, c.crc);
    EXPECT_EQ(r.endHeader.volumeNumber, c.volume);
    EXPECT_EQ(r.endHeader.flags, c.flags);
  }
}

TEST(BlockParser, NothingToReadIsNoHeader) {
  BlockRecords r;
  BlockInfo info;
  EXPECT_EQ(ParseBytes({}, r, info), BlockStatus::kNoHeader);
}

TEST(BlockParser, HeaderSizeBelowSevenIsTooSmall) {
  // headerSize sits in bytes 5..6; the values 0, 1 and 6 are rejected even though more bytes
  // follow.
  for (u16 size : {0, 1, 6}) {
    std::vector<u8> bytes = {0, 0, block::kFile, 0, 0, u8(size), 0, 1, 2, 3};
    BlockRecords r;
    BlockInfo info;
    EXPECT_EQ(ParseBytes(bytes, r, info), BlockStatus::kTooSmall) << size;
  }
  // A few bytes only: headerSize reads as 0.
  BlockRecords r;
  BlockInfo info;
  // Three bytes leave headerSize unread, so it counts as 0 and the result is kTooSmall, not
  // kNoHeader.
  EXPECT_EQ(ParseBytes({0x12, 0x34, 0x74}, r, info), BlockStatus::kTooSmall);
}

TEST(BlockParser, MainBlockWithEncryptVersion) {
  HeaderBytes h = HeaderBytes::Common(block::kMain, mainflag::kEncryptVersion | mainflag::kSolid);
  // 7 + 2 + 4 + 1 = 14 bytes: the high position word, the position and the version byte.
  h.put2(0x0102).put4(0x03040506).put1(36);
  BlockRecords r;
  BlockInfo info;
  ASSERT_EQ(ParseBytes(h.done(), r, info), BlockStatus::kOk);
  EXPECT_TRUE(info.crcMatches());
  EXPECT_EQ(r.mainHeader.avPositionHigh, 0x0102);
  EXPECT_EQ(r.mainHeader.avPosition, 0x03040506u);
  EXPECT_EQ(r.mainHeader.encryptVersion, 36);
  EXPECT_EQ(info.headerBytes, 14u);
}

// With an embedded comment the main block is read as 13 bytes: the version byte is not
// seen and the checksum covers only those bytes, while the block still spans headerSize.
TEST(BlockParser, MainBlockWithOldCommentReadsThirteenBytes) {
  HeaderBytes h = HeaderBytes::Common(block::kMain, mainflag::kOldComment | mainflag::kEncryptVersion);
  h.put2(0).put4(0).put1(36).put("embedded comment block");
  // done(13) ends the checksum after byte 13, while headerSize counts every byte, the comment text
  // included.
  std::vector<u8> bytes = h.done(13);
  BlockRecords r;
  BlockInfo info;
  ASSERT_EQ(ParseBytes(bytes, r, info, 7), BlockStatus::kOk);
  EXPECT_EQ(info.headerBytes, 13u);
  EXPECT_TRUE(info.crcMatches());
  // The version byte lies at offset 13, just outside the 13 bytes that were read.
  EXPECT_EQ(r.mainHeader.encryptVersion, 0);
  EXPECT_EQ(info.nextBlockStart, 7 + bytes.size());
}

TEST(BlockParser, OldCommentBlockReadsThirteenBytes) {
  HeaderBytes h = HeaderBytes::Common(block::kOldComment, 0);
  // 7 + 2 + 1 + 1 + 2 = 13 bytes of fixed fields, then five comment bytes that are still inside
  // headerSize.
  h.put2(5).put1(15).put1('0').put2(0xABCD).put("hello");
  std::vector<u8> bytes = h.done(13);
  BlockRecords r;
  BlockInfo info;
  ASSERT_EQ(ParseBytes(bytes, r, info), BlockStatus::kOk);
  EXPECT_EQ(info.headerBytes, 13u);
  EXPECT_TRUE(info.crcMatches());
  // Starting at 0, the next block follows all 18 bytes, even though only 13 were taken.
  EXPECT_EQ(info.nextBlockStart, bytes.size());
  EXPECT_EQ(info.headerEnd, 13u);  // only 13 bytes were taken from the input
}

TEST(BlockParser, OtherBlockWithDataSizeIsSkippedWithItsData) {
  HeaderBytes h = HeaderBytes::Common(block::kOldBlock77, block::kHasDataSize);
  // With kHasDataSize the 4-byte value is the data size: a header of 7 + 4 + 3 = 14 bytes, so the
  // next block is at 1000 + 14 + 100.
  h.put4(100).put("xyz");
  BlockRecords r;
  BlockInfo info;
  ASSERT_EQ(ParseBytes(h.done(), r, info, 1000), BlockStatus::kOk);
  EXPECT_EQ(info.dataSize, 100u);
  EXPECT_EQ(info.nextBlockStart, 1000u + 14 + 100);
}

TEST(BlockParser, OtherBlockWithoutDataSizeSpansItsHeader) {
  // Without kHasDataSize the same 4 bytes are not a data size for any of these types, the unknown
  // 0x42 included, so each block ends after its 11 header bytes.
  for (u8 type : {block::kOldSignature, block::kOldBlock78, block::kOldSignature79, u8(0x42)}) {
    HeaderBytes h = HeaderBytes::Common(type, 0);
    h.put4(100);
    BlockRecords r;
    BlockInfo info;
    ASSERT_EQ(ParseBytes(h.done(), r, info), BlockStatus::kOk);
    EXPECT_EQ(info.dataSize, 0u);
    EXPECT_EQ(info.nextBlockStart, 11u);
  }
}

TEST(BlockParser, WrongChecksumIsReportedNotRejected) {
  // Only the stored checksum differs from the literal main block: 0x91CF is stored, against 0x90CF
  // computed.
  std::vector<u8> bytes = {0xCF, 0x91, 0x73, 0x00, 0x00, 0x0D, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  BlockRecords r;
  BlockInfo info;
  ASSERT_EQ(ParseBytes(bytes, r, info), BlockStatus::kOk);
  EXPECT_FALSE(info.crcMatches());
  EXPECT_EQ(info.computedHeaderCrc, 0x90CF);
}

// Sizes near 2^64 must not wrap the next block position around to somewhere plausible.
TEST(BlockParser, BlockLengthThatWrapsIsInvalid) {
  // A low packed size of 0xFFFFFFF0 and a high packed word of 0xFFFFFFFF give a full size of
  // 0xFFFFFFFFFFFFFFF0; adding offset 1000 and the header would wrap past 2^64.
  HeaderBytes h = FileCommon(block::kFile, fileflag::kLargeSizes, 0xFFFFFFF0u, 0, 2, 0, 0, 29, '0', 1, 0x20);
  h.put4(0xFFFFFFFFu).put4(0).put("a");
  BlockRecords r;
  BlockInfo info;
  ASSERT_EQ(ParseBytes(h.done(), r, info, 1000), BlockStatus::kOk);
  EXPECT_EQ(r.fileHeader.fullPackedSize, 0xFFFFFFFFFFFFFFF0ull);
  EXPECT_FALSE(info.lengthValid());
}

TEST(BlockParser, LargeBlockLengthThatFitsIsValid) {
  // A high packed word of 3 and a low word of 5 make 0x300000005. The header holds 32 fixed bytes,
  // two 4-byte high words and a one-byte name, 41 in all.
  HeaderBytes h = FileCommon(block::kFile, fileflag::kLargeSizes, 5, 0, 2, 0, 0, 29, '0', 1, 0x20);
  h.put4(3).put4(0).put("a");
  BlockRecords r;
  BlockInfo info;
  ASSERT_EQ(ParseBytes(h.done(), r, info, 20), BlockStatus::kOk);
  EXPECT_TRUE(info.lengthValid());
  EXPECT_EQ(info.nextBlockStart, 20u + 41 + 0x300000005ull);
}

TEST(BlockParser, ParseFillsOnlyTheRecordOfItsType) {
  BlockRecords r;
  // A preset value that parsing a main block must leave untouched.
  r.endHeader.volumeNumber = 77;
  const std::vector<u8> main = {0xCF, 0x90, 0x73, 0x00, 0x00, 0x0D, 0x00,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  BlockInfo info;
  ASSERT_EQ(ParseBytes(main, r, info), BlockStatus::kOk);
  EXPECT_EQ(r.endHeader.volumeNumber, 77);
}

}  // namespace
