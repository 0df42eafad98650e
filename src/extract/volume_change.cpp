// Moving an archive to the next volume of its set, in the middle of an entry or at an end
// block, asking the user when the volume is not where its name says.
#include <cstring>

#include "archive/volume_name.h"
#include "base/message_ids.h"
#include "base/ui_port.h"
#include "extract/unpack_io.h"
#include "fs/path_name.h"
#include "fs/text.h"

namespace {
// A name that could not count on (no room left in the buffer) names the volume just read.
bool SameName(const char* a, const char16_t* aW, const char* b, const char16_t* bW) {
  // Both the narrow and the UTF-16 forms must match, so a change in either one counts as a
  // different volume name.
  if (std::strcmp(a, b) != 0) return false;
  size_t i = 0;
  while (aW[i] != 0 && aW[i] == bW[i]) i++;
  // Equal only when both strings end at the same index, so a name that is a prefix of the other
  // does not match.
  return aW[i] == bW[i];
}

// Entry names are kept in the OEM code page and the log takes ANSI; when conversion fails, the raw
// bytes are copied within bounds instead.
void LogWithEntryName(int message, const char* oemName) {
  char ansi[kNameSize];
  if (!OemToAnsi(oemName, ansi, sizeof ansi)) CopyBounded(ansi, oemName, sizeof ansi);
  Ui().logMessage(message, AnsiScratch(ansi));
}
}  // namespace

bool changeVolume(Archive& archive, UnpackIO* channel, char command) {
  bool service = archive.currentBlockType == block::kService;
  bool fileOrService = service || archive.currentBlockType == block::kFile;
  // The block type is saved now because Close and Open replace the archive's current block, and
  // the type is needed afterwards to find the continuation.
  u32 interruptedType = archive.currentBlockType;
  const FileHeader& hd = service ? archive.serviceHeader() : archive.fileHeader();
  // A split entry continues in the next volume, so the new volume must be searched for a block of
  // the same type.
  bool split = fileOrService && (hd.flags & fileflag::kSplitAfter) != 0;

  // Only entries of unpackVersion 20 or later, with a stored CRC other than all ones, are checked;
  // the running packedCrc is compared with the complement of the stored value.
  if (channel && split && hd.unpackVersion >= 20 && hd.dataCrc != 0xFFFFFFFFu &&
      channel->packedCrc != ~hd.dataCrc)
    LogWithEntryName(msg::kPackedCrcFailed, hd.name);

  // Saved so that, if the user gives up, the previous volume can be reopened at the same place.
  i64 position = archive.Tell();
  // The whole length of the finished volume is added before closing, because FileLength needs an
  // open file.
  if (channel) channel->processedSize += u64(archive.FileLength());

  // Copies are taken before Close so they can be used to build the next name and to reopen the old
  // volume if the user cancels.
  char previous[kNameSize];
  char16_t previousW[kNameSize];
  CopyBounded(previous, archive.name, kNameSize);
  CopyBounded(previousW, archive.nameW, kNameSize);
  archive.Close();

  // The numbering scheme comes from the main header that was read from the volume just closed.
  bool oldNumbering = (archive.mainHeader().flags & mainflag::kNewNumbering) == 0;
  char next[kNameSize];
  char16_t nextW[kNameSize];
  CopyBounded(next, previous, kNameSize);
  CopyBounded(nextW, previousW, kNameSize);
  nextVolumeName(next, nextW, kNameSize, oldNumbering);

  bool triedOldStyle = false;
  // When nextVolumeName leaves the name unchanged, the first Open is skipped and the loop goes
  // straight to the old-style attempt or the prompt.
  bool tryNext = !SameName(next, nextW, previous, previousW);
  while (!tryNext || !archive.Open(next, nextW)) {
    tryNext = true;
    if (channel) channel->totalSize = 0;
    // The old numbering style is tried once, before the first prompt; a successful Open breaks out
    // with the archive open.
    if (!triedOldStyle) {
      triedOldStyle = true;
      char old[kNameSize];
      char16_t oldW[kNameSize];
      CopyBounded(old, previous, kNameSize);
      CopyBounded(oldW, previousW, kNameSize);
      nextVolumeName(old, oldW, kNameSize, true);
      if (!SameName(old, oldW, previous, previousW) && archive.Open(old, oldW)) break;
    }
    std::u16string asked(DisplayName(next, nextW));
    // On refusal the previous volume is reopened and its position restored, so the caller sees the
    // archive as it was.
    if (!Ui().askNextVolume(asked)) {
      Ui().logMessage(msg::kVolumeAbsent);
      if (archive.Open(previous, previousW)) archive.Seek(position, 0);
      return false;
    }
    // The user's text is the name from now on; the narrow form follows it.
    size_t n = asked.size() < kNameSize - 1 ? asked.size() : kNameSize - 1;
    std::memcpy(nextW, asked.data(), n * sizeof(char16_t));
    nextW[n] = 0;
    if (!NarrowNameOf(nextW, next, kNameSize)) next[0] = 0;
  }

  archive.requireArchive(true);
  Ui().announceVolume(command, NamePart(archive.nameW[0] ? archive.nameW : AnsiScratch(archive.name)));

  // A split entry looks for its continuation block; after an end block the next block is simply
  // read.
  if (split)
    archive.findBlockOfType(u8(interruptedType));
  else
    archive.readBlock();

  if (archive.currentBlockType == block::kFile) {
    archive.normaliseAttributes();
    // This moves to the start of the packed data. For example, with nextBlockStart 5000 and
    // fullPackedSize 1200, the seek goes to 3800.
    archive.Seek(i64(archive.nextBlockStart - archive.fileHeader().fullPackedSize), 0);
  }
  if (channel) {
    if (interruptedType == block::kEnd) {
      channel->continueInNextVolume = false;
    } else {
      const FileHeader& now = service ? archive.serviceHeader() : archive.fileHeader();
      channel->continueInNextVolume = (now.flags & fileflag::kSplitAfter) != 0;
      // The bytes still to read are set to this volume's part of the entry.
      channel->packedBytesLeft = i64(now.fullPackedSize);
    }
    channel->archiveSize = u64(archive.FileLength());
    channel->bytesReadForEntry = 0;
    // The per-volume counters start again, and packedCrc restarts at all ones for the next part's
    // check.
    channel->packedCrc = 0xFFFFFFFFu;
  }
  return true;
}
