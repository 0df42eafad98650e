// ArchiveBuilder: turns files and folders into an archive, an installer (with a stub in
// front) or a set of volumes. Entries are sorted by name, so the same inputs give the same
// bytes; times can be capped (SOURCE_DATE_EPOCH) for reproducible builds. File data streams
// from disk through the coder, the optional encryption and the output, one piece at a time.
//
//   PackLog log;
//   BuildOptions options;            // level, solid, script, password, volumes, carrier ...
//   ArchiveBuilder builder(options, log);
//   if (!builder.addPath("payload/.") || !builder.write("setup")) return log.exitCode();
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pack/block_writer.h"
#include "pack/filter_encoder.h"
#include "pack/input_tree.h"
#include "pack/pack_log.h"
#include "pack/ppm_block_encoder.h"
#include "pack/salt_source.h"

// An alternate data stream or a security descriptor for one entry, written as a service
// block right after it. `entry` is the entry's stored name ('/' or '\\' between folders).
struct EntryExtra {
  enum class Kind { kStream, kSecurity } kind = Kind::kStream;
  std::string entry;
  std::u16string streamName;  // kStream: without the ':'
  std::vector<u8> data;       // the stream's content, or a self-relative descriptor
};

struct BuildOptions {
  int level = 3;  // 0 stores, 1 (fast) to 5 (best) compress
  FilterOptions filters{false, 0};  // none unless asked for
  bool usePpm = false;              // PPM blocks where they pay (filters are then not used)
  PpmOptions ppm;
  bool solid = false;
  // The installer script, UTF-8; stored as the archive comment.
  std::optional<std::string> script;
  // Empty: nothing is encrypted. Otherwise file data is; the view must outlive the build.
  std::u16string_view password;
  bool encryptHeaders = false;
  u64 volumeSize = 0;  // 0: one file
  bool newVolumeNames = false;
  // Written after their entries, in the order given; with a password their data is encrypted.
  std::vector<EntryExtra> extras;
  // Stub bytes put before the archive.
  std::vector<u8> carrier;
  // Later modification times are replaced by this one (UTC file time).
  std::optional<u64> timeLimit;
  // Where salts come from; random when not given.
  SaltSource* salts = nullptr;
  // Called as input bytes are packed.
  std::function<void(u64 done, u64 total)> progress;
};

struct BuildTotals {
  u64 files = 0, folders = 0;
  u64 inputBytes = 0, packedBytes = 0;
};

class ArchiveBuilder {
 public:
  ArchiveBuilder(const BuildOptions& options, PackLog& log);
  ~ArchiveBuilder();

  // A file, or a folder with everything below it (see input_tree.h for the names).
  [[nodiscard]] bool addPath(const std::string& path);
  // Writes the archive (and its further volumes beside it). On failure nothing is left.
  [[nodiscard]] bool write(const std::string& output);

  const std::vector<InputEntry>& entries() const { return entries_; }
  const std::vector<std::string>& volumes() const { return volumes_; }
  const BuildTotals& totals() const { return totals_; }

 private:
  struct Run;
  [[nodiscard]] bool checkOptions(const std::string& output);
  void excludeOutput(const std::string& output);
  [[nodiscard]] bool writeComment(Run& run);
  // Service data with the data salt when `encrypt`; the bytes are encrypted in place.
  [[nodiscard]] bool writeServiceBlock(Run& run, FileBlock& block, std::vector<u8>& bytes,
                                       bool encrypt, bool mayStartVolume);
  [[nodiscard]] bool placeExtras(Run& run);
  [[nodiscard]] bool writeExtras(Run& run, size_t index);
  [[nodiscard]] bool writeFolder(Run& run, const InputEntry& entry);
  [[nodiscard]] bool writeFile(Run& run, size_t index);
  void hintNextFile(Run& run, size_t index);

  BuildOptions options_;
  PackLog& log_;
  std::vector<InputEntry> entries_;
  std::vector<std::string> volumes_;
  BuildTotals totals_;
};
