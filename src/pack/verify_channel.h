// VerifyChannel: the decoders' channel for testing archives. Packed bytes come from the
// VolumeReader, continuing into the next volume where an entry is split (each part's packed
// checksum is checked on the way) and decrypted in 16-byte blocks for encrypted entries;
// unpacked bytes are only counted and checksummed.
#pragma once
#include <string>

#include "crypt/aes.h"
#include "pack/volume_reader.h"
#include "unpack/unpack_channel.h"

class VerifyChannel : public UnpackChannel {
 public:
  VerifyChannel(VolumeReader& reader, PackLog& log) : reader_(reader), log_(log) {}

  // Starts on the data of `header`, the reader's current block, positioned at its data.
  // With `password` empty the data is read as it is.
  void begin(const FileHeader& header, std::u16string_view password);

  int readPacked(u8* buffer, int count) override;
  void writeUnpacked(const u8* buffer, size_t count) override;

  // The checksum register of the unpacked bytes (compare with ~dataCrc).
  u32 dataRegister() const { return crc_; }
  u64 written() const { return written_; }
  // The data could not be read to its end (truncated, next volume missing or broken).
  bool readFailed() const { return readFailed_; }

 private:
  [[nodiscard]] bool continueInNextVolume();

  VolumeReader& reader_;
  PackLog& log_;
  std::string name_;
  u8 blockType_ = 0;
  u64 packedLeft_ = 0;
  bool continues_ = false;
  u32 partCrc_ = 0;  // the dataCrc of a part that continues: its packed bytes' checksum
  u32 packedRegister_ = 0;
  bool decrypt_ = false;
  AesDecryptor aes_;
  u32 crc_ = 0;
  u64 written_ = 0;
  bool readFailed_ = false;
};
