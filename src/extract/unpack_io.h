// UnpackIO: the one path by which packed bytes leave the archive and decoded bytes reach
// their destination. Hides volume changes, decryption, checksums, test mode, memory targets,
// progress and the UI's message pump from the decoders.
#pragma once
#include "archive/archive.h"
#include "crypt/aes.h"
#include "unpack/unpack_channel.h"

class UnpackIO : public UnpackChannel {
 public:
  UnpackIO() = default;
  UnpackIO(const UnpackIO&) = delete;
  UnpackIO& operator=(const UnpackIO&) = delete;
  ~UnpackIO() override { AesWipe(decryptor_); }

  // Back to the initial state of every field.
  void initialise();
  // A null argument keeps the current one.
  void setFiles(Archive* source, DiskFile* destination);
  // method: the entry's unpackVersion; no decryption with an empty password.
  void setDecryption(u32 method, const char16_t* password, const u8* salt, bool handsOff);
  void setMemoryTarget(u8* address, size_t size);

  int readPacked(u8* buffer, int count) override;
  void writeUnpacked(const u8* buffer, size_t count) override;

  // Stored data: reads the packed data to its end, writes at most `expected` bytes.
  void copyStored(i64 expected);

  bool dataChecksumMatches(u32 dataCrc) const { return dataChecksum == ~dataCrc; }

  i64 packedBytesLeft = 0;
  bool progress = true;
  bool testMode = false;
  bool checksumOff = false;
  const FileHeader* checksumHeader = nullptr;  // the service header when reading service data
  char command = 0;
  bool continueInNextVolume = false;
  bool nextVolumeMissing = false;
  u64 bytesReadForEntry = 0;
  u64 archiveSize = 0;
  u64 processedSize = 0, totalSize = 0;
  u32 packedCrc = 0xFFFFFFFFu;
  u32 dataChecksum = 0xFFFFFFFFu;

  Archive* source() { return source_; }

 private:
  void reportProgress();

  bool memoryTarget_ = false;
  u8* memoryAddress_ = nullptr;
  size_t memoryLeft_ = 0;
  Archive* source_ = nullptr;
  DiskFile* destination_ = nullptr;
  AesDecryptor decryptor_;
  u32 decryptionMethod_ = 0;
};

// Moves the archive to the next volume of its set; the channel, when given, continues the
// interrupted entry there.
bool changeVolume(Archive& archive, UnpackIO* channel, char command);
