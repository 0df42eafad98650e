// Reads archives written by the archive builder back without the packer's own reader: the
// block parser walks each volume in memory, split entries are joined from their parts (each
// part's packed checksum checked), encrypted headers and data are decrypted with our AES and
// DeriveKey, and the data is decoded with the Unpacker (one for the whole archive, so solid
// entries continue).
#pragma once
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "archive/block_parser.h"
#include "crypt/aes.h"
#include "crypt/crc32.h"
#include "crypt/derive_key.h"
#include "pack/archive_locator.h"
#include "support/memory_channel.h"
#include "unpack/unpacker.h"

namespace readback {

inline std::vector<u8> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One entry per file. The parts of a split file are merged into the entry made for its first part.
struct Entry {
  std::string name;  // narrow, as parsed
  std::u16string wide;
  u16 flags = 0;  // of the first part
  u32 attributes = 0;
  u8 hostSystem = 0, method = 0, unpackVersion = 0;
  u32 dosTime = 0;
  ExtendedTime modified;
  u64 unpackedSize = 0;
  u32 dataCrc = 0;  // of the last part: the data's checksum
  int parts = 0;
  std::vector<u64> partSizes;
  // Cleared when a part other than the last has a packed-data checksum that does not match. The
  // last part's checksum covers the decoded data instead.
  bool partCrcsOk = true;
  std::vector<u8> data;  // decoded
  // Set to true for directories without decoding anything.
  bool crcOk = false;
  // Every bit of kDirectoryMask must be set, not just any one of them.
  bool directory() const { return (flags & fileflag::kDirectoryMask) == fileflag::kDirectoryMask; }
};

struct Archive {
  bool ok = true;
  std::string error;
  u64 archiveStart = 0;
  std::vector<MainHeader> mains;     // one per volume
  std::vector<EndHeader> ends;       // one per volume
  std::vector<u16> headerCrcErrors;  // block types whose header checksum failed
  std::vector<Entry> entries;
  bool hasComment = false;
  std::vector<u8> comment;  // decoded comment data
  u32 commentAttributes = 0;
  u16 commentFlags = 0;
};


// Wraps an AesDecryptor as a header decryptor. Its key must be set with DeriveKey before any
// header is read through it.
class AesHeaders : public HeaderDecryptor {
 public:
  void decryptUnits(u8* data, size_t size) override { AesDecryptCbc(aes, data, size); }
  AesDecryptor aes;
};

// Decrypts first, and only whole 16-byte units, so a trailing remainder stays as it is. Returns
// empty if DeriveKey fails. Stored data (method '0') is cut to the unpacked size. Any other method
// goes through the Unpacker with the entry's solid flag.
inline std::vector<u8> Decode(const Entry& e, std::vector<u8> packed, const u8* salt,
                              std::u16string_view password, Unpacker& unpacker,
                              MemoryChannel& channel) {
  if (e.flags & fileflag::kEncrypted) {
    AesDecryptor aes;
    if (!DeriveKey(aes, password, salt, false, e.unpackVersion >= 36)) return {};
    AesDecryptCbc(aes, packed.data(), packed.size() & ~size_t(15));
  }
  if (e.method == '0') {
    if (packed.size() > e.unpackedSize) packed.resize(size_t(e.unpackedSize));
    return packed;
  }
  channel.load(std::move(packed));
  // Limits decoding to the declared unpacked size.
  unpacker.OutputLimit = i64(e.unpackedSize);
  unpacker.Decompress(e.unpackVersion, (e.flags & fileflag::kSolid) != 0);
  return std::move(channel.output);
}

// `volumes`: the bytes of each volume file in order.
inline Archive Read(const std::vector<std::vector<u8>>& volumes,
                    std::u16string_view password = {}) {
  Archive a;
  MemoryChannel channel;
  // One Unpacker serves every entry in every volume, so a solid entry continues the window of the
  // entries before it.
  auto unpacker = std::make_unique<Unpacker>(channel);
  unpacker->AttachWindow();
  std::vector<u8> pending;  // packed data of a split entry so far
  // Keeps the first part's salt, which decrypts the joined data of a split entry.
  u8 pendingSalt[8] = {};
  bool inSplit = false;
  // Returns a copy of the archive with `ok` cleared and the reason set.
  auto fail = [&](std::string why) {
    a.ok = false;
    a.error = why;
    return a;
  };
  for (size_t v = 0; v < volumes.size(); v++) {
    const std::vector<u8>& bytes = volumes[v];
    std::optional<u64> start = FindArchiveStart(bytes);
    if (!start) return fail("no signature in volume " + std::to_string(v));
    if (v == 0) a.archiveStart = *start;
    // The first block starts 7 bytes past the archive start.
    u64 pos = *start + 7;
    bool encrypted = false;
    bool ended = false;
    for (int guard = 0; guard < 100000 && !ended; guard++) {
      // Only a main block can set `encrypted`, and only blocks at start+20 or later are read
      // through the cipher. Each such block starts with 8 salt bytes, and its header follows them.
      const bool thisEncrypted = encrypted && pos >= *start + 20;
      u64 headerAt = pos + (thisEncrypted ? 8 : 0);
      if (headerAt >= bytes.size()) return fail("archive ends without an end block");
      AesHeaders cipher;
      // A new key is derived for every encrypted block from that block's own salt.
      if (thisEncrypted &&
          !DeriveKey(cipher.aes, password, bytes.data() + pos, false, false))
        return fail("no password for encrypted headers");
      MemoryHeaderSource src(bytes.data() + headerAt, bytes.size() - headerAt);
      HeaderBuffer buffer(src, thisEncrypted ? &cipher : nullptr);
      BlockRecords r;
      BlockInfo info;
      if (ParseBlock(buffer, pos, r, info) != BlockStatus::kOk) return fail("broken block");
      // A header checksum mismatch is recorded and reading goes on. A bad length, checked next, is
      // fatal.
      if (!info.crcMatches()) a.headerCrcErrors.push_back(info.header.blockType);
      if (!info.lengthValid() || info.nextBlockStart > bytes.size())
        return fail("block runs past the end");
      const u8 type = info.header.blockType;
      if (type == block::kMain) {
        a.mains.push_back(r.mainHeader);
        encrypted = (r.mainHeader.flags & mainflag::kEncryptedHeaders) != 0;
      } else if (type == block::kEnd) {
        a.ends.push_back(r.endHeader);
        ended = true;
      } else if (type == block::kFile || type == block::kService) {
        const FileHeader& f = type == block::kFile ? r.fileHeader : r.serviceHeader;
        // The packed data fills the last fullPackedSize bytes before the next block.
        const u8* data = bytes.data() + (info.nextBlockStart - f.fullPackedSize);
        std::vector<u8> packed(data, data + f.fullPackedSize);
        if (type == block::kService) {
          // Only the CMT service block is decoded, and other service blocks are skipped. The
          // comment gets its own Unpacker and channel, so it leaves the archive's solid state
          // alone. A checksum mismatch here is fatal, whereas entries only record it in crcOk.
          if (std::strcmp(f.name, "CMT") == 0) {
            Entry c;
            c.flags = f.flags;
            c.method = f.method;
            c.unpackVersion = f.unpackVersion;
            c.unpackedSize = f.fullUnpackedSize;
            MemoryChannel own;
            auto commentUnpacker = std::make_unique<Unpacker>(own);
            commentUnpacker->AttachWindow();
            a.hasComment = true;
            a.comment = Decode(c, packed, f.salt, password, *commentUnpacker, own);
            a.commentAttributes = f.attributes;
            a.commentFlags = f.flags;
            if (~Crc32Update(kCrc32Start, a.comment.data(), a.comment.size()) != f.dataCrc)
              return fail("comment checksum");
          }
        } else if (f.flags & fileflag::kSplitBefore) {
          if (!inSplit) return fail("a continuation without its start");
          Entry& e = a.entries.back();
          e.parts++;
          e.partSizes.push_back(f.fullPackedSize);
          pending.insert(pending.end(), packed.begin(), packed.end());
          if (f.flags & fileflag::kSplitAfter) {
            if (~Crc32Update(kCrc32Start, packed.data(), packed.size()) != f.dataCrc)
              e.partCrcsOk = false;
          } else {
            e.dataCrc = f.dataCrc;
            e.data = Decode(e, std::move(pending), pendingSalt, password, *unpacker, channel);
            e.crcOk = ~Crc32Update(kCrc32Start, e.data.data(), e.data.size()) == e.dataCrc;
            pending.clear();
            inSplit = false;
          }
        } else {
          // Any unsplit entry that arrives while split parts are pending is an error.
          if (inSplit) return fail("an entry interrupted a split entry");
          Entry e;
          e.name = f.name;
          e.wide = f.wideName;
          e.flags = f.flags;
          e.attributes = f.attributes;
          e.hostSystem = f.hostSystem;
          e.method = f.method;
          e.unpackVersion = f.unpackVersion;
          e.dosTime = f.dosTime;
          e.modified = f.times[kModifiedTime];
          e.unpackedSize = f.fullUnpackedSize;
          e.dataCrc = f.dataCrc;
          e.parts = 1;
          e.partSizes.push_back(f.fullPackedSize);
          // The first part of a split entry: its packed checksum is checked, and its data and salt
          // are held until the last part arrives.
          if (f.flags & fileflag::kSplitAfter) {
            if (~Crc32Update(kCrc32Start, packed.data(), packed.size()) != f.dataCrc)
              e.partCrcsOk = false;
            pending = std::move(packed);
            std::memcpy(pendingSalt, f.salt, 8);
            inSplit = true;
          } else if (!e.directory()) {
            e.data = Decode(e, std::move(packed), f.salt, password, *unpacker, channel);
            e.crcOk = ~Crc32Update(kCrc32Start, e.data.data(), e.data.size()) == e.dataCrc;
          } else {
            e.crcOk = true;
          }
          a.entries.push_back(std::move(e));
        }
      }
      pos = info.nextBlockStart;
    }
    // Reached when 100000 blocks were read without an end block.
    if (!ended) return fail("too many blocks");
  }
  // A split entry must be complete by the end of the last volume.
  if (inSplit) return fail("the last volume ends inside an entry");
  return a;
}

}  // namespace readback
