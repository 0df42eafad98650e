// Parsing one block from bytes in memory.
#pragma once
#include <vector>

#include "archive/block_parser.h"

// Wraps the bytes in an in-memory header source and a header buffer with the optional decryptor,
// then parses the one block found at blockStart.
inline BlockStatus ParseBytes(const std::vector<u8>& bytes, BlockRecords& records,
                              BlockInfo& info, u64 blockStart = 0,
                              HeaderDecryptor* decryptor = nullptr) {
  MemoryHeaderSource src(bytes.data(), bytes.size());
  HeaderBuffer buffer(src, decryptor);
  return ParseBlock(buffer, blockStart, records, info);
}
