// VolumeReader: reads an archive block by block from files on disk, for listing and testing.
// It finds the archive inside an installer as the installer does, decrypts encrypted headers,
// checks every header checksum and the block chain, and moves on to the next volume (named as
// the installer names it) when asked. Input is hostile: every size is checked against the
// file before it is used, and every block moves the position forward.
#pragma once
#include <cstdio>
#include <string>

#include "archive/block_parser.h"
#include "crypt/aes.h"
#include "pack/pack_log.h"

class VolumeReader : private HeaderSource {
 public:
  enum class Read { kBlock, kEnd, kBroken };

  explicit VolumeReader(PackLog& log) : log_(log) {}
  ~VolumeReader() override;
  VolumeReader(const VolumeReader&) = delete;
  VolumeReader& operator=(const VolumeReader&) = delete;

  // The view must outlive the reader.
  void setPassword(std::u16string_view password) { password_ = password; }

  // Opens the first volume and reads its main block.
  [[nodiscard]] bool open(const std::string& path);
  // Opens the volume after the current one (after an end block with flag 0001h).
  [[nodiscard]] bool nextVolume();

  // Reads the block at the current position. kEnd: the file ends cleanly here (no bytes
  // left). kBroken: reported; nothing more can be read.
  Read readBlock();
  // The current block's data area, and the block after it.
  [[nodiscard]] bool seekToData();
  [[nodiscard]] bool skipBlock();
  // Raw bytes at the current position; fewer at the end of the file.
  size_t readData(u8* buffer, size_t count);

  const BlockInfo& info() const { return info_; }
  BlockRecords& records() { return records_; }
  const MainHeader& mainHeader() const { return main_; }
  const std::string& path() const { return path_; }
  u64 archiveStart() const { return archiveStart_; }
  int volumeCount() const { return volumes_; }
  bool headersEncrypted() const { return (main_.flags & mainflag::kEncryptedHeaders) != 0; }

 private:
  size_t readHeaderBytes(u8* buffer, size_t count) override;
  [[nodiscard]] bool openFile(const std::string& path);
  [[nodiscard]] bool locate();
  [[nodiscard]] bool seek(u64 position);
  void broken(int code, const std::string& what);

  PackLog& log_;
  std::u16string_view password_;
  std::FILE* file_ = nullptr;
  std::string path_;
  u64 length_ = 0;
  u64 position_ = 0;
  u64 archiveStart_ = 0;
  int volumes_ = 0;
  MainHeader main_;
  BlockRecords records_;
  BlockInfo info_;
};
