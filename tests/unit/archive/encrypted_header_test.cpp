/*
 * Parses headers that are stored encrypted. Encrypt pads a plain header to 16-byte units and runs
 * ToyHeaderCipher keyed by kSalt, and ParseBytes gets a ToyHeaderDecryptor with the same salt. The
 * expected positions count 8 salt bytes ahead of the stored units, while headerBytes stays the
 * plain header's length.
 */
#include <gtest/gtest.h>

#include "archive/block_parser.h"
#include "header_bytes.h"
#include "parse_helpers.h"
#include "support/toy_header_cipher.h"

namespace {

const u8 kSalt[8] = {9, 8, 7, 6, 5, 4, 3, 2};

// The header as stored after its salt: padded with zeros to whole units, encrypted.
std::vector<u8> Encrypt(std::vector<u8> header) {
  // Rounds up to a multiple of 16, so 13 becomes 16 and 45 becomes 48; the zero padding lies
  // outside headerSize.
  header.resize((header.size() + 15) / 16 * 16, 0);
  // A fresh cipher starts its chaining from the salt-derived state, just as the decryptor does.
  ToyHeaderCipher c;
  c.key(kSalt);
  c.encrypt(header.data(), header.size());
  return header;
}

TEST(EncryptedHeader, EndBlockOfThirteenBytesIsOneUnit) {
  HeaderBytes h = HeaderBytes::Common(block::kEnd, endflag::kDataCrc | endflag::kVolumeNumber);
  h.put4(0x11223344).put2(3);
  std::vector<u8> stored = Encrypt(h.done());
  ASSERT_EQ(stored.size(), 16u);
  ToyHeaderDecryptor dec(kSalt);
  BlockRecords r;
  BlockInfo info;
  // The block starts at its salt, 8 bytes before the header.
  ASSERT_EQ(ParseBytes(stored, r, info, 500, &dec), BlockStatus::kOk);
  // One unit is decrypted to read the first 7 bytes, and the remaining 6 come from its decrypted
  // surplus.
  EXPECT_EQ(dec.calls, 1);
  EXPECT_TRUE(info.encrypted);
  EXPECT_EQ(info.headerBytes, 13u);
  EXPECT_TRUE(info.crcMatches());
  EXPECT_EQ(r.endHeader.archiveDataCrc, 0x11223344u);
  EXPECT_EQ(r.endHeader.volumeNumber, 3);
  // 500 + 8 salt bytes + 16 stored bytes, written as the 13 header bytes plus 3 padding bytes.
  EXPECT_EQ(info.nextBlockStart, 500u + 13 + 3 + 8);
  EXPECT_EQ(info.headerEnd, 500u + 8 + 16);
}

TEST(EncryptedHeader, FileBlockSpansSaltPaddedHeaderAndData) {
  // 32 fixed bytes + 5 name bytes + 8 salt bytes = 45 plain bytes, stored as 48.
  HeaderBytes h = FileCommon(block::kFile, fileflag::kSalt, 1000, 1000, 2, 0, 0, 29, '0', 5, 0x20);
  h.put("a.bin").put("saltsalt");
  std::vector<u8> plain = h.done();
  ASSERT_EQ(plain.size(), 45u);
  std::vector<u8> stored = Encrypt(plain);
  ToyHeaderDecryptor dec(kSalt);
  BlockRecords r;
  BlockInfo info;
  ASSERT_EQ(ParseBytes(stored, r, info, 20, &dec), BlockStatus::kOk);
  EXPECT_TRUE(info.crcMatches());
  EXPECT_STREQ(r.fileHeader.name, "a.bin");
  EXPECT_EQ(info.headerBytes, 45u);
  EXPECT_EQ(info.nextBlockStart, 20u + 8 + 48 + 1000);
  EXPECT_EQ(info.dataStart, 20u + 8 + 48);
  EXPECT_EQ(info.headerEnd, 20u + 8 + 48);
}

TEST(EncryptedHeader, WrongKeyFailsTheChecksum) {
  HeaderBytes h = HeaderBytes::Common(block::kEnd, 0);
  std::vector<u8> stored = Encrypt(h.done());
  const u8 other[8] = {1};
  ToyHeaderDecryptor dec(other);
  BlockRecords r;
  BlockInfo info;
  BlockStatus s = ParseBytes(stored, r, info, 20, &dec);
  // The wrong key yields arbitrary bytes, which may fail as a header outright, for example with a
  // headerSize below 7, or parse with a wrong checksum; either outcome passes.
  EXPECT_TRUE(s != BlockStatus::kOk || !info.crcMatches());
}

TEST(EncryptedHeader, PartialUnitAtTheEndOfInputIsNoHeader) {
  // 15 bytes are less than one whole unit, so no decrypted byte is valid.
  std::vector<u8> stored(15, 0x77);
  ToyHeaderDecryptor dec(kSalt);
  BlockRecords r;
  BlockInfo info;
  EXPECT_EQ(ParseBytes(stored, r, info, 20, &dec), BlockStatus::kNoHeader);
}

}  // namespace
