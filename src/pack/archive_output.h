// ArchiveOutput: lays the blocks of an archive out over one file or a set of volumes. The
// first file gets the carrier (stub bytes), every volume its own signature, main block and
// end block. Entry data streams through: the header is written first with what is known and
// rewritten in place once the packed size and checksum are; where a volume fills up, the
// entry is split, the part's header gets flag 0002h and the checksum of its packed bytes, the
// end block gets 0001h, and the next volume (named as the installer will look for it) goes
// on with a header flagged 0001h.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pack/block_writer.h"
#include "pack/file_sink.h"
#include "pack/pack_log.h"

// The version byte written with encrypted headers: keys derived as for version 29 files.
constexpr u8 kHeaderEncryptVersion = 29;

struct OutputSettings {
  std::string path;
  std::vector<u8> carrier;
  // Solid and encrypted headers; the volume bits are added here. Encrypted headers need
  // `headerEncryptor` and also get the version byte.
  u16 mainFlags = 0;
  u64 volumeSize = 0;  // 0: a single file
  bool newNumbering = false;
  HeaderEncryptor* headerEncryptor = nullptr;
};

class ArchiveOutput {
 public:
  explicit ArchiveOutput(PackLog& log) : log_(log) {}
  // Deletes what was written unless finish() succeeded.
  ~ArchiveOutput();
  ArchiveOutput(const ArchiveOutput&) = delete;
  ArchiveOutput& operator=(const ArchiveOutput&) = delete;

  [[nodiscard]] bool open(const OutputSettings& settings);
  // A whole block with its data (a folder, an empty file, the comment). Without
  // `mayStartVolume` it must fit into the current volume.
  [[nodiscard]] bool writeBlock(const FileBlock& block, std::span<const u8> data,
                                bool mayStartVolume);
  // An entry whose data follows through writeData. `header` carries everything but the
  // packed size and checksum; its unpacked size must be the final one. Parts of a split
  // entry hold a multiple of `splitUnit` bytes (16 for encrypted data, which is decrypted in
  // whole blocks).
  [[nodiscard]] bool beginEntry(const FileBlock& header, u32 splitUnit);
  [[nodiscard]] bool writeData(const u8* data, size_t size);
  [[nodiscard]] bool endEntry(u64 unpackedSize, u32 dataCrc);
  [[nodiscard]] bool finish();
  // Closes and deletes everything written.
  void abandon();

  const std::vector<std::string>& paths() const { return paths_; }
  u64 archiveStart() const { return archiveStart_; }
  // Packed bytes of the last entry over all its parts.
  u64 entryPackedSize() const { return entryPacked_; }

 private:
  [[nodiscard]] bool openVolume();
  [[nodiscard]] bool closeVolume(bool nextFollows);
  [[nodiscard]] bool makeRoom(u64 need, bool mayStartVolume);
  // Writes the entry's header for the current part at the write position (placeholder), or
  // over the one written there before.
  [[nodiscard]] bool placeEntryHeader(u16 flags);
  [[nodiscard]] bool patchEntryHeader(u16 flags, u32 dataCrc);
  [[nodiscard]] bool splitEntry();
  size_t storedHeaderSize(const FileBlock& block) const;
  u64 spaceLeft() const;
  bool encryptedHeaders() const;

  PackLog& log_;
  OutputSettings settings_;
  FileSink sink_;
  std::optional<BlockWriter> writer_;
  std::vector<std::string> paths_;
  u64 archiveStart_ = 0;
  u64 endReserve_ = 0;
  bool finished_ = false;

  // The entry being written.
  bool inEntry_ = false;
  FileBlock entry_;
  u32 splitUnit_ = 1;
  u64 headerPos_ = 0;
  size_t headerSize_ = 0;
  int part_ = 0;
  u64 partPacked_ = 0;
  u32 partCrc_ = 0;
  u64 entryPacked_ = 0;
};
