/*
 * Checks AES-128 CBC decryption through AesDecryptor. AesSetKey loads the key and sets the chain
 * to the vector, and AesDecryptCbc decrypts whole 16-byte blocks in place, carrying the chain from
 * one call to the next. AesUseHardware switches between the table path and the hardware path, so
 * the parameterized tests run everything once per path and TearDown switches back to hardware.
 * Known answers come from FIPS-197 and SP 800-38A, with OpenSSL encryption as a further oracle
 * when it is built in.
 */
#include "crypt/aes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef TOVU_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

// Reads two hex digits at a time; an odd trailing digit is dropped.
std::vector<u8> Bytes(const std::string& hex) {
  std::vector<u8> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(u8(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Every test runs over both the table path and, where the processor has it, the hardware path.
class AesPaths : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // A hardware run without AES instructions is skipped. Otherwise the switch must report the
    // requested path as the one now in use.
    if (GetParam() && !AesHardwareAvailable()) GTEST_SKIP() << "no AES instructions";
    ASSERT_EQ(AesUseHardware(GetParam()), GetParam());
  }
  // Asks for the hardware path again, so tests that follow start from the same setting.
  void TearDown() override { (void)AesUseHardware(true); }
};

struct BlockVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// With a zero vector, one CBC block equals plain block decryption, so the FIPS-197 block examples
// apply. direction 1 is the value a key set for decryption must show.
TEST_P(AesPaths, Fips197ExamplesAsOneBlockWithZeroVector) {
  const BlockVector cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
  };
  const u8 zero[16] = {};
  for (const auto& c : cases) {
    AesDecryptor d;
    AesSetKey(d, Bytes(c.key).data(), zero);
    EXPECT_EQ(d.direction, 1);
    auto buf = Bytes(c.cipher);
    EXPECT_EQ(AesDecryptCbc(d, buf.data(), buf.size()), 16u);
    EXPECT_EQ(buf, Bytes(c.plain)) << c.key;
    EXPECT_EQ(std::vector<u8>(d.chain, d.chain + 16), Bytes(c.cipher)) << "chain = last ciphertext";
  }
}

// NIST SP 800-38A, F.2.2 (CBC-AES128 decryption): an oracle that needs no library.
TEST_P(AesPaths, Sp800_38aCbcExample) {
  const auto key = Bytes("2b7e151628aed2a6abf7158809cf4f3c");
  const auto iv = Bytes("000102030405060708090a0b0c0d0e0f");
  const auto cipher = Bytes(
      "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
  const auto plain = Bytes(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  // One call, and the same in calls of 16 and 48 bytes: the chain runs on across calls.
  for (size_t first : {size_t(64), size_t(16), size_t(32), size_t(48)}) {
    AesDecryptor d;
    AesSetKey(d, key.data(), iv.data());
    auto buf = cipher;
    EXPECT_EQ(AesDecryptCbc(d, buf.data(), first), first);
    EXPECT_EQ(AesDecryptCbc(d, buf.data() + first, 64 - first), 64 - first);
    EXPECT_EQ(buf, plain) << first;
  }
}

TEST_P(AesPaths, TwentyByteCallDecryptsSixteenAndChainsFromThere) {
  const auto key = Bytes("2b7e151628aed2a6abf7158809cf4f3c");
  const auto iv = Bytes("000102030405060708090a0b0c0d0e0f");
  const auto cipher = Bytes(
      "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e22229516");
  const auto plain = Bytes(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52ef");
  AesDecryptor d;
  AesSetKey(d, key.data(), iv.data());
  auto buf = cipher;
  // A 20-byte call decrypts one block and reports 16. The next call starts at offset 16 with the
  // first block's ciphertext as its chain.
  EXPECT_EQ(AesDecryptCbc(d, buf.data(), 20), 16u);
  EXPECT_EQ(std::vector<u8>(buf.begin(), buf.begin() + 16), std::vector<u8>(plain.begin(), plain.begin() + 16));
  EXPECT_EQ(std::vector<u8>(buf.begin() + 16, buf.begin() + 20),
            std::vector<u8>(cipher.begin() + 16, cipher.begin() + 20))
      << "the partial block stays untouched";
  EXPECT_EQ(AesDecryptCbc(d, buf.data() + 16, 32), 32u);
  EXPECT_EQ(buf, plain);
}

// A zero length, a null pointer and a 15-byte partial block all return 0. The decryptor must stay
// byte-for-byte as it was.
TEST_P(AesPaths, EmptyCallsChangeNothing) {
  const u8 key[16] = {1}, iv[16] = {2, 3};
  AesDecryptor d;
  AesSetKey(d, key, iv);
  const AesDecryptor before = d;
  u8 buf[15] = {9};
  EXPECT_EQ(AesDecryptCbc(d, buf, 0), 0u);
  EXPECT_EQ(AesDecryptCbc(d, nullptr, 32), 0u);
  EXPECT_EQ(AesDecryptCbc(d, buf, 15), 0u);
  EXPECT_EQ(buf[0], 9);
  EXPECT_EQ(std::memcmp(&before, &d, sizeof d), 0);
}

// Setting the same key and vector again restarts the chain, so decrypting the same data twice
// gives the same output.
TEST_P(AesPaths, SetKeyRestartsTheChain) {
  std::mt19937 rng(3);
  u8 key[16], iv[16];
  for (auto& b : key) b = u8(rng());
  for (auto& b : iv) b = u8(rng());
  std::vector<u8> data(48);
  for (auto& b : data) b = u8(rng());
  AesDecryptor d;
  AesSetKey(d, key, iv);
  auto a = data;
  (void)AesDecryptCbc(d, a.data(), a.size());
  AesSetKey(d, key, iv);
  auto b = data;
  (void)AesDecryptCbc(d, b.data(), b.size());
  EXPECT_EQ(a, b);
}

#ifdef TOVU_HAVE_OPENSSL
// Padding is off, so the output is exactly as long as the whole-block input. The 16 spare bytes
// only give Final room to write.
std::vector<u8> OpenSslEncrypt(const u8* key, const u8* iv, const std::vector<u8>& plain) {
  std::vector<u8> out(plain.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, m = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, out.data(), &n, plain.data(), int(plain.size()));
  EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(size_t(n + m));
  return out;
}

// Each round uses 0 to 69 blocks, decrypted in pieces of 0 to 8 blocks. A zero-size piece must
// return 0 and leave the chain where it was.
TEST_P(AesPaths, DecryptsOpenSslCbcInRandomPieces) {
  std::mt19937 rng(GetParam() ? 11 : 12);
  for (int round = 0; round < 200; round++) {
    u8 key[16], iv[16];
    for (auto& b : key) b = u8(rng());
    for (auto& b : iv) b = u8(rng());
    std::vector<u8> plain(16 * (rng() % 70));
    for (auto& b : plain) b = u8(rng());
    auto buf = OpenSslEncrypt(key, iv, plain);
    ASSERT_EQ(buf.size(), plain.size());
    AesDecryptor d;
    AesSetKey(d, key, iv);
    size_t at = 0;
    while (at < buf.size()) {
      size_t n = std::min(buf.size() - at, 16 * size_t(rng() % 9));
      ASSERT_EQ(AesDecryptCbc(d, buf.data() + at, n), n);
      at += n;
    }
    ASSERT_EQ(buf, plain) << "round " << round;
  }
}
#endif

INSTANTIATE_TEST_SUITE_P(Aes, AesPaths, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) {
                           return i.param ? std::string("Hardware") : std::string("Tables");
                         });

TEST(Aes, TablePathAndHardwarePathAgree) {
  if (!AesHardwareAvailable()) GTEST_SKIP() << "no AES instructions";
  std::mt19937 rng(21);
  for (int round = 0; round < 50; round++) {
    u8 key[16], iv[16];
    for (auto& b : key) b = u8(rng());
    for (auto& b : iv) b = u8(rng());
    // A tail of 0 to 15 bytes is added beyond the whole blocks. Both paths must leave that tail
    // alike and end in identical decryptor state.
    std::vector<u8> data(16 * (1 + rng() % 40) + rng() % 16);
    for (auto& b : data) b = u8(rng());
    std::vector<u8> results[2];
    AesDecryptor ds[2];
    for (int hw = 0; hw < 2; hw++) {
      (void)AesUseHardware(hw == 1);
      AesSetKey(ds[hw], key, iv);
      results[hw] = data;
      (void)AesDecryptCbc(ds[hw], results[hw].data(), results[hw].size());
    }
    (void)AesUseHardware(true);
    ASSERT_EQ(results[0], results[1]);
    ASSERT_EQ(std::memcmp(&ds[0], &ds[1], sizeof ds[0]), 0);
  }
}

// Wiping must zero every byte, the key and the chain included.
TEST(Aes, WipeClearsKeyAndChain) {
  const u8 key[16] = {1, 2, 3}, iv[16] = {4};
  AesDecryptor d;
  AesSetKey(d, key, iv);
  AesWipe(d);
  const AesDecryptor zero{};
  EXPECT_EQ(std::memcmp(&d, &zero, sizeof d), 0);
}

}  // namespace
