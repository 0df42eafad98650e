// Header parser fuzzing. The input is an archive from its main block on (the signature left
// out). Blocks are parsed one after another as the reader walks them; when the first block is
// a main block with encrypted headers, every block from offset 13 on is decrypted with the
// toy cipher keyed by its salt, which exercises the 16-byte-unit reading.
#include <cstddef>
#include <cstdint>

#include "../support/toy_header_cipher.h"
#include "archive/block_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BlockRecords records;
  u64 pos = 0;
  bool encrypted = false;
  for (int blocks = 0; blocks < 64 && pos < size; blocks++) {
    const bool thisEncrypted = encrypted && pos >= kShortBlockSize;
    u64 headerAt = pos + (thisEncrypted ? kHeaderSaltSize : 0);
    if (headerAt > size) break;
    const u8 noSalt[8] = {};
    ToyHeaderDecryptor decryptor(thisEncrypted ? data + pos : noSalt);
    MemoryHeaderSource source(data + headerAt, size - headerAt);
    HeaderBuffer buffer(source, thisEncrypted ? &decryptor : nullptr);
    BlockInfo info;
    if (ParseBlock(buffer, pos, records, info) != BlockStatus::kOk) break;
    if (info.headerBytes > buffer.heldBytes() || info.headerBytes > size - headerAt) __builtin_trap();
    if (blocks == 0 && info.header.blockType == block::kMain)
      encrypted = (records.mainHeader.flags & mainflag::kEncryptedHeaders) != 0;
    // Touch what the reader would use, so a bad terminator shows up under the sanitizers.
    volatile size_t touched = 0;
    for (const char* p = records.fileHeader.name; *p; p++) touched = touched + 1;
    for (const char16_t* p = records.fileHeader.wideName; *p; p++) touched = touched + 1;
    for (const char* p = records.serviceHeader.name; *p; p++) touched = touched + 1;
    if (!info.lengthValid() || info.header.blockType == block::kEnd) break;
    pos = info.nextBlockStart;
  }
  return 0;
}
