/*
 * Walks an archive block by block through the volume reader and returns one file entry per call of
 * next, folding service blocks into the summary and, when listing, following a split entry's parts
 * across volumes. open must succeed before next is called. When testing, file data goes through
 * channel_ and its decoder, and service data through serviceChannel_ and a second decoder; both
 * decoders are created on first use and kept. solidBroken_ carries across entries, so a solid
 * entry after one that was not decoded is skipped, while done_ and complete_ record that the walk
 * stopped and whether it stopped cleanly.
 */
#include "pack/archive_inspector.h"

#include <cstring>
#include <vector>

#include "pack/display_name.h"
#include "unpack/unpacker.h"

namespace {

using Verdict = ListedEntry::Verdict;

// Bytes asked of the channel per read in readStored and drainPacked; their buffers are allocated
// 16 bytes larger than this.
constexpr size_t kStoredChunk = 65536;

// Only methods '0' to '5' pass, and '0' (stored) passes with any version. For coded data a service
// block accepts any version up to 36, a file entry only 29 or 36: method '3' with version 20
// passes for a service block but not for a file.
bool KnownMethod(u8 method, u8 version, bool service) {
  if (method < '0' || method > '5') return false;
  if (method == '0') return true;
  return service ? version <= 36 : (version == 29 || version == 36);
}

// The window is attached before the first Decompress; callers keep the returned decoder for the
// whole walk, so its solid state survives from one entry to the next.
std::unique_ptr<Unpacker> MakeUnpacker(VerifyChannel& channel) {
  auto unpacker = std::make_unique<Unpacker>(channel);
  unpacker->AttachWindow();
  return unpacker;
}

}  // namespace

// Both channels are bound to reader_, which the class declares before them, so it is constructed
// first.
ArchiveInspector::ArchiveInspector(PackLog& log, bool test)
    : log_(log),
      test_(test),
      reader_(log),
      channel_(reader_, log),
      serviceChannel_(reader_, log) {}

ArchiveInspector::~ArchiveInspector() = default;

// On failure the summary is left as constructed; on success it holds the archive start and the
// main header's flags and encryption version.
bool ArchiveInspector::open(const std::string& path) {
  if (!reader_.open(path)) return false;
  summary_.archiveStart = reader_.archiveStart();
  summary_.mainFlags = reader_.mainHeader().flags;
  summary_.encryptVersion = reader_.mainHeader().encryptVersion;
  return true;
}

// Copies stored data: chunks are read until the channel returns zero or less, but at most `size`
// bytes in all are written. With size 100000 and reads of 65536 then 40000 bytes, 65536 and then
// 34464 are written and the last 5536 are dropped.
void ArchiveInspector::readStored(VerifyChannel& channel, u64 size) {
  std::vector<u8> buffer(kStoredChunk + 16);
  // Like the installer's copy: the packed data is read to its end, the excess dropped.
  for (;;) {
    int n = channel.readPacked(buffer.data(), int(kStoredChunk));
    if (n <= 0) break;
    u64 take = u64(n) < size ? u64(n) : size;
    if (take) channel.writeUnpacked(buffer.data(), size_t(take));
    size -= take;
  }
}

// Passes only when no read failed, exactly `size` bytes were written and the channel's running
// register equals the complement of the stored checksum; any other case is reported under kCrc
// with `name`.
bool ArchiveInspector::checkResult(const std::string& name, const VerifyChannel& channel, u64 size,
                                   u32 crc) {
  if (!channel.readFailed() && channel.written() == size && channel.dataRegister() == ~crc)
    return true;
  log_.report(exitcode::kCrc, "checksum failed in " + name);
  return false;
}

void ArchiveInspector::drainPacked(VerifyChannel& channel) {
  // The decoder may stop before the last part (padding, or a damaged stream); the rest is
  // read so that every part of a split entry is reached and its checksum checked.
  std::vector<u8> buffer(kStoredChunk + 16);
  // Each read's bytes are discarded; the loop ends at the first read that returns zero or less.
  while (channel.readPacked(buffer.data(), int(kStoredChunk)) > 0) {
  }
}

// Tests one service block; its verdict is kept only when the block is the comment. Unknown methods
// and encrypted blocks without a password are skipped, blocks with data are decoded or copied and
// checked, and blocks with no data pass only when both size and checksum are zero.
void ArchiveInspector::verifyService(const FileHeader& header) {
  const std::string name = header.name;
  const u64 size = header.fullUnpackedSize;
  const bool coded = header.method != '0';
  const bool comment = std::strcmp(header.name, "CMT") == 0;
  Verdict verdict = Verdict::kOk;
  if (!KnownMethod(header.method, header.unpackVersion, true)) {
    log_.warning("unknown method in the service block " + name);
    verdict = Verdict::kSkipped;
  } else if ((header.flags & fileflag::kEncrypted) && password_.empty()) {
    log_.warning("the service block " + name + " is encrypted: a password is needed to test it");
    verdict = Verdict::kSkipped;
  } else if (header.fullPackedSize > 0 || (header.flags & fileflag::kSplitAfter)) {
    if (!reader_.seekToData()) {
      log_.report(exitcode::kCrc, "the archive is truncated");
      verdict = Verdict::kFailed;
    } else {
      serviceChannel_.begin(header, password_);
      if (coded) {
        if (!serviceUnpacker_) serviceUnpacker_ = MakeUnpacker(serviceChannel_);
        // Output is capped at the declared full size, so the checksum test sees exactly that many
        // bytes only when the data is whole.
        serviceUnpacker_->OutputLimit = i64(size);
        // Service data is never decoded as part of a solid stream.
        serviceUnpacker_->Decompress(header.unpackVersion, false);
        drainPacked(serviceChannel_);
      } else {
        readStored(serviceChannel_, size);
      }
      // After the reads, serviceHeader holds the header of the last part reached; if that part is
      // still flagged split after, the rest was never found and the block fails.
      const FileHeader& last = reader_.records().serviceHeader;
      u32 crc = last.dataCrc;
      if ((last.flags & fileflag::kSplitAfter) ||
          !checkResult("the service block " + name, serviceChannel_, size, crc))
        verdict = Verdict::kFailed;
    }
  } else if (size != 0 || header.dataCrc != 0) {
    log_.report(exitcode::kCrc, "checksum failed in the service block " + name);
    verdict = Verdict::kFailed;
  }
  if (comment) summary_.commentVerdict = verdict;
}

// A service header that fails its own checksum is neither counted nor tested; if it names the
// comment, the comment is marked failed.
void ArchiveInspector::takeService() {
  const FileHeader& h = reader_.records().serviceHeader;
  if (!reader_.info().crcMatches()) {
    if (std::strcmp(h.name, "CMT") == 0) summary_.commentVerdict = Verdict::kFailed;
    return;
  }
  // Only the first comment block before any file entry becomes the archive comment; later ones are
  // still tested below.
  if (std::strcmp(h.name, "CMT") == 0 && !seenFile_ && !summary_.hasComment) {
    summary_.hasComment = true;
    summary_.commentUnicode = (h.attributes & kServiceUnicodeText) != 0;
    summary_.commentSize = h.fullUnpackedSize;
  }
  if (std::strcmp(h.name, "STM") == 0) summary_.streams++;
  if (std::strcmp(h.name, "ACL") == 0) summary_.securityDescriptors++;
  if (test_) verifyService(h);
}

// Directories pass without reading data. The verdict starts as skipped, and every early return
// except a truncated archive leaves it so. A coded entry that is not decoded sets solidBroken_, so
// later solid entries, which depend on its decoded window, are skipped too.
void ArchiveInspector::verifyEntry(ListedEntry& entry, const FileHeader& header) {
  if (entry.isDirectory()) {
    entry.verdict = Verdict::kOk;
    return;
  }
  const bool coded = entry.method != '0';
  const bool solid = (entry.flags & fileflag::kSolid) != 0;
  const bool encrypted = (entry.flags & fileflag::kEncrypted) != 0;
  entry.verdict = Verdict::kSkipped;
  if (!KnownMethod(entry.method, entry.unpackVersion, false)) {
    log_.warning("unknown method in " + entry.name);
    // Stored entries leave solidBroken_ alone because their data is copied, not decoded.
    if (coded) solidBroken_ = true;
    return;
  }
  // Only solid coded entries depend on what the decoder produced for earlier entries.
  if (coded && solid && solidBroken_) {
    log_.warning(entry.name + " not tested: an earlier file of its solid stream was not decoded");
    return;
  }
  if (encrypted && password_.empty()) {
    log_.warning(entry.name + " is encrypted: a password is needed to test it");
    if (coded) solidBroken_ = true;
    return;
  }
  if (!reader_.seekToData()) {
    log_.report(exitcode::kCrc, "the archive is truncated");
    entry.verdict = Verdict::kFailed;
    return;
  }
  channel_.begin(header, password_);
  if (coded) {
    if (!unpacker_) unpacker_ = MakeUnpacker(channel_);
    unpacker_->OutputLimit = i64(entry.unpackedSize);
    // With `solid` set the decoder continues from the window left by the previous entry instead of
    // starting fresh.
    unpacker_->Decompress(entry.unpackVersion, solid);
    drainPacked(channel_);
    // The chain is restored once the decoder has run, whether or not the checksum below matches.
    solidBroken_ = false;
  } else {
    readStored(channel_, entry.unpackedSize);
  }
  // A split entry's own checksum is in the header of its last part.
  const FileHeader& last = reader_.records().fileHeader;
  entry.dataCrc = last.dataCrc;
  // The same tests as checkResult, plus a last part that is not flagged split after, written out
  // here so encrypted entries get their own message.
  bool ok = !(last.flags & fileflag::kSplitAfter) && !channel_.readFailed() &&
            channel_.written() == entry.unpackedSize && channel_.dataRegister() == ~last.dataCrc;
  if (!ok) {
    log_.report(exitcode::kCrc, encrypted ? "checksum failed in the encrypted file " +
                                                entry.name + ": corrupt file or wrong password"
                                          : "checksum failed in " + entry.name);
  }
  entry.verdict = ok ? Verdict::kOk : Verdict::kFailed;
}

// Used only when listing. Skips the current block's data, then reads on: end blocks that announce
// a next volume move to it, and each following file block flagged split before adds its packed
// size and checksum to the entry. The walk ends after a part not flagged split after, returning
// whether its data could be skipped; any other block, a final end block or the end of the data is
// reported and returns false.
bool ArchiveInspector::followParts(ListedEntry& entry) {
  for (;;) {
    if (!reader_.skipBlock()) break;
    VolumeReader::Read r = reader_.readBlock();
    // A broken read returns false without a report of its own here.
    if (r == VolumeReader::Read::kBroken) return false;
    if (r == VolumeReader::Read::kEnd) break;
    const BlockInfo& info = reader_.info();
    if (info.header.blockType == block::kEnd) {
      if (!(reader_.records().endHeader.flags & endflag::kNextVolume)) break;
      if (!reader_.nextVolume()) return false;
      continue;
    }
    const FileHeader& f = reader_.records().fileHeader;
    if (info.header.blockType != block::kFile || !(f.flags & fileflag::kSplitBefore)) break;
    entry.packedSize += f.fullPackedSize;
    entry.parts++;
    entry.dataCrc = f.dataCrc;
    if (!(f.flags & fileflag::kSplitAfter)) return reader_.skipBlock();
  }
  log_.report(exitcode::kCrc, entry.name + " is split, and its next part is not where it belongs");
  return false;
}

// Reads blocks until one file block starts a new entry, then fills `entry` and returns true. A
// read status other than a block ends the walk, and complete_ is set only when that status is
// kEnd. Once done_ is set, every later call returns false at once.
bool ArchiveInspector::next(ListedEntry& entry) {
  while (!done_) {
    VolumeReader::Read r = reader_.readBlock();
    if (r != VolumeReader::Read::kBlock) {
      complete_ = r == VolumeReader::Read::kEnd;
      done_ = true;
      break;
    }
    const BlockInfo& info = reader_.info();
    switch (info.header.blockType) {
      case block::kEnd:
        if (reader_.records().endHeader.flags & endflag::kNextVolume) {
          if (!reader_.nextVolume()) done_ = true;
          // continue bypasses the skipBlock at the end of the loop.
          continue;
        }
        complete_ = true;
        done_ = true;
        continue;
      case block::kService:
        takeService();
        break;
      case block::kFile: {
        const FileHeader& h = reader_.records().fileHeader;
        // A continuation met on its own: its entry began in an earlier volume.
        if (h.flags & fileflag::kSplitBefore) break;
        // Resetting clears parts, verdict and sizes left from the previous call.
        entry = ListedEntry{};
        entry.name = DisplayName(h);
        entry.flags = h.flags;
        entry.method = h.method;
        entry.unpackVersion = h.unpackVersion;
        entry.hostSystem = h.hostSystem;
        entry.attributes = h.attributes;
        entry.unpackedSize = h.fullUnpackedSize;
        entry.packedSize = h.fullPackedSize;
        entry.dataCrc = h.dataCrc;
        entry.dosTime = h.dosTime;
        entry.modified = h.times[kModifiedTime];
        // From now on a comment block no longer counts as the archive comment.
        seenFile_ = true;
        if (test_) {
          // Sizes from a header that failed its checksum are not trusted with a decoder.
          if (reader_.info().crcMatches()) {
            verifyEntry(entry, h);
          } else {
            entry.verdict = Verdict::kFailed;
            // A coded entry with a bad header breaks the solid chain just as an undecoded one
            // does.
            if (entry.method != '0') solidBroken_ = true;
          }
        } else if (h.flags & fileflag::kSplitAfter) {
          if (!followParts(entry)) done_ = true;
          // The entry is returned even when following its parts failed; done_ makes the next call
          // return false.
          return true;
        }
        if (!reader_.skipBlock()) done_ = true;
        return true;
      }
      default:
        break;
    }
    if (!reader_.skipBlock()) done_ = true;
  }
  return false;
}
