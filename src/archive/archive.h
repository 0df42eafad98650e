// Archive: the carrier file (the installer's own executable, or a volume beside it) read as
// a sequence of blocks. Finds the appended archive, reads and checks one block header at a
// time and keeps the records of the last main, file, service and end blocks. It does not
// read data areas: the extraction side's channel does that.
#pragma once
#include "archive/block_parser.h"
#include "archive/extract_options.h"
#include "crypt/aes.h"
#include "fs/disk_file.h"

class Archive : public DiskFile, private HeaderSource {
 public:
  // Without options the archive uses an owned, empty set.
  explicit Archive(ExtractOptions* options = nullptr);
  ~Archive() override;

  // Opens the carrier for reading; on failure "Cannot open" is logged.
  bool openCarrier(const char* name, const char16_t* nameW);
  // Finds the signature, reads the main block and scans for a comment block.
  bool locateArchive(bool enableBroken);
  // locateArchive, or "Installer corrupted" and a fatal end with code 2.
  void requireArchive(bool enableBroken);
  // Reads and checks the block at the current position; the valid header bytes, 0 on
  // failure or at the end.
  size_t readBlock();
  // A position no file system can reach (a hostile size) reads as the end of the file.
  void skipToNextBlock();
  size_t findBlockOfType(u8 type);
  size_t findServiceBlock(const char* serviceName);
  void reportTruncation();

  bool isDirectoryEntry() const { return IsDirectoryEntry(fileHeader()); }
  bool isVolumeLabel() const { return IsVolumeLabel(fileHeader()); }
  void normaliseAttributes() { NormaliseAttributes(records.fileHeader); }

  MainHeader& mainHeader() { return records.mainHeader; }
  FileHeader& fileHeader() { return records.fileHeader; }
  const FileHeader& fileHeader() const { return records.fileHeader; }
  FileHeader& serviceHeader() { return records.serviceHeader; }
  EndHeader& endHeader() { return records.endHeader; }
  ExtractOptions& options() { return *options_; }

  BlockRecords records;
  AesDecryptor headerCipher;
  u8 headerSalt[kHeaderSaltSize] = {};
  u32 currentBlockType = 0;
  u64 blockStart = 0, nextBlockStart = 0;
  u64 archiveStart = 0;
  u16 computedHeaderCrc = 0;
  bool brokenHeader = false;
  bool solid = false, multiVolume = false, hasComment = false, headersEncrypted = false;

 private:
  size_t readHeaderBytes(u8* buffer, size_t count) override;
  bool findSignature();
  void scanForComment();
  void logCorrupted(const char* name);

  ExtractOptions ownOptions_;
  bool pastEnd_ = false;  // positioned beyond what the system can seek to
  ExtractOptions* options_;
};

// The signature as stored, each byte XORed with kSignatureMask, so that the stub's own code
// never holds the plain byte sequence its scan looks for.
constexpr u8 kSignatureMask = 0x5A;
bool IsArchiveSignature(const u8* bytes);
