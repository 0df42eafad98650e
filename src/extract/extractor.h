// Extractor: turns the archives named in the options into files and folders under the
// current directory. Selects entries, creates output, drives the data through the channel
// into the stored copy or the decoder, verifies checksums and restores times and attributes.
#pragma once
#include <memory>

#include "archive/archive.h"
#include "extract/unpack_io.h"
#include "fs/archive_time.h"
#include "unpack/unpacker.h"

class Extractor {
 public:
  Extractor();
  ~Extractor();
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;

  void runExtraction(ExtractOptions& options);
  void extractArchive(ExtractOptions& options, const char* name, const char16_t* nameW);
  // Acts on the block just read (`headerSize` from readBlock); false ends the archive.
  bool extractEntry(ExtractOptions& options, Archive& archive, size_t headerSize);

  u32 totalProcessed = 0;
  bool lastEntryWritten = false;
  bool signatureSeen = false;
  bool solidDataVerified = false;

 private:
  bool extractDirectory(Archive& archive, bool extractFile);
  bool selected(ExtractOptions& options, const FileHeader& h, const char* entryName);

  ArchiveTime startTime_;
  UnpackIO channel_;
  std::unique_ptr<Unpacker> decoder_;
  char16_t password_[kPasswordUnits] = {};
  char destName_[kNameSize] = {};
  char16_t destNameW_[kNameSize] = {};
};
