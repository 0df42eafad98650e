#include "archive/header_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "crypt/crc32.h"
#include "support/toy_header_cipher.h"

namespace {

TEST(HeaderBuffer, FieldsReadLittleEndianInOrder) {
  const u8 bytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB};
  MemoryHeaderSource src(bytes, sizeof bytes);
  HeaderBuffer b(src);
  ASSERT_EQ(b.append(sizeof bytes), sizeof bytes);
  EXPECT_EQ(b.get1(), 0x01);
  EXPECT_EQ(b.get2(), 0x1234);
  EXPECT_EQ(b.get4(), 0x12345678u);
  u8 two[2];
  b.getBytes(two, 2);
  EXPECT_EQ(two[0], 0xAA);
  EXPECT_EQ(two[1], 0xBB);
  EXPECT_EQ(b.readPosition(), sizeof bytes);
}

// A field that would run past the valid bytes reads as zero and leaves the position, so a
// shorter field after it can still be read.
TEST(HeaderBuffer, ReadPastValidBytesYieldsZeroAndStays) {
  const u8 bytes[] = {0x11, 0x22, 0x33};
  MemoryHeaderSource src(bytes, sizeof bytes);
  HeaderBuffer b(src);
  ASSERT_EQ(b.append(10), 3u);  // the source ends early
  EXPECT_EQ(b.get4(), 0u);
  EXPECT_EQ(b.readPosition(), 0u);
  u8 s[4] = {9, 9, 9, 9};
  b.getBytes(s, 4);
  EXPECT_EQ(std::vector<u8>(s, s + 4), std::vector<u8>(4, 0));
  EXPECT_EQ(b.readPosition(), 0u);
  EXPECT_EQ(b.get2(), 0x2211);
  EXPECT_EQ(b.get2(), 0u);
  EXPECT_EQ(b.get1(), 0x33);
  EXPECT_EQ(b.get1(), 0u);
  EXPECT_EQ(b.readPosition(), 3u);
}

TEST(HeaderBuffer, ChecksumCoversFromOffsetTwo) {
  const u8 bytes[] = {0xFF, 0xFF, 1, 2, 3, 4, 5};
  MemoryHeaderSource src(bytes, sizeof bytes);
  HeaderBuffer b(src);
  (void)b.append(sizeof bytes);
  EXPECT_EQ(b.checksum(), Crc32Update(kCrc32Start, bytes + 2, 5));
  (void)b.get4();
  EXPECT_EQ(b.checksumToReadPosition(), Crc32Update(kCrc32Start, bytes + 2, 2));
}

TEST(HeaderBuffer, ChecksumOfFewerThanThreeBytesIsTheStartValue) {
  const u8 bytes[] = {1, 2};
  MemoryHeaderSource src(bytes, sizeof bytes);
  HeaderBuffer b(src);
  EXPECT_EQ(b.checksum(), kCrc32Start);
  (void)b.append(2);
  EXPECT_EQ(b.checksum(), kCrc32Start);
}

// Encrypted reading: 7 bytes take one unit; later requests use the decrypted surplus first
// and read the rest in whole units, chaining across reads.
TEST(HeaderBuffer, EncryptedReadsWholeUnitsAndUsesTheSurplus) {
  const u8 salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<u8> plain(48);
  for (size_t i = 0; i < plain.size(); i++) plain[i] = u8(i * 3 + 1);
  std::vector<u8> stored = plain;
  ToyHeaderCipher enc;
  enc.key(salt);
  enc.encrypt(stored.data(), stored.size());

  MemoryHeaderSource src(stored.data(), stored.size());
  ToyHeaderDecryptor dec(salt);
  HeaderBuffer b(src, &dec);
  EXPECT_EQ(b.append(7), 7u);
  EXPECT_EQ(b.heldBytes(), 16u);
  EXPECT_EQ(src.position(), 16u);
  EXPECT_EQ(b.append(9), 9u);  // all from the surplus
  EXPECT_EQ(src.position(), 16u);
  EXPECT_EQ(dec.calls, 1);
  EXPECT_EQ(b.append(17), 17u);  // 17 more: two units
  EXPECT_EQ(b.heldBytes(), 48u);
  EXPECT_EQ(b.validBytes(), 33u);
  EXPECT_EQ(std::vector<u8>(b.data(), b.data() + 48), plain);
}

TEST(HeaderBuffer, EncryptedPartialUnitAtTheEndIsNotValid) {
  const u8 salt[8] = {};
  std::vector<u8> stored(16 + 5, 0x5A);
  MemoryHeaderSource src(stored.data(), stored.size());
  ToyHeaderDecryptor dec(salt);
  HeaderBuffer b(src, &dec);
  EXPECT_EQ(b.append(7), 7u);
  EXPECT_EQ(b.append(20), 9u);
  EXPECT_EQ(b.validBytes(), 16u);
  EXPECT_EQ(b.heldBytes(), 16u);
}

}  // namespace
