// Walking a whole archive in memory with the block parser, as the reader will: from the
// main block after the signature to the end block or the end of the bytes. Headers after
// the main block of an archive with encrypted headers are decrypted with the toy cipher.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "archive/block_parser.h"
#include "support/toy_header_cipher.h"

struct WalkResult {
  std::vector<BlockInfo> blocks;
  bool endedCleanly = false;  // stopped at an end block or exactly at the end of the bytes
};

// Makes the decryptor of one header from its salt.
using DecryptorFactory = std::function<std::unique_ptr<HeaderDecryptor>(const u8* salt)>;
inline std::unique_ptr<HeaderDecryptor> ToyDecryptorFor(const u8* salt) {
  return std::make_unique<ToyHeaderDecryptor>(salt);
}

inline WalkResult WalkArchive(
    const std::vector<u8>& bytes, u64 archiveStart,
    const std::function<void(const BlockInfo&, const BlockRecords&)>& visit = {},
    const DecryptorFactory& makeDecryptor = ToyDecryptorFor) {
  WalkResult result;
  BlockRecords records;
  u64 pos = archiveStart + 7;
  bool encrypted = false;
  for (int guard = 0; guard < 10000; guard++) {
    if (pos == bytes.size()) {
      result.endedCleanly = true;
      break;
    }
    if (pos > bytes.size()) break;
    const bool thisEncrypted = encrypted && pos >= archiveStart + 20;
    u64 headerAt = pos + (thisEncrypted ? 8 : 0);
    if (headerAt > bytes.size()) break;
    std::unique_ptr<HeaderDecryptor> decryptor;
    if (thisEncrypted) decryptor = makeDecryptor(bytes.data() + pos);
    MemoryHeaderSource src(bytes.data() + headerAt, bytes.size() - headerAt);
    HeaderBuffer buffer(src, decryptor.get());
    BlockInfo info;
    if (ParseBlock(buffer, pos, records, info) != BlockStatus::kOk) break;
    result.blocks.push_back(info);
    if (visit) visit(info, records);
    if (info.header.blockType == block::kMain)
      encrypted = (records.mainHeader.flags & mainflag::kEncryptedHeaders) != 0;
    if (!info.lengthValid()) break;
    if (info.header.blockType == block::kEnd) {
      result.endedCleanly = true;
      break;
    }
    pos = info.nextBlockStart;
  }
  return result;
}
