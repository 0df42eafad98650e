// BlockWriter: writes archives block by block, the exact inverse of the block parser. The
// caller states the fields; the writer lays them out, sets the flag bits that announce
// optional fields, computes header checksums and, with encrypted headers, pads and encrypts
// every header after the main block. Payload data is written as given (stored, or already
// packed and encrypted by a later stage).
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/block_format.h"
#include "pack/archive_sink.h"
#include "pack/header_encryptor.h"
#include "pack/name_field.h"

struct TimeToWrite {
  // `time.present` false: the mode is 0 (the modification time then stays the DOS time of
  // the block). For the modification time `time.dosTime` is not stored: its base is the
  // block's dosTime.
  ExtendedTime time;
  // Remainder bytes kept, 0 to 3: the most significant ones of the 24-bit remainder.
  u8 precision = 3;
};

// The embedded comment of a main block, or an old comment block on its own. The six bytes
// after the common header are not interpreted by the reader and are written as given.
struct OldCommentBlock {
  u16 flags = 0;
  std::array<u8, 6> fields{};
  std::vector<u8> text;
};

struct MainBlock {
  // 0002h is set when `embeddedComment` is given; 0080h requires a header encryptor.
  u16 flags = 0;
  u16 avPositionHigh = 0;
  u32 avPosition = 0;
  // Written when 0200h is set, except with an embedded comment (the reader never looks).
  u8 encryptVersion = 0;
  std::optional<OldCommentBlock> embeddedComment;
};

// A file block (type 74h) or a service block (7Ah).
struct FileBlock {
  u8 blockType = block::kFile;
  // The writer sets 0100h when a size needs it, 0200h for a Unicode name field, 0400h with
  // a salt, 1000h with times and 0008h with a trailing comment; other bits as given here.
  u16 flags = 0;
  // kUnknownSize as unpacked size is written as FFFFFFFFh without high fields.
  u64 packedSize = 0;
  u64 unpackedSize = 0;
  u8 hostSystem = 2;
  u32 dataCrc = 0;
  u32 dosTime = 0;
  u8 unpackVersion = 29;
  u8 method = '0';
  u32 attributes = 0x20;
  bool largeSizes = false;  // write the high size fields even when not needed
  // Narrow name in the OEM code page, wide name, and how the field carries them. Service
  // block names are always narrow.
  std::string name;
  std::u16string wideName;
  NameEncoding nameEncoding = NameEncoding::kNarrow;
  // Written instead of the built field when set (hostile and edge-case names in tests);
  // 0200h is then taken from `flags` as given.
  std::optional<std::vector<u8>> nameField;
  std::vector<u8> serviceData;
  std::optional<std::array<u8, kHeaderSaltSize>> salt;
  bool extendedTimes = false;
  TimeToWrite times[kTimeCount];
  // Old-style file comment after the times, outside the header checksum.
  std::vector<u8> trailingComment;
};

// A block of any other type: the common header, with flag 8000h the 32-bit data size, the
// further header bytes given here, and with 8000h the data after the header.
struct OtherBlock {
  u8 blockType = block::kOldBlock77;
  u16 flags = 0;
  std::vector<u8> fields;
  std::vector<u8> data;
};

struct EndBlock {
  u16 flags = 0;
  u32 archiveDataCrc = 0;  // written with 0002h
  u16 volumeNumber = 0;    // written with 0008h
};

class BlockWriter {
 public:
  explicit BlockWriter(ArchiveSink& sink) : sink_(sink) {}

  // Stub bytes before the archive.
  void writeCarrier(std::span<const u8> bytes);
  void writeSignature();
  // Used for every block after the main block while the main block has flag 0080h.
  void setHeaderEncryptor(HeaderEncryptor* encryptor) { encryptor_ = encryptor; }

  // Each returns false (and writes nothing) when the block cannot be laid out so that the
  // reader reads back the same fields: header over 65535 bytes, a name the reader would cut
  // (narrow over 1023 bytes, wide over 1022 units as UTF-8 or 1023 compact), encrypted headers without an encryptor, data without a way to skip it, or a
  // service block with high sizes, times or a trailing comment (the reader counts those
  // bytes as service data); also when the header encryptor fails.
  [[nodiscard]] bool writeMainBlock(const MainBlock& block);
  [[nodiscard]] bool writeFileBlock(const FileBlock& block, std::span<const u8> data = {});
  [[nodiscard]] bool writeOldCommentBlock(const OldCommentBlock& block);
  [[nodiscard]] bool writeOtherBlock(const OtherBlock& block);
  [[nodiscard]] bool writeEndBlock(const EndBlock& block);

  // Raw bytes at the current position (data written separately from its header).
  void writeData(std::span<const u8> bytes) { sink_.write(bytes.data(), bytes.size()); }

  u64 archiveStart() const { return archiveStart_; }
  u64 lastBlockStart() const { return lastBlockStart_; }
  u64 position() const { return sink_.position(); }

 private:
  // Emits one finished header (checksum already in place) at the current position,
  // encrypted when the archive's headers are and the block lies after the main block.
  // False, with nothing written, when the encryptor fails.
  [[nodiscard]] bool emitHeader(std::vector<u8>& header);
  // Turns a finished header into its stored form: as it is, or the salt followed by the
  // header padded to whole units and encrypted.
  [[nodiscard]] bool sealHeader(std::vector<u8>& header, bool encrypt);
  bool headerEncrypted(u64 at) const;

  ArchiveSink& sink_;
  HeaderEncryptor* encryptor_ = nullptr;
  bool encryptHeaders_ = false;
  u64 archiveStart_ = 0;
  u64 lastBlockStart_ = 0;
};

// Builders for the usual blocks.
// A stored file: method '0', sizes and CRC-32 from the data.
FileBlock StoredFileBlock(std::string_view name, std::span<const u8> data);
// The archive comment as a stored "CMT" service block: 8-bit text, or UTF-16 little-endian
// with attribute bit 01h.
FileBlock CommentBlock(std::span<const u8> text);
FileBlock CommentBlock(std::u16string_view text);
// A stored service block of any name with optional service data.
FileBlock ServiceBlock(std::string_view name, std::span<const u8> data,
                       std::span<const u8> serviceData = {});
