/*
 * DeriveKey turns a UTF-16 password and an optional 8-byte salt into a 16-byte key and a 16-byte
 * vector. It runs 0x40000 rounds of a SHA-1 variant and then keys the decryptor. Results are kept
 * in the process-wide KeyCache, whose counters the tests read, and each test expects that cache to
 * start empty. The literal namespace re-derives keys the slow way as an oracle, and OpenSSL's
 * SHA-1 serves as a second oracle for the handsOff case. The later tests cover cache hits, entry
 * keys, replacement order and password truncation.
 */
#include "crypt/derive_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypt/sha1.h"

#ifdef TOVU_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

// A literal transcription of the hash and derivation as the format defines them, kept slow
// and simple on purpose: schedule words written back into the block as they are computed,
// a shared scratch block for handsOff, padding fed one byte at a time.
namespace literal {
// With handsOff set, Transform copies each block here first, so the caller's bytes are never
// rewritten.
u8 scratch[64];

u32 GetLe(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
void PutLe(u8* p, u32 v) { for (int b = 0; b < 4; b++) p[b] = u8(v >> (8 * b)); }
u32 Rotl(u32 x, int n) { return (x << n) | (x >> (32 - n)); }

struct Context {
  u32 state[5];
  u32 low, high;
  u8 buffer[64];
};

// The first 16 words are read big-endian, but every schedule word is then written back
// little-endian into slot t % 16, and later words are read back little-endian. With handsOff
// false, a block taken straight from the caller's data is rewritten by this step.
void Transform(u32* state, u8* block, bool handsOff) {
  u8* w = block;
  if (handsOff) {
    std::memcpy(scratch, block, 64);
    w = scratch;
  }
  u32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int t = 0; t < 80; t++) {
    u32 x;
    if (t < 16) {
      u8* p = w + 4 * t;
      x = (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3];
    } else {
      // Slot t % 16 still holds word t - 16, so this combines words t - 3, t - 8, t - 14 and t -
      // 16.
      x = Rotl(GetLe(w + 4 * ((t - 3) % 16)) ^ GetLe(w + 4 * ((t - 8) % 16)) ^
                   GetLe(w + 4 * ((t - 14) % 16)) ^ GetLe(w + 4 * (t % 16)),
               1);
    }
    PutLe(w + 4 * (t % 16), x);
    u32 f, k;
    if (t < 20) { f = (b & c) | (~b & d); k = 0x5A827999; }
    else if (t < 40) { f = b ^ c ^ d; k = 0x6ED9EBA1; }
    else if (t < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDC; }
    else { f = b ^ c ^ d; k = 0xCA62C1D6; }
    u32 temp = Rotl(a, 5) + f + e + k + x;
    e = d; d = c; c = Rotl(b, 30); b = a; a = temp;
  }
  state[0] += a; state[1] += b; state[2] += c; state[3] += d; state[4] += e;
}

void Init(Context& c) {
  const u32 init[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::memcpy(c.state, init, sizeof init);
  c.low = c.high = 0;
}

void Update(Context& c, u8* data, u32 length, bool handsOff) {
  // The number of bytes already buffered is the bit count divided by 8, modulo 64.
  u32 j = (c.low >> 3) & 63;
  u32 old = c.low;
  // The bit count is 64 bits wide across low and high. A wrap of low carries into high, and length
  // >> 29 adds the bits of length * 8 that do not fit in 32.
  c.low += length * 8;
  if (c.low < old) c.high++;
  c.high += length >> 29;
  u32 i;
  if (j + length >= 64) {
    std::memcpy(c.buffer + j, data, 64 - j);
    Transform(c.state, c.buffer, handsOff);
    // Whole blocks after the first are hashed straight from data. Without handsOff these are the
    // blocks Transform rewrites, which changes the raw bytes that later rounds hash.
    for (i = 64 - j; i + 63 < length; i += 64) Transform(c.state, data + i, handsOff);
    j = 0;
  } else {
    i = 0;
  }
  std::memcpy(c.buffer + j, data + i, length - i);
}

void Final(Context& c, u32* digest, bool handsOff) {
  // The bit count is captured big-endian before padding, because padding itself advances low.
  u8 count[8];
  for (int k = 0; k < 4; k++) {
    count[k] = u8(c.high >> (24 - 8 * k));
    count[4 + k] = u8(c.low >> (24 - 8 * k));
  }
  u8 one = 0x80;
  Update(c, &one, 1, handsOff);
  // The mask keeps the bit count modulo 512, and 0x1C0 is 448 bits, so zeros are added until 56
  // bytes of the block are used.
  while ((c.low & 0x1F8) != 0x1C0) {
    u8 zero = 0;
    Update(c, &zero, 1, handsOff);
  }
  Update(c, count, 8, handsOff);
  std::memcpy(digest, c.state, 20);
}

// raw has room for 127 units plus the salt: 254 + 8 = 262 bytes. Each round hashes raw and then a
// 3-byte little-endian counter. Every 0x4000 rounds, 16 times in all, a copy is finalized and one
// vector byte is taken from it.
DerivedKey Derive(const std::u16string& password, const u8* salt, bool handsOff) {
  u8 raw[264];
  u32 n = 0;
  for (char16_t ch : password) {
    raw[n++] = u8(ch);
    raw[n++] = u8(ch >> 8);
  }
  if (salt) {
    std::memcpy(raw + n, salt, 8);
    n += 8;
  }
  DerivedKey out;
  Context c;
  Init(c);
  for (u32 i = 0; i < 0x40000; i++) {
    Update(c, raw, n, handsOff);
    u8 counter[3] = {u8(i), u8(i >> 8), u8(i >> 16)};
    Update(c, counter, 3, handsOff);
    if (i % 0x4000 == 0) {
      Context copy = c;
      u32 d[5];
      Final(copy, d, handsOff);
      // The low byte of the last state word is digest byte 19 in big-endian output order.
      out.vector[i / 0x4000] = u8(d[4]);
    }
  }
  u32 d[5];
  Final(c, d, handsOff);
  // Each state word is written low byte first, which reverses each 4-byte group of the big-endian
  // digest.
  for (int k = 0; k < 4; k++)
    for (int b = 0; b < 4; b++) out.key[4 * k + b] = u8(d[k] >> (8 * b));
  return out;
}
}  // namespace literal

const u8 kSalt[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// Cycles through 26 letters starting at first.
std::u16string Password(size_t length, char16_t first = u'a') {
  std::u16string s;
  for (size_t i = 0; i < length; i++) s += char16_t(first + i % 26);
  return s;
}

// The fourth argument is false here. With true, DeriveKey returns false and changes nothing, as
// the first test shows.
DerivedKey Keys(std::u16string_view password, const u8* salt, bool handsOff) {
  AesDecryptor d;
  DerivedKey k;
  EXPECT_TRUE(DeriveKey(d, password, salt, false, handsOff, &k));
  return k;
}

bool Same(const DerivedKey& a, const DerivedKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<u8> KeyBytes(const DerivedKey& k) { return {k.key, k.key + 16}; }
std::vector<u8> VectorBytes(const DerivedKey& k) { return {k.vector, k.vector + 16}; }

// Neither an empty password nor a true fourth argument may touch the decryptor, the output or any
// part of the cache.
TEST(DeriveKey, EmptyPasswordOrOldVersionTouchesNothing) {
  AesDecryptor d;
  const u8 key[16] = {7}, iv[16] = {8};
  AesSetKey(d, key, iv);
  const AesDecryptor before = d;
  DerivedKey owner;
  std::memset(&owner, 0xAB, sizeof owner);
  EXPECT_FALSE(DeriveKey(d, u"", kSalt, false, true, &owner));
  EXPECT_FALSE(DeriveKey(d, u"secret", kSalt, true, true, &owner));
  EXPECT_EQ(std::memcmp(&before, &d, sizeof d), 0);
  EXPECT_EQ(owner.key[0], 0xAB);
  EXPECT_EQ(ProcessKeyCache().derivations, 0u);
  EXPECT_EQ(ProcessKeyCache().next, 0u);
  EXPECT_EQ(ProcessKeyCache().entries[0].password[0], 0);
}

struct LiteralCase {
  size_t length;
  bool salt;
  bool handsOff;
};

// The fast hash and the fast derivation against the literal transcription, on both sides of
// the lengths where handsOff starts to matter.
TEST(DeriveKey, MatchesTheLiteralDerivation) {
  // With a salt, 40 units give n = 88 and 8 units give n = 24; without one, 33 units give n = 66.
  // These lengths cover both sides of where direct blocks begin.
  const LiteralCase cases[] = {{40, true, false}, {33, false, false}, {8, true, true}};
  for (const auto& c : cases) {
    const std::u16string pw = Password(c.length);
    const u8* salt = c.salt ? kSalt : nullptr;
    DerivedKey want = literal::Derive(pw, salt, c.handsOff);
    DerivedKey got = Keys(pw, salt, c.handsOff);
    EXPECT_EQ(KeyBytes(got), KeyBytes(want)) << c.length;
    EXPECT_EQ(VectorBytes(got), VectorBytes(want)) << c.length;
  }
}

#ifdef TOVU_HAVE_OPENSSL
// With handsOff set the derivation is plain SHA-1 over a known byte stream.
TEST(DeriveKey, HandsOffSetMatchesOpenSslSha1) {
  const std::u16string pw = u"Pässwörd-\u263A";
  std::vector<u8> raw;
  for (char16_t c : pw) {
    raw.push_back(u8(c));
    raw.push_back(u8(c >> 8));
  }
  raw.insert(raw.end(), kSalt, kSalt + 8);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_MD_CTX* fork = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
  u8 vector[16], digest[20];
  unsigned len;
  for (u32 i = 0; i < 0x40000; i++) {
    EVP_DigestUpdate(ctx, raw.data(), raw.size());
    u8 counter[3] = {u8(i), u8(i >> 8), u8(i >> 16)};
    EVP_DigestUpdate(ctx, counter, 3);
    if (i % 0x4000 == 0) {
      EVP_MD_CTX_copy_ex(fork, ctx);
      EVP_DigestFinal_ex(fork, digest, &len);
      vector[i / 0x4000] = digest[19];
    }
  }
  EVP_DigestFinal_ex(ctx, digest, &len);
  EVP_MD_CTX_free(ctx);
  EVP_MD_CTX_free(fork);
  std::vector<u8> key;
  for (int k = 0; k < 4; k++)
    for (int b = 3; b >= 0; b--) key.push_back(digest[4 * k + b]);  // each group reversed

  DerivedKey got = Keys(pw, kSalt, true);
  EXPECT_EQ(KeyBytes(got), key);
  EXPECT_EQ(VectorBytes(got), std::vector<u8>(vector, vector + 16));
}
#endif

// Round 0 starts with an empty buffer, and its 88 + 3 bytes never reach 128. No direct block is
// rewritten before this digest, so handsOff cannot change vector byte 0.
TEST(DeriveKey, VectorByteZeroIsTheLastDigestByteOfTheFirstRound) {
  const std::u16string pw = Password(40);
  for (bool handsOff : {true, false}) {
    std::vector<u8> raw;
    for (char16_t c : pw) {
      raw.push_back(u8(c));
      raw.push_back(u8(c >> 8));
    }
    raw.insert(raw.end(), kSalt, kSalt + 8);
    raw.insert(raw.end(), 3, 0);
    Sha1Context c;
    Sha1Init(c);
    Sha1Update(c, raw.data(), raw.size(), true);
    u32 words[5];
    Sha1Final(c, words, true);
    u8 digest[20];
    Sha1DigestBytes(words, digest);
    EXPECT_EQ(Keys(pw, kSalt, handsOff).vector[0], digest[19]) << handsOff;
  }
}

// The same password, salt and flag hit the cache, so only one derivation is counted. d2's chain
// had moved, yet afterwards it equals d1, and its chain is restarted at the vector.
TEST(DeriveKey, SecondDerivationComesFromTheCache) {
  const u8 iv0[16] = {}, key0[16] = {};
  AesDecryptor d1, d2;
  AesSetKey(d2, key0, iv0);
  DerivedKey k1, k2;
  ASSERT_TRUE(DeriveKey(d1, u"secret", kSalt, false, true, &k1));
  u8 scratch[16] = {};
  (void)AesDecryptCbc(d2, scratch, 16);  // the chain moves on
  ASSERT_TRUE(DeriveKey(d2, u"secret", kSalt, false, true, &k2));
  EXPECT_EQ(ProcessKeyCache().derivations, 1u);
  EXPECT_EQ(ProcessKeyCache().next, 1u);
  EXPECT_TRUE(Same(k1, k2));
  EXPECT_EQ(std::memcmp(&d1, &d2, sizeof d1), 0) << "keyed alike, chain restarted at the vector";
  EXPECT_EQ(std::memcmp(d2.chain, k2.vector, 16), 0);
}

// Salt presence, salt bytes and handsOff each give a separate entry, four in all. a and c still
// match because "secret" with salt is 20 bytes, which never reaches the 128 needed for a direct
// block.
TEST(DeriveKey, SaltStateAndHandsOffAreSeparateEntries) {
  DerivedKey a = Keys(u"secret", kSalt, true);
  DerivedKey b = Keys(u"secret", nullptr, true);
  DerivedKey c = Keys(u"secret", kSalt, false);
  u8 otherSalt[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x89};
  DerivedKey e = Keys(u"secret", otherSalt, true);
  EXPECT_EQ(ProcessKeyCache().derivations, 4u);
  EXPECT_FALSE(Same(a, b));
  EXPECT_FALSE(Same(a, e));
  EXPECT_TRUE(Same(a, c)) << "a short password gives one key under both handsOff values";
  const KeyCache& cache = ProcessKeyCache();
  EXPECT_TRUE(cache.entries[0].saltPresent);
  EXPECT_FALSE(cache.entries[1].saltPresent);
  EXPECT_FALSE(cache.entries[2].handsOff);
  EXPECT_EQ(std::memcmp(cache.entries[3].salt, otherSalt, 8), 0);
}

// Slots are filled in order from next, and the fifth password lands in slot 0. A password still in
// a slot costs no derivation, while a replaced one must be derived again.
TEST(DeriveKey, FifthEntryReplacesTheFirstAndSixthTheSecond) {
  const std::u16string pws[] = {u"one", u"two", u"three", u"four", u"five", u"six"};
  for (int i = 0; i < 5; i++) (void)Keys(pws[i], nullptr, true);
  const KeyCache& cache = ProcessKeyCache();
  EXPECT_EQ(std::u16string(cache.entries[0].password), u"five");
  EXPECT_EQ(std::u16string(cache.entries[1].password), u"two");
  EXPECT_EQ(cache.next, 1u);
  (void)Keys(pws[5], nullptr, true);
  EXPECT_EQ(std::u16string(cache.entries[1].password), u"six");
  EXPECT_EQ(cache.derivations, 6u);
  (void)Keys(u"three", nullptr, true);  // still cached
  EXPECT_EQ(cache.derivations, 6u);
  (void)Keys(u"one", nullptr, true);  // was replaced
  EXPECT_EQ(cache.derivations, 7u);
}

// Passwords are compared unit by unit, so a change of case gives a new entry and a new key.
TEST(DeriveKey, PasswordsDifferingInCaseAreDifferent) {
  DerivedKey a = Keys(u"Secret", kSalt, true);
  DerivedKey b = Keys(u"secret", kSalt, true);
  EXPECT_EQ(ProcessKeyCache().derivations, 2u);
  EXPECT_FALSE(Same(a, b));
}

struct HandsOffCase {
  size_t length;
  bool salt;
  bool differs;
};

// Direct blocks occur once n + buffered bytes reach 128: with a salt from 29 characters,
// without from 33.
TEST(DeriveKey, HandsOffMattersOnlyForLongPasswords) {
  const HandsOffCase cases[] = {{8, true, false},   {28, true, false}, {29, true, true},
                                {40, true, true},   {32, false, false}, {33, false, true}};
  for (const auto& c : cases) {
    const std::u16string pw = Password(c.length, u'A');
    const u8* salt = c.salt ? kSalt : nullptr;
    EXPECT_EQ(!Same(Keys(pw, salt, true), Keys(pw, salt, false)), c.differs)
        << c.length << (c.salt ? " with salt" : " without salt");
  }
}

// Only two derivations are counted because the longer password and the one with a zero hit the
// entries of their truncated forms. The truncated forms are the first 127 units, and the units
// before the zero.
TEST(DeriveKey, OnlyTheFirst127UnitsUpToAZeroCount) {
  const std::u16string full = Password(127);
  const std::u16string longer = full + u"XYZ";
  DerivedKey a = Keys(full, nullptr, true);
  DerivedKey b = Keys(longer, nullptr, true);
  EXPECT_TRUE(Same(a, b));
  std::u16string withZero = u"abc";
  withZero += char16_t(0);
  withZero += u"def";
  DerivedKey c = Keys(withZero, nullptr, true);
  DerivedKey e = Keys(u"abc", nullptr, true);
  EXPECT_TRUE(Same(c, e));
  EXPECT_EQ(ProcessKeyCache().derivations, 2u);
}

TEST(KeyCache, ResetWipesEverything) {
  (void)Keys(u"secret", kSalt, true);
  // The reset must zero every byte of the cache, stored passwords and keys included.
  ResetKeyCache();
  const KeyCache& cache = ProcessKeyCache();
  const u8* p = reinterpret_cast<const u8*>(&cache);
  for (size_t i = 0; i < sizeof cache; i++) ASSERT_EQ(p[i], 0) << i;
}

}  // namespace
