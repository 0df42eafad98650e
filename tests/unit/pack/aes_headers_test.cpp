// Encrypted headers with the real cipher: written through OpenSSL by the packer, read back
// with our AES decryptor keyed per header.
#include <gtest/gtest.h>

#include "archive/aes_header_decryptor.h"
#include "archive_walk.h"
#include "crypt/derive_key.h"
#include "pack/aes_header_encryptor.h"
#include "sample_archive.h"

namespace {

// Contains a non-ASCII letter; the wrong-password test uses the plain ASCII spelling.
const std::u16string kPassword = u"s\u00E9same";

// A header decryptor built for one salt. It derives its own AES key from the password and that
// salt, then runs each decryptUnits call through an AesHeaderDecryptor over that key.
class KeyedAesDecryptor : public HeaderDecryptor {
 public:
  // The result of DeriveKey is discarded, so a bad key shows up only in the checks made on the
  // decrypted headers.
  KeyedAesDecryptor(std::u16string_view password, const u8* salt, bool handsOff) {
    (void)DeriveKey(aes_, password, salt, false, handsOff);
  }
  void decryptUnits(u8* data, size_t size) override { AesHeaderDecryptor(aes_).decryptUnits(data, size); }

 private:
  AesDecryptor aes_;
};

// Builds the factory the walk calls with each header's salt, giving a decryptor keyed for that
// header. The string_view is captured, so the text it points to must outlive the factory; callers
// pass kPassword or a literal.
DecryptorFactory AesFor(std::u16string_view password, bool handsOff) {
  return [=](const u8* salt) -> std::unique_ptr<HeaderDecryptor> {
    return std::make_unique<KeyedAesDecryptor>(password, salt, handsOff);
  };
}

// Writes the signature, a main block flagged for encrypted headers with the given encryptVersion,
// one stored file and an end block. The file name is what the first test then looks for in the raw
// bytes.
std::vector<u8> SmallArchive(HeaderEncryptor& enc, u8 encryptVersion) {
  std::vector<u8> out;
  VectorSink sink(out);
  BlockWriter w(sink);
  w.writeSignature();
  w.setHeaderEncryptor(&enc);
  MainBlock m;
  m.flags = mainflag::kEncryptedHeaders | mainflag::kEncryptVersion;
  m.encryptVersion = encryptVersion;
  EXPECT_TRUE(w.writeMainBlock(m));
  std::vector<u8> data = SampleBytes("payload");
  EXPECT_TRUE(w.writeFileBlock(StoredFileBlock("secret-name.txt", data), data));
  EXPECT_TRUE(w.writeEndBlock(EndBlock{}));
  return out;
}

TEST(AesHeaders, SampleArchiveWithOneFixedSalt) {
  SaltSource salts;
  const u8 salt[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  salts.setFixed(salt);
  AesHeaderEncryptor enc(kPassword, false, salts);
  std::vector<u8> out;
  {
    VectorSink sink(out);
    BlockWriter w(sink);
    // 64 carrier bytes go before the signature, so the walk starts at 64 and later offsets add 64.
    w.writeCarrier(std::vector<u8>(64, 0xCC));
    w.writeSignature();
    w.setHeaderEncryptor(&enc);
    MainBlock m;
    m.flags = mainflag::kEncryptedHeaders | mainflag::kSolid;
    m.embeddedComment = OldCommentBlock{0, {}, SampleBytes("old comment")};
    ASSERT_TRUE(w.writeMainBlock(m));
    std::vector<u8> script = SampleBytes("Setup=setup.exe");
    ASSERT_TRUE(w.writeFileBlock(CommentBlock(script), script));
    for (int i = 0; i < 3; i++) {
      std::vector<u8> data(size_t(37 * i + 5), u8('0' + i));
      FileBlock f = StoredFileBlock("file" + std::to_string(i), data);
      f.extendedTimes = true;
      f.times[kModifiedTime].time.present = true;
      f.times[kModifiedTime].time.remainder = 0x123456;
      ASSERT_TRUE(w.writeFileBlock(f, data));
    }
    ASSERT_TRUE(w.writeEndBlock(EndBlock{endflag::kDataCrc, 0x1234, 0}));
  }
  std::vector<u8> seen;
  std::vector<std::string> names;
  WalkResult walk = WalkArchive(
      out, 64,
      [&](const BlockInfo& info, const BlockRecords& r) {
        EXPECT_TRUE(info.crcMatches()) << int(info.header.blockType);
        seen.push_back(info.header.blockType);
        if (info.header.blockType == block::kFile) names.push_back(r.fileHeader.name);
      },
      AesFor(kPassword, false));
  EXPECT_TRUE(walk.endedCleanly);
  // The last block must end exactly at the end of the output, leaving no trailing bytes.
  EXPECT_EQ(walk.blocks.back().nextBlockStart, out.size());
  // The script appears as a service block between the main block and the files. The embedded old
  // comment is not reported by the walk as a block of its own.
  EXPECT_EQ(seen, (std::vector<u8>{block::kMain, block::kService, block::kFile, block::kFile,
                                   block::kFile, block::kEnd}));
  EXPECT_EQ(names, (std::vector<std::string>{"file0", "file1", "file2"}));

  // The embedded comment is encrypted too, at offset 20 of the archive.
  KeyedAesDecryptor dec(kPassword, out.data() + 64 + 20, false);
  // The comment's salt takes the 8 bytes at offset 20, so its encrypted header starts at 28; the
  // source gets everything from there on.
  MemoryHeaderSource src(out.data() + 64 + 28, out.size() - 64 - 28);
  HeaderBuffer buffer(src, &dec);
  BlockRecords r;
  BlockInfo info;
  // Parsed at offset 64 + 20, where the salted comment header begins.
  ASSERT_EQ(ParseBlock(buffer, 64 + 20, r, info), BlockStatus::kOk);
  EXPECT_EQ(info.header.blockType, block::kOldComment);
  EXPECT_TRUE(info.crcMatches());
}

TEST(AesHeaders, EveryHeaderHasItsOwnRandomSalt) {
  SaltSource salts;
  AesHeaderEncryptor enc(kPassword, true, salts);
  std::vector<u8> bytes = SmallArchive(enc, 36);
  std::string all(bytes.begin(), bytes.end());
  // The file name must not appear in plain text anywhere in the archive bytes.
  EXPECT_EQ(all.find("secret-name"), std::string::npos);
  // No start offset and no callback: only the returned block list is checked.
  WalkResult walk = WalkArchive(bytes, 0, {}, AesFor(kPassword, true));
  ASSERT_EQ(walk.blocks.size(), 3u);
  EXPECT_TRUE(walk.endedCleanly);
  for (const BlockInfo& b : walk.blocks) EXPECT_TRUE(b.crcMatches());
  // Each encrypted header starts with its 8-byte salt. Random salts make the file block's salt
  // differ from the end block's.
  const u8* fileSalt = bytes.data() + walk.blocks[1].blockStart;
  const u8* endSalt = bytes.data() + walk.blocks[2].blockStart;
  EXPECT_NE(std::vector<u8>(fileSalt, fileSalt + 8), std::vector<u8>(endSalt, endSalt + 8));
}

TEST(AesHeaders, WrongPasswordFailsTheChecksum) {
  SaltSource salts;
  const u8 salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  salts.setFixed(salt);
  AesHeaderEncryptor enc(kPassword, true, salts);
  std::vector<u8> bytes = SmallArchive(enc, 36);
  // Differs from kPassword only in the accented letter, so the derived keys differ.
  WalkResult walk = WalkArchive(bytes, 0, {}, AesFor(u"sesame", true));
  ASSERT_GE(walk.blocks.size(), 1u);
  EXPECT_TRUE(walk.blocks[0].crcMatches());  // the main block is never encrypted
  // A walk that stops before the third block also counts as a failure.
  bool anyBad = walk.blocks.size() < 3;
  for (size_t i = 1; i < walk.blocks.size(); i++) anyBad = anyBad || !walk.blocks[i].crcMatches();
  EXPECT_TRUE(anyBad);
}

TEST(AesHeaders, EncryptorWithoutPasswordWritesNothing) {
  SaltSource salts;
  // With an empty password, the main block can still be written, but any encrypted header must
  // fail.
  AesHeaderEncryptor enc(u"", false, salts);
  std::vector<u8> out;
  VectorSink sink(out);
  BlockWriter w(sink);
  w.writeSignature();
  w.setHeaderEncryptor(&enc);
  MainBlock m;
  m.flags = mainflag::kEncryptedHeaders;
  ASSERT_TRUE(w.writeMainBlock(m));
  size_t before = out.size();
  // The failed end block must leave the output exactly as long as before, with no partial block.
  EXPECT_FALSE(w.writeEndBlock(EndBlock{}));
  EXPECT_EQ(out.size(), before);
}

}  // namespace
