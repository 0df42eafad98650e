/*
 * Reads service block data and the archive comment. loadServiceData checks the block's header CRC,
 * then runs its own UnpackIO channel, with its own Unpacker for compressed methods, into memory or
 * a file. It decrypts with the options password and checks the data CRC. decodeCommentData uses it
 * to turn a CMT block into narrow and optional wide text. loadComment finds that block, or handles
 * the old comment form, and SavedPosition restores the archive position afterward.
 */
#include "extract/service_data.h"

#include <cstring>
#include <memory>

#include "base/error_state.h"
#include "extract/unpack_io.h"
#include "fs/text.h"
#include "unpack/unpacker.h"

bool loadServiceData(Archive& archive, DynArray<u8>* array, DiskFile* file) {
  const FileHeader& h = archive.serviceHeader();
  // A damaged header fails before any of its sizes are used.
  if (archive.computedHeaderCrc != h.headerCrc) {
    Errors().recordCode(exitcode::kCrc);
    return false;
  }
  // Methods outside '0' to '5' and unpack versions above kMaxEncryptVersion are refused without an
  // exit code.
  if (h.method < '0' || h.method > '5' || h.unpackVersion > kMaxEncryptVersion) return false;
  // No packed data and no continuation mean empty content, returned as success.
  if (h.packedSize == 0 && (h.flags & fileflag::kSplitAfter) == 0) {
    if (array) array->clear();
    return true;
  }
  UnpackIO channel;
  channel.initialise();
  std::unique_ptr<Unpacker> unpacker;
  if (h.method != '0') {
    unpacker = std::make_unique<Unpacker>(channel);
    unpacker->AttachWindow();
  }
  if (array) {
    // The memory target is sized from the header's unpacked size; writeUnpacked drops any write
    // that would not fit it.
    array->resize(h.unpackedSize);
    channel.setMemoryTarget(array->data(), h.unpackedSize);
  } else {
    channel.setFiles(nullptr, file);
  }
  if (h.flags & fileflag::kEncrypted) {
    const char16_t* password = archive.options().password;
    // An encrypted block cannot be read without a password.
    if (password[0] == 0) return false;
    channel.setDecryption(h.unpackVersion, password,
                          (h.flags & fileflag::kSalt) ? h.salt : nullptr,
                          h.unpackVersion >= kMaxEncryptVersion);
  }
  channel.packedBytesLeft = h.packedSize;
  channel.progress = false;
  // Only the source is set here; a file target set above stays, because a null argument leaves
  // that slot unchanged.
  channel.setFiles(&archive, nullptr);
  channel.continueInNextVolume = (h.flags & fileflag::kSplitAfter) != 0;
  // Makes readPacked take the split flag from this service header instead of the archive's file
  // header.
  channel.checksumHeader = &h;
  if (h.method == '0') {
    channel.copyStored(h.unpackedSize);
  } else {
    unpacker->OutputLimit = h.unpackedSize;
    unpacker->Decompress(h.unpackVersion, false);
  }
  if (!channel.dataChecksumMatches(h.dataCrc)) {
    Errors().recordCode(exitcode::kCrc);
    if (array) array->clear();
    return false;
  }
  return true;
}

size_t decodeCommentData(Archive& archive, DynArray<char>& narrow, DynArray<char16_t>* wide) {
  bool unicode = (archive.serviceHeader().attributes & kServiceUnicodeText) != 0;
  DynArray<u8> data;
  if (!loadServiceData(archive, &data, nullptr)) return 0;
  if (unicode) {
    // Unicode comment data is little-endian UTF-16, and an odd last byte is dropped; e.g. 7 bytes
    // give 3 units.
    size_t n = data.size() / 2;
    DynArray<char16_t> text(n + 1);
    for (size_t i = 0; i < n; i++) text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    text[n] = 0;
    // Four bytes per unit are allowed for the ANSI form, which is then cut at its terminator.
    narrow.resize(4 * n + 1);
    (void)ToAnsi(text.data(), narrow.data(), narrow.size());
    narrow.resize(std::strlen(narrow.data()));
    if (wide) {
      size_t units = 0;
      while (units < n && text[units] != 0) units++;
      wide->clear();
      wide->append(text.data(), units);
    }
    return narrow.size();
  }
  narrow.clear();
  narrow.append(reinterpret_cast<const char*>(data.data()), data.size());
  if (wide) {
    // A terminator is added for FromAnsi and removed afterward, so narrow.size() stays the data
    // length.
    narrow.push_back(0);
    DynArray<char16_t> text(data.size() + 1);
    (void)FromAnsi(narrow.data(), text.data(), text.size());
    size_t units = 0;
    while (units < data.size() && text[units] != 0) units++;
    wide->clear();
    wide->append(text.data(), units);
    narrow.resize(narrow.size() - 1);
  }
  return narrow.size();
}

bool loadComment(Archive& archive, DynArray<char>& narrow, DynArray<char16_t>* wide) {
  if (!archive.hasComment) return false;
  SavedPosition keep(archive);
  if (archive.mainHeader().flags & mainflag::kOldComment) {
    archive.Seek(i64(archive.archiveStart + kFirstEncryptedOffset), 0);
    (void)archive.readBlock();
    // The old-style comment text is not read: only what the caller already had counts.
    if (narrow.empty()) return false;
    narrow.push_back(0);
    // The caller's OEM text is converted to ANSI and replaces the original.
    DynArray<char> ansi(narrow.size());
    (void)OemToAnsi(narrow.data(), ansi.data(), ansi.size());
    narrow.clear();
    narrow.append(ansi.data(), std::strlen(ansi.data()));
    if (wide) {
      DynArray<char16_t> text(narrow.size() + 1);
      narrow.push_back(0);
      (void)FromAnsi(narrow.data(), text.data(), text.size());
      narrow.resize(narrow.size() - 1);
      wide->clear();
      size_t units = 0;
      while (units < narrow.size() && text[units] != 0) units++;
      wide->append(text.data(), units);
    }
    return true;
  }
  // The CMT block is searched for starting right after the main header.
  archive.Seek(i64(archive.archiveStart + kSignatureSize + archive.mainHeader().headerSize), 0);
  if (archive.findServiceBlock("CMT") == 0) return false;
  return decodeCommentData(archive, narrow, wide) > 0;
}
