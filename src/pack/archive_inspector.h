// ArchiveInspector: what `tovu-pack list` and `tovu-pack test` see of an archive or an
// installer. Entries come one at a time over all volumes; a split entry is one entry with
// the packed sizes of its parts added up. Testing decodes every file (one decoder for the
// whole archive, so solid streams continue) and the comment, and checks every checksum.
#pragma once
#include <memory>
#include <string>

#include "archive/block_format.h"
#include "pack/pack_log.h"
#include "pack/verify_channel.h"
#include "pack/volume_reader.h"

class Unpacker;

struct ListedEntry {
  std::string name;  // for display
  u16 flags = 0;
  u8 method = 0;
  u8 unpackVersion = 0;
  u8 hostSystem = 0;
  u32 attributes = 0;
  u64 unpackedSize = 0;
  u64 packedSize = 0;  // all parts
  u32 dataCrc = 0;
  u32 dosTime = 0;
  ExtendedTime modified;
  int parts = 1;

  enum class Verdict { kNotTested, kOk, kFailed, kSkipped };
  Verdict verdict = Verdict::kNotTested;

  bool isDirectory() const { return (flags & fileflag::kDirectoryMask) == fileflag::kDirectoryMask; }
};

struct ArchiveSummary {
  u64 archiveStart = 0;
  u16 mainFlags = 0;
  u8 encryptVersion = 0;
  bool hasComment = false;
  bool commentUnicode = false;
  u64 commentSize = 0;
  ListedEntry::Verdict commentVerdict = ListedEntry::Verdict::kNotTested;
  u64 streams = 0, securityDescriptors = 0;  // service blocks after entries
};

class ArchiveInspector {
 public:
  ArchiveInspector(PackLog& log, bool test);
  ~ArchiveInspector();

  // The view must outlive the inspector.
  void setPassword(std::u16string_view password) { password_ = password; reader_.setPassword(password); }
  [[nodiscard]] bool open(const std::string& path);

  // The next file entry; false at the end of the archive or when no more can be read (the
  // reason is in the log). Testing decodes the entry before returning it.
  [[nodiscard]] bool next(ListedEntry& entry);

  const ArchiveSummary& summary() const { return summary_; }
  int volumeCount() const { return reader_.volumeCount(); }
  // Whether the walk ended at an end block (or cleanly at the end of the file).
  bool complete() const { return complete_; }

 private:
  void takeService();
  void verifyService(const FileHeader& header);
  void verifyEntry(ListedEntry& entry, const FileHeader& header);
  [[nodiscard]] bool followParts(ListedEntry& entry);
  void readStored(VerifyChannel& channel, u64 size);
  void drainPacked(VerifyChannel& channel);
  bool checkResult(const std::string& name, const VerifyChannel& channel, u64 size, u32 crc);

  PackLog& log_;
  const bool test_;
  std::u16string_view password_;
  VolumeReader reader_;
  ArchiveSummary summary_;
  VerifyChannel channel_;
  VerifyChannel serviceChannel_;
  std::unique_ptr<Unpacker> unpacker_;
  std::unique_ptr<Unpacker> serviceUnpacker_;
  bool solidBroken_ = false;
  bool seenFile_ = false;
  bool complete_ = false;
  bool done_ = false;
};
