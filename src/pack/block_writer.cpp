// Header layout for every block type, checksums, and the encrypted-header framing:
// 8 salt bytes, then the header padded with zeros to whole 16-byte units and encrypted.
#include "pack/archive_signature.h"
#include "pack/block_writer.h"

#include "base/byte_order.h"
#include "crypt/crc32.h"

namespace {

// The header size field is 16 bits wide, so larger headers are refused.
constexpr size_t kMaxHeaderSize = 0xFFFF;

// Builds one header in little-endian order behind a 7-byte prefix: checksum (2), block type (1),
// flags (2), size (2).
class HeaderBytes {
 public:
  HeaderBytes(u8 blockType, u16 flags) {
    put2(0);  // headerCrc, filled by finish()
    put1(blockType);
    put2(flags);
    put2(0);  // headerSize, filled by finish()
  }
  void put1(u32 v) { b_.push_back(u8(v)); }
  void put2(u32 v) {
    put1(v);
    put1(v >> 8);
  }
  void put4(u32 v) {
    put2(v);
    put2(v >> 16);
  }
  void put(std::span<const u8> bytes) { b_.insert(b_.end(), bytes.begin(), bytes.end()); }
  size_t size() const { return b_.size(); }

  // Stores the size (or `declaredSize` when the header claims more than it holds here) and
  // the checksum over bytes 2 to `crcEnd`.
  [[nodiscard]] bool finish(size_t crcEnd, size_t declaredSize = 0) {
    // The size goes at offset 5; the checksum runs from offset 2 (the block type) up to crcEnd,
    // and the low 16 bits of the complemented CRC-32 go at offset 0.
    size_t size = declaredSize ? declaredSize : b_.size();
    if (size > kMaxHeaderSize) return false;
    StoreLe16(b_.data() + 5, u16(size));
    u32 crc = Crc32Update(kCrc32Start, b_.data() + 2, crcEnd - 2);
    StoreLe16(b_.data(), u16(~crc));
    return true;
  }
  std::vector<u8>& bytes() { return b_; }

 private:
  std::vector<u8> b_;
};

std::vector<u8> Utf16Le(std::u16string_view text) {
  std::vector<u8> out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out.push_back(u8(c));
    out.push_back(u8(c >> 8));
  }
  return out;
}

// Data checksums are stored as the complement of the running CRC-32.
u32 StoredCrc(std::span<const u8> data) {
  return ~Crc32Update(kCrc32Start, data.data(), data.size());
}

// A 16-bit mode word holds 4 bits per time, time k at bit 12 - 4k, so the first time takes the top
// nibble. Only times after the first write a DOS time here, followed by `precision` bytes taken
// from the top of a 3-byte remainder: for 0x123456 with precision 2 the bytes 34h, 12h.
bool WriteTimes(HeaderBytes& h, const TimeToWrite times[kTimeCount]) {
  u32 modes = 0;
  for (int k = 0; k < kTimeCount; k++) {
    const TimeToWrite& t = times[k];
    if (!t.time.present) continue;
    if (t.precision > 3) return false;
    u32 m = timemode::kPresent | (t.time.extraSecond ? timemode::kExtraSecond : 0) | t.precision;
    modes |= m << (12 - 4 * k);
  }
  h.put2(modes);
  for (int k = 0; k < kTimeCount; k++) {
    const TimeToWrite& t = times[k];
    if (!t.time.present) continue;
    if (k > 0) h.put4(t.time.dosTime);
    u32 n = t.precision;
    for (u32 j = 0; j < n; j++) h.put1(t.time.remainder >> ((j + 3 - n) * 8));
  }
  return true;
}

// Only the first kShortBlockSize bytes are covered by the checksum, as writeOtherBlock does for
// this block type.
bool BuildOldComment(const OldCommentBlock& c, std::vector<u8>& out) {
  HeaderBytes h(block::kOldComment, c.flags);
  h.put(c.fields);
  h.put(c.text);
  if (!h.finish(kShortBlockSize)) return false;
  out = std::move(h.bytes());
  return true;
}

}  // namespace

void BlockWriter::writeCarrier(std::span<const u8> bytes) { sink_.write(bytes.data(), bytes.size()); }

void BlockWriter::writeSignature() {
  archiveStart_ = sink_.position();
  sink_.write(kArchiveSignature, kSignatureSize);
}

// Headers are encrypted only once a main block has enabled it, and only from kFirstEncryptedOffset
// past the archive start.
bool BlockWriter::headerEncrypted(u64 at) const {
  return encryptHeaders_ && at >= archiveStart_ + kFirstEncryptedOffset;
}

bool BlockWriter::sealHeader(std::vector<u8>& header, bool encrypt) {
  if (!encrypt) return true;
  u8 salt[kHeaderSaltSize];
  // Pads with zeros to whole cipher units, for example 30 bytes to 32, then encrypts in place and
  // puts the salt in front.
  header.resize((header.size() + kCipherUnit - 1) / kCipherUnit * kCipherUnit, 0);
  if (!encryptor_->beginHeader(salt) || !encryptor_->encryptUnits(header.data(), header.size()))
    return false;
  header.insert(header.begin(), salt, salt + kHeaderSaltSize);
  return true;
}

bool BlockWriter::emitHeader(std::vector<u8>& header) {
  const u64 at = sink_.position();
  if (!sealHeader(header, headerEncrypted(at))) return false;
  lastBlockStart_ = at;
  sink_.write(header.data(), header.size());
  return true;
}

// The main block is written straight to the sink without emitHeader, and encryptHeaders_ is set
// only after it, so later headers are encrypted but the main bytes are not.
bool BlockWriter::writeMainBlock(const MainBlock& m) {
  u16 flags = m.flags;
  if (m.embeddedComment) flags |= mainflag::kOldComment;
  bool encrypted = (flags & mainflag::kEncryptedHeaders) != 0;
  if (encrypted && encryptor_ == nullptr) return false;

  HeaderBytes h(block::kMain, flags);
  h.put2(m.avPositionHigh);
  h.put4(m.avPosition);
  std::vector<u8> comment;
  size_t declared = 0;
  if (m.embeddedComment) {
    if (!BuildOldComment(*m.embeddedComment, comment)) return false;
    // The comment follows the 13 main bytes, which is where encrypted headers begin.
    u64 commentAt = sink_.position() + kShortBlockSize;
    if (!sealHeader(comment, encrypted && commentAt >= archiveStart_ + kFirstEncryptedOffset))
      return false;
    // The declared size covers the 13 main bytes plus the comment written after them, and with a
    // comment the encryption version byte is left out.
    declared = kShortBlockSize + comment.size();
  } else if (flags & mainflag::kEncryptVersion) {
    h.put1(m.encryptVersion);
  }
  if (!h.finish(h.size(), declared)) return false;

  lastBlockStart_ = sink_.position();
  sink_.write(h.bytes().data(), h.size());
  sink_.write(comment.data(), comment.size());
  encryptHeaders_ = encrypted;
  return true;
}

bool BlockWriter::writeFileBlock(const FileBlock& f, std::span<const u8> data) {
  const bool service = f.blockType == block::kService;
  if (f.blockType != block::kFile && !service) return false;

  const u16 layoutBits = fileflag::kLargeSizes | fileflag::kUnicodeName | fileflag::kSalt |
                         fileflag::kExtendedTimes | fileflag::kComment;
  // Layout flags are derived from what is written, so the caller's values are dropped; only the
  // unicode bit of a supplied name field is kept.
  u16 flags = u16(f.flags & ~layoutBits);

  std::vector<u8> field;
  if (f.nameField) {
    field = *f.nameField;
    flags |= f.flags & fileflag::kUnicodeName;
    if (field.size() > kMaxHeaderSize) return false;
  } else {
    NameEncoding encoding = service ? NameEncoding::kNarrow : f.nameEncoding;
    // Longer names would be cut by the reader.
    if (encoding != NameEncoding::kUtf8 && f.name.size() > kNameSize - 1) return false;
    if (encoding == NameEncoding::kUtf8 && f.wideName.size() > kNameSize - 2) return false;
    if (encoding == NameEncoding::kCompact && f.wideName.size() > kNameSize - 1) return false;
    if (!BuildNameField(encoding, f.name, f.wideName, field)) return false;
    if (field.size() > kNameFieldLimit) return false;
    if (encoding != NameEncoding::kNarrow) flags |= fileflag::kUnicodeName;
  }

  const bool unknown = f.unpackedSize == kUnknownSize;
  // FFFFFFFFh as a 32-bit unpacked size would read back as "unknown".
  const bool large = f.largeSizes || f.packedSize > 0xFFFFFFFFu ||
                     (!unknown && f.unpackedSize >= 0xFFFFFFFFu);
  if (large) flags |= fileflag::kLargeSizes;
  if (f.salt) flags |= fileflag::kSalt;
  if (f.extendedTimes) flags |= fileflag::kExtendedTimes;
  if (!f.trailingComment.empty()) flags |= fileflag::kComment;
  // Service blocks can hold neither large sizes, extended times nor a trailing comment.
  if (service && (large || f.extendedTimes || !f.trailingComment.empty())) return false;

  HeaderBytes h(f.blockType, flags);
  h.put4(u32(f.packedSize));
  // Only the low 32 bits go here; with large sizes the high halves follow the attributes.
  h.put4(large ? u32(f.unpackedSize) : unknown ? 0xFFFFFFFFu : u32(f.unpackedSize));
  h.put1(f.hostSystem);
  h.put4(f.dataCrc);
  h.put4(f.dosTime);
  h.put1(f.unpackVersion);
  h.put1(f.method);
  h.put2(u32(field.size()));
  h.put4(f.attributes);
  if (large) {
    h.put4(u32(f.packedSize >> 32));
    h.put4(u32(f.unpackedSize >> 32));
  }
  h.put(field);
  if (service)
    h.put(f.serviceData);
  else if (!f.serviceData.empty())
    return false;
  if (f.salt) h.put(*f.salt);
  if (f.extendedTimes && !WriteTimes(h, f.times)) return false;
  // The trailing comment counts in the header size but not in its checksum.
  size_t crcEnd = h.size();
  h.put(f.trailingComment);
  if (!h.finish(crcEnd)) return false;

  if (!emitHeader(h.bytes())) return false;
  sink_.write(data.data(), data.size());
  return true;
}

bool BlockWriter::writeOldCommentBlock(const OldCommentBlock& c) {
  std::vector<u8> header;
  if (!BuildOldComment(c, header)) return false;
  return emitHeader(header);
}

bool BlockWriter::writeOtherBlock(const OtherBlock& o) {
  switch (o.blockType) {
    case block::kMain:
    case block::kFile:
    case block::kService:
    case block::kEnd:
      return false;
    default:
      break;
  }
  bool withData = (o.flags & block::kHasDataSize) != 0;
  // Data may follow only when the block is flagged as carrying a data size.
  if (!withData && !o.data.empty()) return false;
  if (o.data.size() > 0xFFFFFFFFu) return false;
  HeaderBytes h(o.blockType, o.flags);
  if (withData) h.put4(u32(o.data.size()));
  h.put(o.fields);
  // Only 13 bytes of an old comment block are ever read, so only they are checked.
  size_t crcEnd = h.size();
  if (o.blockType == block::kOldComment && crcEnd > kShortBlockSize) crcEnd = kShortBlockSize;
  if (!h.finish(crcEnd)) return false;
  if (!emitHeader(h.bytes())) return false;
  sink_.write(o.data.data(), o.data.size());
  return true;
}

bool BlockWriter::writeEndBlock(const EndBlock& e) {
  HeaderBytes h(block::kEnd, e.flags);
  // Optional end fields follow in this order: archive data checksum, then volume number.
  if (e.flags & endflag::kDataCrc) h.put4(e.archiveDataCrc);
  if (e.flags & endflag::kVolumeNumber) h.put2(e.volumeNumber);
  if (!h.finish(h.size())) return false;
  return emitHeader(h.bytes());
}

// A stored block: packed and unpacked sizes are both the data size, with the complemented
// checksum.
FileBlock StoredFileBlock(std::string_view name, std::span<const u8> data) {
  FileBlock f;
  f.name = std::string(name);
  f.packedSize = data.size();
  f.unpackedSize = data.size();
  f.dataCrc = StoredCrc(data);
  return f;
}

FileBlock ServiceBlock(std::string_view name, std::span<const u8> data,
                       std::span<const u8> serviceData) {
  FileBlock f = StoredFileBlock(name, data);
  f.blockType = block::kService;
  f.attributes = 0;
  f.serviceData.assign(serviceData.begin(), serviceData.end());
  return f;
}

FileBlock CommentBlock(std::span<const u8> text) { return ServiceBlock("CMT", text); }

// The text is stored as UTF-16LE and marked with the unicode attribute that takeService reads
// back.
FileBlock CommentBlock(std::u16string_view text) {
  std::vector<u8> bytes = Utf16Le(text);
  FileBlock f = ServiceBlock("CMT", bytes);
  f.attributes = kServiceUnicodeText;
  return f;
}
