/*
 * Extracts every archive named in the options. runExtraction totals archive sizes for progress and
 * calls extractArchive for each one. extractArchive opens the archive, adds the sizes of further
 * volumes and passes each block read to extractEntry until it returns false. extractEntry handles
 * service, signature and end blocks and selects file entries by mask. For a selected entry it
 * builds the destination name, creates the target through createTarget and pushes the packed data
 * through channel_ into a stored copy or decoder_. It then checks the data CRC and restores times
 * and attributes. In a solid archive, entries that are not written are still decoded, with no
 * output and the checksum off, so later entries decode correctly.
 */
#include "extract/extractor.h"

#include <cstring>

#include "base/error_state.h"
#include "base/message_ids.h"
#include "base/ui_port.h"
#include "archive/volume_name.h"
#include "crypt/entry_password.h"
#include "extract/create_target.h"
#include "extract/service_apply.h"
#include "fs/file_system.h"
#include "fs/find_file.h"
#include "fs/path_name.h"
#include "fs/safe_name.h"
#include "fs/text.h"
#include "fs/text_case.h"
#include "fs/wildcard.h"

namespace {
// Method byte of an entry stored without compression; every other method goes through the decoder.
constexpr u8 kMethodStored = '0';

// Together with FromOemCallback, passed to EntryPassword as the conversion pair; the text goes by
// way of ANSI, and the intermediate buffer allows four bytes per password unit.
bool ToOemCallback(const char16_t* text, char* out, size_t size) {
  char ansi[kPasswordUnits * 4];
  if (!ToAnsi(text, ansi, sizeof ansi)) return false;
  return AnsiToOem(ansi, out, size);
}
bool FromOemCallback(const char* text, char16_t* out, size_t size) {
  char ansi[kPasswordUnits * 4];
  if (!OemToAnsi(text, ansi, sizeof ansi)) return false;
  return FromAnsi(ansi, out, size);
}

// Writing through a volatile pointer keeps the zeroing of password copies from being dropped as a
// dead store.
void Wipe(char16_t* p, size_t n) {
  volatile char16_t* v = p;
  for (size_t i = 0; i < n; i++) v[i] = 0;
}

size_t Length16(const char16_t* s) {
  size_t n = 0;
  while (s[n]) n++;
  return n;
}

// prefix + name into dest (1024 units), cut to fit.
template <class C>
void Join(C* dest, const C* prefix, const C* name) {
  // Stops at kNameSize - 1 units; e.g. a 1000-unit prefix and a 100-unit name give 1023 units,
  // with the name cut after 23.
  size_t n = 0;
  for (size_t i = 0; prefix[i] && n + 1 < kNameSize; i++) dest[n++] = prefix[i];
  for (size_t i = 0; name[i] && n + 1 < kNameSize; i++) dest[n++] = name[i];
  dest[n] = 0;
}

// An archive that cannot be found adds nothing, so progress totals count only files that exist.
void AddSizeIfFound(const char* name, const char16_t* nameW, u64& sum) {
  FindData fd;
  if (FindSingle(name, nameW, fd)) sum += fd.size;
}
}  // namespace

Extractor::Extractor() {
  // channel_ is initialised before the decoder is built on it and attached to its window.
  channel_.initialise();
  decoder_ = std::make_unique<Unpacker>(channel_);
  decoder_->AttachWindow();
}

Extractor::~Extractor() { Wipe(password_, kPasswordUnits); }

void Extractor::runExtraction(ExtractOptions& options) {
  channel_.command = options.command;
  const char* name;
  const char16_t* nameW;
  // Two passes: the first totals every archive's size so progress spans the whole set, and the
  // second extracts.
  options.archiveNames.rewind();
  while (options.archiveNames.next(name, nameW)) AddSizeIfFound(name, nameW, channel_.totalSize);
  options.archiveNames.rewind();
  while (options.archiveNames.next(name, nameW)) {
    // Whatever extraction does to the options password is undone before the next archive, and the
    // saved copy is wiped.
    char16_t saved[kPasswordUnits];
    std::memcpy(saved, options.password, sizeof saved);
    extractArchive(options, name, nameW);
    std::memcpy(options.password, saved, sizeof saved);
    Wipe(saved, kPasswordUnits);
    // processedSize grows by each finished archive's size; reportProgress adds it to the position
    // within the current archive.
    AddSizeIfFound(name, nameW, channel_.processedSize);
  }
  // If no entry was processed across all archives, the no-files exit code is recorded.
  if (totalProcessed == 0) Errors().recordCode(exitcode::kNoFiles);
}

void Extractor::extractArchive(ExtractOptions& options, const char* name,
                               const char16_t* nameW) {
  Archive archive(&options);
  if (!archive.openCarrier(name, nameW)) {
    Errors().recordCode(exitcode::kOpen);
    return;
  }
  // A carrier with no archive in it records a warning only when its extension is vyk; otherwise it
  // ends quietly.
  if (!archive.locateArchive(true)) {
    if (archive.nameW[0] ? ExtensionEquals(archive.nameW, u"vyk")
                         : ExtensionEquals(archive.name, "vyk"))
      Errors().recordCode(exitcode::kWarning);
    return;
  }
  if (!archive.isOpen()) return;
  if (archive.multiVolume) {
    // Volume names follow the old scheme unless the main header sets the new-numbering flag.
    bool oldNumbering = (archive.mainHeader().flags & mainflag::kNewNumbering) == 0;
    char volume[kNameSize];
    char16_t volumeW[kNameSize];
    CopyBounded(volume, archive.name, kNameSize);
    CopyBounded(volumeW, archive.nameW, kNameSize);
    u64 sum = 0;
    // Bounded: a set cannot have more volumes than names the numbering yields.
    for (int i = 0; i < 100000; i++) {
      // Each name is derived from the previous one; the first volume that cannot be found ends the
      // count.
      nextVolumeName(volume, volumeW, kNameSize, oldNumbering);
      FindData fd;
      if (!FindSingle(volume, volumeW, fd)) break;
      sum += fd.size;
    }
    channel_.totalSize += sum;
  }
  channel_.archiveSize = u64(archive.FileLength());
  // An empty options password leaves password_ unchanged, so a password typed during an earlier
  // archive stays in use.
  if (options.password[0] != 0) std::memcpy(password_, options.password, sizeof password_);
  channel_.continueInNextVolume = false;
  // Per-archive state is reset: no split entry is continuing, and no entry has been written or
  // signature seen.
  lastEntryWritten = signatureSeen = false;
  startTime_ = TimeNow();
  // The loop body is empty because extractEntry does the work and returns false at the end of the
  // archive or on a condition that stops it.
  while (extractEntry(options, archive, archive.readBlock())) {
  }
}

bool Extractor::selected(ExtractOptions& options, const FileHeader& h, const char* entryName) {
  // Names too long for the kNameSize buffers are never selected.
  if (std::strlen(entryName) >= kNameSize || Length16(h.wideName) >= kNameSize) return false;
  // With no masks, every entry is matched against "*".
  if (options.masks.count() == 0) return MatchName("*", entryName, kMatchSubfoldersWild);
  const char* mask;
  const char16_t* maskW;
  options.masks.rewind();
  while (options.masks.next(mask, maskW))
    if (MatchName(mask, entryName, kMatchSubfoldersWild)) return true;
  return false;
}

bool Extractor::extractEntry(ExtractOptions& options, Archive& archive, size_t headerSize) {
  // A zero header size means no further blocks here; extraction goes on only if the last entry
  // continues into the next volume.
  if (headerSize == 0) {
    if (!channel_.continueInNextVolume) return false;
    if (!changeVolume(archive, &channel_, options.command)) {
      Errors().recordCode(exitcode::kWarning);
      return false;
    }
    signatureSeen = false;
  }
  u32 type = archive.currentBlockType;
  if (type != block::kFile) {
    // Once a signature is seen, here or as a service block named AV, the next file entry ends the
    // archive; a volume change clears the flag.
    if (type == block::kOldSignature || type == block::kOldSignature79) {
      signatureSeen = true;
    } else if (type == block::kService) {
      if (std::strcmp(archive.serviceHeader().name, "AV") == 0) signatureSeen = true;
      // A service block applies only when the file entry just before it was written, and it uses
      // that entry's destination names.
      if (lastEntryWritten)
        applyServiceBlock(archive, options, destName_, destNameW_[0] ? destNameW_ : nullptr);
    } else if (type == block::kEnd) {
      // An end block without the next-volume flag ends the archive; with it, the volume is changed
      // and reading resumes at archive.blockStart.
      if ((archive.endHeader().flags & endflag::kNextVolume) == 0) return false;
      if (!changeVolume(archive, &channel_, options.command)) {
        Errors().recordCode(exitcode::kWarning);
        return false;
      }
      signatureSeen = false;
      archive.Seek(i64(archive.blockStart), 0);
      return true;
    }
    archive.skipToNextBlock();
    return true;
  }

  FileHeader& h = archive.fileHeader();
  // Cleared first, so a service block that follows a skipped or failed entry is not applied to the
  // previous entry's output.
  lastEntryWritten = false;
  if (signatureSeen) return false;

  char ansi[kNameSize];
  // The narrow header name is replaced by its ANSI form whenever the OEM conversion succeeds.
  if (OemToAnsi(h.name, ansi, sizeof ansi)) CopyBounded(h.name, ansi, kNameSize);
  char entryName[kNameSize];
  char16_t entryNameW[kNameSize] = {};
  CopyBounded(entryName, h.name, kNameSize);

  // Selection uses the narrow header name, before the Unicode name is taken and before unsafe
  // prefixes are stripped.
  bool matched = selected(options, h, entryName);
  bool unicode = (h.flags & fileflag::kUnicodeName) != 0;
  if (unicode) {
    // The wide name loses its unsafe prefix; its narrow form replaces entryName only when
    // conversion succeeds and the name is valid.
    StripUnsafePrefix(h.wideName, entryNameW, kNameSize);
    char narrow[kNameSize];
    if (NarrowNameOf(entryNameW, narrow, sizeof narrow) && IsNameValid(narrow))
      CopyBounded(entryName, narrow, kNameSize);
  }
  {
    // The narrow name is stripped as well, since the Unicode branch may have left the header's own
    // name in it.
    char stripped[kNameSize];
    StripUnsafePrefix(entryName, stripped, kNameSize);
    CopyBounded(entryName, stripped, kNameSize);
  }
  std::u16string_view shownName = DisplayName(entryName, entryNameW);
  std::u16string shown(shownName);

  if (archive.isVolumeLabel()) {
    // A label's data area, if a hostile archive gives it one, must not be read as a header.
    archive.skipToNextBlock();
    return true;
  }
  // Entries flagged as old versions are never selected.
  if (h.flags & fileflag::kOldVersion) matched = false;
  archive.normaliseAttributes();
  channel_.continueInNextVolume = (h.flags & fileflag::kSplitAfter) != 0;
  channel_.nextVolumeMissing = false;
  // Positions the archive at the start of the entry's packed data, counting back from the next
  // block.
  archive.Seek(i64(archive.nextBlockStart - h.fullPackedSize), 0);

  bool testMode = false, extractFile = false, skipSolid = false;
  if (!matched) {
    // Unselected entries of a non-solid archive are skipped; in a solid archive they go on with
    // skipSolid set, because the decoder needs their data for later entries.
    if (!archive.solid) goto finish;
    skipSolid = true;
  }
  if (!Ui().showEntryStatus(shown, skipSolid)) return false;
  // The password is asked for once; the typed text is kept in password_ for later entries, cut to
  // kMaxPasswordLength units, and the string is wiped.
  if ((h.flags & fileflag::kEncrypted) && password_[0] == 0) {
    std::u16string typed;
    if (!Ui().askPassword(PasswordKind::kFile, shown, typed)) {
      Ui().countError();
      Ui().countError(msg::kWrongPassword, shown);
      return false;
    }
    size_t n = typed.size() < kMaxPasswordLength ? typed.size() : kMaxPasswordLength;
    for (size_t i = 0; i < n; i++) password_[i] = typed[i];
    password_[n] = 0;
    Wipe(typed.data(), typed.size());
  }

  Join(destName_, options.destinationPrefix, entryName);
  destNameW_[0] = 0;
  if (unicode) {
    char16_t prefixW[kNameSize];
    WideNameOf(options.destinationPrefix, options.destinationPrefixW, prefixW, kNameSize);
    Join(destNameW_, prefixW, entryNameW);
  }
  // A piece continued from the previous volume is not extracted on its own; a split entry's data
  // crosses volumes inside readPacked.
  extractFile = !skipSolid && (h.flags & fileflag::kSplitBefore) == 0;

  if (options.updateMode != UpdateMode::kNone) {
    FindData fd;
    if (FindSingle(destName_, destNameW_, fd)) {
      // In update mode an existing target is kept unless it is older than the entry, or is a
      // folder modified since this archive started; kFresh also skips entries that have no
      // existing target.
      if (!(fd.modified < h.modifiedTime) &&
          !(fd.isFolder && !(fd.modified < startTime_)))
        extractFile = false;
    } else if (options.updateMode == UpdateMode::kFresh) {
      extractFile = false;
    }
  }
  // An encrypted entry still without a password, such as after an empty typed one, is not
  // extracted and records a warning.
  if ((h.flags & fileflag::kEncrypted) && password_[0] == 0) {
    Errors().recordCode(exitcode::kWarning);
    extractFile = false;
  }
  // Only unpack versions 29 and 36, or stored data, can be handled.
  if (h.unpackVersion != 29 && h.unpackVersion != 36 && h.method != kMethodStored) {
    Ui().logMessage(msg::kUnknownMethod, shown);
    extractFile = false;
    Errors().recordCode(exitcode::kWarning);
  }

  // Folder entries go to extractDirectory, which always returns true.
  if (archive.isDirectoryEntry()) return extractDirectory(archive, extractFile);

  {
    DiskFile output;
    if (extractFile) {
      // On failure, an invalid name is sanitized and tried once more with the narrow name only,
      // after its folders are made.
      if (!createTarget(options, &output, destName_, destNameW_, h.fullUnpackedSize, h.dosTime)) {
        extractFile = false;
        reportCreateError(DisplayName(destName_, destNameW_));
        Errors().recordCode(exitcode::kCreate);
        if (!IsNameValid(destName_)) {
          SanitizeName(destName_, true);
          (void)CreateAllFolders(destName_, nullptr, true);
          destNameW_[0] = 0;
          if (createTarget(options, &output, destName_, destNameW_, h.fullUnpackedSize, h.dosTime))
            extractFile = true;
          else
            reportCreateError(DisplayName(destName_, destNameW_));
        }
      }
    }
    // In a solid archive an entry that is not written is still decoded, in test mode, to keep the
    // stream in step; in a non-solid archive it is skipped.
    if (!extractFile) {
      if (!archive.solid) goto finish;
      skipSolid = testMode = extractFile = true;
      if (!Ui().showEntryStatus(shown, true)) return false;
    }
    if (!skipSolid) {
      if (!testMode && output.IsDevice()) reportWriteError(DisplayName(destName_, destNameW_), true);
      // Only entries actually extracted count toward totalProcessed, which decides the no-files
      // exit code.
      totalProcessed++;
    }

    channel_.bytesReadForEntry = 0;
    // The CRC accumulators start at all ones, the usual CRC-32 starting value.
    channel_.packedCrc = channel_.dataChecksum = 0xFFFFFFFFu;
    {
      char16_t entryPassword[kPasswordUnits];
      OemConversion convert{ToOemCallback, FromOemCallback};
      (void)EntryPassword(password_, h.hostSystem, convert, entryPassword);
      channel_.setDecryption((h.flags & fileflag::kEncrypted) ? h.unpackVersion : 0,
                             entryPassword, (h.flags & fileflag::kSalt) ? h.salt : nullptr,
                             h.unpackVersion >= kMaxEncryptVersion);
      Wipe(entryPassword, kPasswordUnits);
    }
    channel_.packedBytesLeft = i64(h.fullPackedSize);
    channel_.setFiles(&archive, &output);
    channel_.testMode = testMode;
    channel_.checksumOff = skipSolid;

    // Preallocates only when the packed size times 2048 exceeds the unpacked size, and above
    // 100000000 bytes only when the archive is larger than the packed data; e.g. 1 KB packed
    // claiming 4 GB is not preallocated.
    if (!testMode && !archive.brokenHeader && h.fullPackedSize * 2048 > h.fullUnpackedSize &&
        (h.fullUnpackedSize < 100000000 || u64(archive.FileLength()) > h.fullPackedSize))
      output.Prealloc(i64(h.fullUnpackedSize));
    // Marks the output for deletion if it is never closed, so a failed entry leaves no partial
    // file.
    output.mayDelete = true;

    // A piece flagged as split before has no data of its own to decode here.
    if ((h.flags & fileflag::kSplitBefore) == 0) {
      if (h.method == kMethodStored) {
        channel_.copyStored(i64(h.fullUnpackedSize));
      } else {
        decoder_->OutputLimit = i64(h.fullUnpackedSize);
        decoder_->Decompress(h.unpackVersion, (h.flags & fileflag::kSolid) != 0);
      }
    }
    if (archive.isOpen()) archive.skipToNextBlock();

    FileHeader& now = archive.fileHeader();  // a volume change may have replaced it
    bool valid = channel_.dataChecksumMatches(now.dataCrc);
    // A compressed, nonempty solid entry that verified sets solidDataVerified; after that, a CRC
    // failure on encrypted data is reported as a plain CRC failure rather than as an
    // encrypted-data failure.
    if ((now.flags & fileflag::kSolid) == 0)
      solidDataVerified = false;
    else if (now.method != kMethodStored && now.fullUnpackedSize > 0 && valid)
      solidDataVerified = true;
    bool broken = false;
    if (!skipSolid && !valid) {
      bool encryptedMessage = (now.flags & fileflag::kEncrypted) && !solidDataVerified;
      Ui().logMessage(encryptedMessage ? msg::kEncryptedCrcFailed : msg::kCrcFailed, shown);
      broken = true;
      Errors().recordCode(exitcode::kCrc);
    }
    // Times are set before Close and attributes after it, so a read-only attribute cannot block
    // the final write.
    if (!testMode && !broken) {
      output.SetTimes(options.restoreModified ? &now.modifiedTime : nullptr,
                      options.restoreCreated ? &now.createdTime : nullptr,
                      options.restoreAccessed ? &now.accessedTime : nullptr);
      output.Close();
      (void)SetAttributes(destName_, destNameW_, now.attributes);
      lastEntryWritten = true;
    }
    // An unclosed output (checksum failure) is deleted as the object goes.
  }

finish:
  // A missing next volume or a closed archive ends extraction.
  if (channel_.nextVolumeMissing || !archive.isOpen()) return false;
  if (!extractFile) {
    if (!archive.solid) {
      archive.skipToNextBlock();
      return true;
    }
    return skipSolid;
  }
  return true;
}

bool Extractor::extractDirectory(Archive& archive, bool extractFile) {
  if (!extractFile) return true;
  FileHeader& h = archive.fileHeader();
  totalProcessed++;
  // If the folder cannot be made, anything that is not a folder at the path is deleted through
  // createTarget with no file object, parent folders are made and the folder is tried again.
  if (MakeFolder(destName_, destNameW_, true, h.attributes) == kFolderMade) {
    lastEntryWritten = true;
  } else {
    bool existed = FileExists(destName_, destNameW_);
    if (existed && !IsFolderAttr(GetAttributes(destName_, destNameW_))) {
      ExtractOptions unused;
      (void)createTarget(unused, nullptr, destName_, destNameW_, 0, 0);
      existed = false;
    }
    (void)CreateAllFolders(destName_, destNameW_, true);
    if (MakeFolder(destName_, destNameW_, true, h.attributes) == kFolderMade) {
      lastEntryWritten = true;
    } else if (existed) {
      (void)SetAttributes(destName_, destNameW_, h.attributes);
      lastEntryWritten = true;
    } else {
      Ui().logMessage(msg::kCannotCreateFolder, DisplayName(destName_, destNameW_));
      checkLongPath(DisplayName(destName_, destNameW_));
      Errors().recordCode(exitcode::kCreate);
    }
  }
  // Times are set only when the folder was made or already existed.
  if (lastEntryWritten) SetFolderTimes(destName_, destNameW_, &h.modifiedTime, &h.createdTime, &h.accessedTime);
  return true;
}
