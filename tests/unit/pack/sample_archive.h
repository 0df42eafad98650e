// A small archive with one block of every kind, written by the block writer, and a toy
// header encryptor that matches the toy decryptor of the tests.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pack/block_writer.h"
#include "support/toy_header_cipher.h"

// The string's bytes, without a terminator.
inline std::vector<u8> SampleBytes(std::string_view s) { return std::vector<u8>(s.begin(), s.end()); }

// Each beginHeader counts headers from 1, derives the salt from that count and keys the cipher. It
// returns false for header number failAt, which lets a test make the nth header fail; -1 never
// matches.
class ToyHeaderEncryptor : public HeaderEncryptor {
 public:
  bool beginHeader(u8 salt[8]) override {
    headers++;
    // Header n gets salt bytes n*31+i. For example, header 1 gets bytes 31 to 38.
    for (int i = 0; i < 8; i++) salt[i] = u8(headers * 31 + i);
    cipher_.key(salt);
    return headers != failAt;
  }
  bool encryptUnits(u8* data, size_t size) override {
    cipher_.encrypt(data, size);
    return true;
  }
  int failAt = -1;
  int headers = 0;

 private:
  ToyHeaderCipher cipher_;
};

struct ArchiveOptions {
  bool encrypted = false;
  bool embeddedComment = false;
  // The number of bytes written before the signature.
  size_t carrier = 0;
};

// An archive with one block of every kind; returns the bytes and the expected types.
inline std::vector<u8> SampleArchive(const ArchiveOptions& o, std::vector<u8>& types, u64& archiveStart,
                              ToyHeaderEncryptor* encryptor = nullptr) {
  std::vector<u8> out;
  VectorSink sink(out);
  BlockWriter w(sink);
  std::vector<u8> stub(o.carrier);
  // A byte pattern of i*7, taken modulo 256.
  for (size_t i = 0; i < stub.size(); i++) stub[i] = u8(i * 7);
  w.writeCarrier(stub);
  w.writeSignature();
  archiveStart = w.archiveStart();
  // Set after the signature and before the main block. A null encryptor leaves the headers plain.
  w.setHeaderEncryptor(encryptor);
  MainBlock m;
  m.flags = mainflag::kSolid | (o.encrypted ? mainflag::kEncryptedHeaders : 0);
  if (o.embeddedComment) m.embeddedComment = OldCommentBlock{0, {}, SampleBytes("old")};
  EXPECT_TRUE(w.writeMainBlock(m));
  // `types` lists the block types expected in order. The embedded comment is part of the main
  // block written, but it counts as its own block type.
  types = {block::kMain};
  if (o.embeddedComment) types.push_back(block::kOldComment);

  std::vector<u8> script = SampleBytes(";The comment\r\nSetup=setup.exe\r\n");
  EXPECT_TRUE(w.writeFileBlock(CommentBlock(script), script));
  types.push_back(block::kService);
  for (int i = 0; i < 3; i++) {
    // File i holds 100*i+1 bytes of 'a'+i, which gives 1, 101 and 201 bytes.
    std::vector<u8> data(size_t(100 * i + 1), u8('a' + i));
    FileBlock f = StoredFileBlock("file" + std::to_string(i), data);
    if (i == 1) {
      f.wideName = u"f\u00EFle1";
      f.nameEncoding = NameEncoding::kUtf8;
    }
    EXPECT_TRUE(w.writeFileBlock(f, data));
    types.push_back(block::kFile);
  }
  // ":z" as UTF-16LE.
  std::vector<u8> streamName = {':', 0, 'z', 0};
  std::vector<u8> stream = SampleBytes("stream");
  EXPECT_TRUE(w.writeFileBlock(ServiceBlock("STM", stream, streamName), stream));
  types.push_back(block::kService);
  // A block of another kind with the data-size flag set and 100 data bytes.
  EXPECT_TRUE(w.writeOtherBlock(OtherBlock{block::kOldBlock77, block::kHasDataSize, {}, std::vector<u8>(100, 1)}));
  types.push_back(block::kOldBlock77);
  EXPECT_TRUE(w.writeEndBlock(EndBlock{endflag::kDataCrc | endflag::kVolumeNumber, 1, 2}));
  types.push_back(block::kEnd);
  return out;
}

