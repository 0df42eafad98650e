/*
 * Checks the packer's AES encryption against the stub's decryption path. Data encrypted in
 * whole-block pieces by AesEncryptor must come back unchanged through DeriveKey and AesDecryptCbc.
 * The encryptor must refuse to work before it is keyed, with an empty password, or on lengths that
 * are not a multiple of 16. AppendEncryptedHeader must append the salt and then the header padded
 * to whole blocks. SaltSource must switch between returning one fixed salt on every call and
 * returning fresh random salts.
 */
#include "pack/aes_encryptor.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "crypt/aes.h"
#include "crypt/derive_key.h"
#include "pack/salt_source.h"

namespace {

// Eight bytes, the salt length that the header test copies and compares.
const u8 kSalt[8] = {9, 8, 7, 6, 5, 4, 3, 2};

// One round trip: the password, whether kSalt or a null salt is used, a flag passed unchanged to
// both setKey and DeriveKey, and the plaintext length before it is rounded up to whole blocks.
struct RoundTripCase {
  const char16_t* password;
  bool salt;
  bool handsOff;
  size_t size;
};

// What the packer writes, the stub's decryptor reads back: same derivation, same chaining.
TEST(AesEncryptor, DecryptorReadsWhatItWrites) {
  const RoundTripCase cases[] = {
      {u"secret", true, true, 4096},
      {u"secret", false, true, 16},
      {u"a much longer password of forty chars!!", true, false, 1000},
      {u"p\u00E4ssw\u00F6rd \u263A", true, true, 333},
  };
  std::mt19937 rng(4);
  for (const auto& c : cases) {
    const u8* salt = c.salt ? kSalt : nullptr;
    // The bytes past c.size stay zero. The last piece is whatever is left, and encrypt takes only
    // whole blocks, so EncryptedSize(333) must come out as a multiple of 16.
    std::vector<u8> plain(EncryptedSize(c.size));
    for (size_t i = 0; i < c.size; i++) plain[i] = u8(rng());
    auto data = plain;
    AesEncryptor enc;
    ASSERT_TRUE(enc.setKey(c.password, salt, c.handsOff));
    // In pieces of whole blocks, as a writer streams a file.
    size_t at = 0;
    while (at < data.size()) {
      // Each piece is 16 to 320 bytes, cut down to what is left. The seeded generator gives the
      // same split on every run.
      size_t n = std::min(data.size() - at, 16 * size_t(1 + rng() % 20));
      ASSERT_TRUE(enc.encrypt(data.data() + at, n));
      at += n;
    }
    EXPECT_NE(data, plain);

    AesDecryptor dec;
    ASSERT_TRUE(DeriveKey(dec, c.password, salt, false, c.handsOff));
    // AesDecryptCbc returns how many bytes it decrypted, and it must be all of them. One decrypt
    // over the whole buffer must undo the separate encrypt calls.
    EXPECT_EQ(AesDecryptCbc(dec, data.data(), data.size()), data.size());
    EXPECT_EQ(data, plain) << c.size;
  }
}

TEST(AesEncryptor, RefusesWhatItCannotDo) {
  AesEncryptor enc;
  u8 block[32] = {};
  EXPECT_FALSE(enc.encrypt(block, 16)) << "not keyed";
  // An empty password is refused even when a salt is given.
  EXPECT_FALSE(enc.setKey(u"", kSalt, true));
  ASSERT_TRUE(enc.setKey(u"pw", kSalt, true));
  // Refused because 20 is not a multiple of the 16-byte block.
  EXPECT_FALSE(enc.encrypt(block, 20)) << "not whole blocks";
  EXPECT_TRUE(enc.encrypt(block, 32));
}

TEST(AesEncryptor, EncryptedHeaderIsSaltThenPaddedCipherText) {
  std::vector<u8> header(29);
  for (size_t i = 0; i < header.size(); i++) header[i] = u8(0x40 + i);
  std::vector<u8> out = {0xEE};  // appended after what is there
  ASSERT_TRUE(AppendEncryptedHeader(u"secret", kSalt, true, header.data(), header.size(), out));
  // The one byte already there, 8 salt bytes, and the 29 header bytes padded to 32, the next
  // multiple of 16.
  ASSERT_EQ(out.size(), 1u + 8u + 32u);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_TRUE(std::equal(kSalt, kSalt + 8, out.begin() + 1));

  AesDecryptor dec;
  ASSERT_TRUE(DeriveKey(dec, u"secret", out.data() + 1, false, true));
  (void)AesDecryptCbc(dec, out.data() + 9, 32);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), out.begin() + 9));
  // The 3 bytes after the 29 header bytes (indices 38 to 40) must decrypt to zero padding.
  for (size_t i = 9 + header.size(); i < out.size(); i++) EXPECT_EQ(out[i], 0) << i;
}

TEST(SaltSource, FixedSaltIsReproducibleAndRandomSaltsDiffer) {
  SaltSource source;
  EXPECT_FALSE(source.isFixed());
  u8 a[8], b[8];
  ASSERT_TRUE(source.next(a));
  ASSERT_TRUE(source.next(b));
  EXPECT_FALSE(std::equal(a, a + 8, b)) << "two random salts (chance of a clash 2^-64)";
  source.setFixed(kSalt);
  ASSERT_TRUE(source.next(a));
  ASSERT_TRUE(source.next(b));
  EXPECT_TRUE(std::equal(a, a + 8, kSalt));
  EXPECT_TRUE(std::equal(b, b + 8, kSalt));
  // After setRandom, the fixed salt must no longer come back.
  source.setRandom();
  ASSERT_TRUE(source.next(a));
  EXPECT_FALSE(std::equal(a, a + 8, kSalt));
}

}  // namespace
