/*
 * Tests the SHA-1 code, which runs Sha1Init, any number of Sha1Update calls and then Sha1Final;
 * Sha1DigestBytes turns the five digest words into 20 bytes. Each call takes a handsOff flag. With
 * the flag set the caller's data is left as it was. With it clear, each block compressed straight
 * from the caller's buffer is overwritten with its last sixteen schedule words W[64..79],
 * little-endian. The tests compare digests with known values and, when OpenSSL is built in, with
 * EVP. They also check which bytes a clear flag changes and that Sha1Final zeroes the context.
 */
#include "crypt/sha1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef TOVU_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

std::string Hex(const u8* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; i++) {
    // The high nibble comes first, so the byte 0xA9 gives "a9".
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

std::string DigestHex(const u32 words[5]) {
  u8 bytes[20];
  Sha1DigestBytes(words, bytes);
  return Hex(bytes, 20);
}

// Hashes `message` in one update from a scratch copy (the copy may change with handsOff clear).
std::string HashOnce(const std::string& message, bool handsOff) {
  std::vector<u8> copy(message.begin(), message.end());
  Sha1Context c;
  Sha1Init(c);
  Sha1Update(c, copy.data(), copy.size(), handsOff);
  u32 d[5];
  Sha1Final(c, d, handsOff);
  return DigestHex(d);
}

// The schedule words W[64..79] of `block`, little-endian: what handsOff clear leaves behind.
// Written from the definition, independently of the code under test.
std::vector<u8> ScheduleTail(const u8* block) {
  u32 w[80];
  // The first sixteen words are the block read big-endian, as SHA-1 reads it.
  for (int t = 0; t < 16; t++)
    w[t] = (u32(block[4 * t]) << 24) | (u32(block[4 * t + 1]) << 16) |
           (u32(block[4 * t + 2]) << 8) | block[4 * t + 3];
  for (int t = 16; t < 80; t++) {
    // Each later word is the XOR of four earlier words, rotated left by one bit.
    u32 x = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];
    w[t] = (x << 1) | (x >> 31);
  }
  std::vector<u8> out(64);
  for (int k = 0; k < 16; k++)
    for (int b = 0; b < 4; b++) out[4 * k + b] = u8(w[64 + k] >> (8 * b));
  return out;
}

struct KnownDigest {
  const char* message;
  const char* digest;
};

// FIPS 180 examples plus the empty message; handsOff changes nothing for a single pass.
TEST(Sha1, StandardExamples) {
  const KnownDigest cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
  };
  for (const auto& c : cases)
    for (bool handsOff : {true, false})
      EXPECT_EQ(HashOnce(c.message, handsOff), c.digest) << c.message << " " << handsOff;
}

TEST(Sha1, MillionAInPieces) {
  for (bool handsOff : {true, false}) {
    Sha1Context c;
    Sha1Init(c);
    std::vector<u8> piece;
    size_t fed = 0, step = 1;
    while (fed < 1000000) {
      // step runs 1, 4, 13, 40, ..., so the pieces cross the 64-byte block boundary at changing
      // offsets; min cuts the last piece to what is left of the million.
      size_t n = std::min<size_t>(step, 1000000 - fed);
      piece.assign(n, 'a');  // refilled: handsOff clear may change it
      Sha1Update(c, piece.data(), n, handsOff);
      fed += n;
      step = step * 3 + 1;
    }
    u32 d[5];
    Sha1Final(c, d, handsOff);
    EXPECT_EQ(DigestHex(d), "34aa973cd4c4daa4f61eeb2bdbad27316534016f") << handsOff;
  }
}

TEST(Sha1, DigestWordsAreTheStateWordsAndFinalClearsTheContext) {
  Sha1Context c;
  Sha1Init(c);
  u8 abc[] = {'a', 'b', 'c'};
  Sha1Update(c, abc, 3, true);
  u32 d[5];
  Sha1Final(c, d, true);
  // d[0] and d[4] are the first and last four bytes of the "abc" digest, read big-endian.
  EXPECT_EQ(d[0], 0xA9993E36u);
  EXPECT_EQ(d[4], 0x9CD0D89Du);
  Sha1Context zero;
  std::memset(&zero, 0, sizeof zero);
  // Every byte of the finished context must equal a memset-zeroed one.
  EXPECT_EQ(std::memcmp(&c, &zero, sizeof c), 0);
}

#ifdef TOVU_HAVE_OPENSSL
std::string OpenSslSha1(const u8* p, size_t n) {
  u8 out[20];
  unsigned len = 0;
  // Hashes in one call with no engine and sets len to the digest length.
  EVP_Digest(p, n, out, &len, EVP_sha1(), nullptr);
  return Hex(out, len);
}

TEST(Sha1, HandsOffMatchesOpenSslForRandomMessagesAndSplits) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; round++) {
    // The first 200 rounds use lengths under 300 and the last 100 use lengths under 5000, so later
    // messages span many blocks.
    size_t length = rng() % (round < 200 ? 300 : 5000);
    std::vector<u8> message(length);
    for (auto& b : message) b = u8(rng());
    const std::vector<u8> original = message;
    Sha1Context c;
    Sha1Init(c);
    size_t at = 0;
    while (at < length) {
      // Pieces are 0 to 199 bytes long, so empty updates occur too.
      size_t n = std::min<size_t>(length - at, rng() % 200);
      Sha1Update(c, message.data() + at, n, true);
      at += n;
    }
    u32 d[5];
    Sha1Final(c, d, true);
    ASSERT_EQ(DigestHex(d), OpenSslSha1(original.data(), length)) << "length " << length;
    ASSERT_EQ(message, original) << "handsOff set must not touch the data";
  }
}
#endif

TEST(Sha1, TransformWithHandsOffClearLeavesTheLastScheduleWords) {
  std::mt19937 rng(5);
  u8 block[64];
  for (auto& b : block) b = u8(rng());
  u8 copy[64];
  std::memcpy(copy, block, 64);
  u32 s1[5] = {1, 2, 3, 4, 5}, s2[5] = {1, 2, 3, 4, 5};

  Sha1Transform(s1, copy, true);
  EXPECT_EQ(std::memcmp(copy, block, 64), 0);

  // The block and the start words are the same as in the first call, so s1 and s2 must agree; only
  // copy differs, now holding W[64..79].
  Sha1Transform(s2, copy, false);
  EXPECT_EQ(std::memcmp(s1, s2, sizeof s1), 0) << "the state does not depend on handsOff";
  EXPECT_EQ(std::vector<u8>(copy, copy + 64), ScheduleTail(block));
}

struct UpdateCase {
  size_t buffered;      // bytes already in the context
  size_t length;        // bytes of the update
  size_t changedBegin;  // first changed byte of data (begin == end: nothing changes)
  size_t changedEnd;
};

// With handsOff clear only whole blocks compressed straight from the caller's data change,
// each into its own W[64..79]; everything else stays as it was.
TEST(Sha1, HandsOffClearChangesOnlyDirectBlocks) {
  // The first block of an update always goes through the context's buffer, even when nothing is
  // buffered. Only later whole blocks are compressed in place. For example, in {40, 100}, 24 bytes
  // fill the buffer, data[24..88) is hashed directly and 12 bytes stay buffered. In {10, 117}, 54
  // bytes fill the buffer and 63 remain, short of a block. In {0, 128}, only the second block
  // changes.
  const UpdateCase cases[] = {
      {0, 100, 0, 0},    {40, 100, 24, 88},  {0, 127, 0, 0},    {0, 128, 64, 128},
      {10, 117, 0, 0},   {10, 118, 54, 118}, {0, 200, 64, 192}, {63, 1, 0, 0},
      {62, 3, 0, 0},     {0, 3, 0, 0},       {0, 64, 0, 0},     {1, 190, 63, 127}, {1, 191, 63, 191},
  };
  std::mt19937 rng(9);
  for (const auto& c : cases) {
    std::vector<u8> pre(c.buffered), data(c.length);
    for (auto& b : pre) b = u8(rng());
    for (auto& b : data) b = u8(rng());
    const std::vector<u8> original = data;

    Sha1Context ctx;
    Sha1Init(ctx);
    Sha1Update(ctx, pre.data(), pre.size(), false);
    Sha1Update(ctx, data.data(), data.size(), false);

    std::vector<u8> expected = original;
    // Each direct block is expected to hold its own schedule tail, computed from the original
    // bytes.
    for (size_t at = c.changedBegin; at < c.changedEnd; at += 64) {
      auto tail = ScheduleTail(original.data() + at);
      std::copy(tail.begin(), tail.end(), expected.begin() + long(at));
    }
    EXPECT_EQ(data, expected) << "buffered " << c.buffered << " length " << c.length;

    // The hash itself is still the standard one.
    Sha1Context ref;
    Sha1Init(ref);
    std::vector<u8> all = pre;
    all.insert(all.end(), original.begin(), original.end());
    // The reference hashes pre and the original data in one update with the flag set; equal
    // digests show that a clear flag does not change the hash.
    Sha1Update(ref, all.data(), all.size(), true);
    u32 d1[5], d2[5];
    Sha1Final(ctx, d1, false);
    Sha1Final(ref, d2, true);
    EXPECT_EQ(DigestHex(d1), DigestHex(d2));
  }
}

// Feeding the same buffer twice: with handsOff clear the second pass hashes the changed bytes.
TEST(Sha1, HandsOffClearFeedsChangedBytesOnTheNextPass) {
  std::vector<u8> data(100);
  for (size_t i = 0; i < data.size(); i++) data[i] = u8(i * 7 + 1);
  std::vector<u8> pre(40, 0x5A);

  // buffer is taken by value, so each call starts from fresh bytes and then feeds that same buffer
  // twice.
  auto twice = [&](bool handsOff, std::vector<u8> buffer) {
    std::vector<u8> p = pre;
    Sha1Context c;
    Sha1Init(c);
    Sha1Update(c, p.data(), p.size(), handsOff);
    Sha1Update(c, buffer.data(), buffer.size(), handsOff);
    Sha1Update(c, buffer.data(), buffer.size(), handsOff);
    u32 d[5];
    Sha1Final(c, d, handsOff);
    return DigestHex(d);
  };
  // With the flag set, both passes see the original bytes; with it clear, the second pass sees
  // what the first pass wrote.
  const std::string standard = twice(true, data);
  const std::string clear = twice(false, data);
  EXPECT_NE(standard, clear);

  // The same as hashing the original bytes, then the bytes as the first pass left them.
  std::vector<u8> changed = data;
  // 40 bytes of pre plus 24 of data fill the first block, so data[24..88) is the only direct
  // block.
  auto tail = ScheduleTail(data.data() + 24);
  std::copy(tail.begin(), tail.end(), changed.begin() + 24);
  Sha1Context c;
  Sha1Init(c);
  std::vector<u8> p = pre;
  Sha1Update(c, p.data(), p.size(), true);
  std::vector<u8> first = data;
  Sha1Update(c, first.data(), first.size(), true);
  Sha1Update(c, changed.data(), changed.size(), true);
  u32 d[5];
  Sha1Final(c, d, true);
  EXPECT_EQ(DigestHex(d), clear);
}

TEST(Sha1, ContextCopyForksTheHash) {
  u8 a[] = {'a', 'b'}, b[] = {'c'};
  Sha1Context c;
  Sha1Init(c);
  Sha1Update(c, a, 2, true);
  // Copying the context forks the hash: the copy finishes "ab", while c goes on to "abc".
  Sha1Context fork = c;
  u32 d[5];
  Sha1Final(fork, d, true);
  EXPECT_EQ(DigestHex(d), HashOnce("ab", true));
  Sha1Update(c, b, 1, true);
  Sha1Final(c, d, true);
  EXPECT_EQ(DigestHex(d), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace
