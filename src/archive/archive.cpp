/*
 * Reads the archive that is appended to a carrier file, one block header at a time. findSignature
 * places archiveStart, either at offset 0 or at a match within the first megabyte, and
 * locateArchive reads the main block there, copies its flags into the public fields and calls
 * scanForComment. readBlock sets blockStart and nextBlockStart and keeps computedHeaderCrc and
 * currentBlockType for its callers. skipToNextBlock must run between two readBlock calls so that
 * the next read starts at nextBlockStart. When headers are encrypted, readBlock asks for the
 * password once, stores it in the options and derives headerCipher from each header's salt before
 * HeaderBuffer decrypts through it.
 */
#include "archive/archive.h"

#include <cstdint>
#include <cstring>

#include "archive/aes_header_decryptor.h"
#include "base/error_state.h"
#include "base/message_ids.h"
#include "base/ui_port.h"
#include "crypt/derive_key.h"
#include "fs/path_name.h"
#include "fs/text.h"

namespace {
// "w.exe" 07h 00h, masked; see kSignatureMask.
constexpr u8 kMaskedSignature[kSignatureSize] = {
    0x77 ^ kSignatureMask, 0x2E ^ kSignatureMask, 0x65 ^ kSignatureMask, 0x78 ^ kSignatureMask,
    0x65 ^ kSignatureMask, 0x07 ^ kSignatureMask, 0x00 ^ kSignatureMask};

// The scan covers the first megabyte of the carrier, less a margin.
constexpr size_t kScanBuffer = 1 << 20;
constexpr size_t kScanRead = kScanBuffer - 16;
// findBlockOfType and findServiceBlock call pumpMessages once every 128 blocks they pass, so long
// scans still let the UI respond.
constexpr int kPumpEvery = 128;
}  // namespace

// Each input byte is masked before the comparison, so the plain signature never appears in this
// code. The caller must supply at least kSignatureSize readable bytes.
bool IsArchiveSignature(const u8* bytes) {
  for (size_t i = 0; i < kSignatureSize; i++)
    if (u8(bytes[i] ^ kSignatureMask) != kMaskedSignature[i]) return false;
  return true;
}

// A null pointer selects the owned ownOptions_, so options() never dereferences null.
Archive::Archive(ExtractOptions* options) : options_(options ? options : &ownOptions_) {}

Archive::~Archive() { AesWipe(headerCipher); }

bool Archive::openCarrier(const char* carrierName, const char16_t* carrierNameW) {
  return OpenOrReport(carrierName, carrierNameW);
}

// Read results of zero or below become 0, because the HeaderSource interface only counts bytes.
size_t Archive::readHeaderBytes(u8* buffer, size_t count) {
  int n = Read(buffer, u32(count));
  return n > 0 ? size_t(n) : 0;
}

// A carrier that starts with the signature gets archiveStart 0. Otherwise the scan begins at the
// position after those 7 bytes.
bool Archive::findSignature() {
  u8 head[kSignatureSize];
  if (Read(head, kSignatureSize) < int(kSignatureSize)) return false;
  archiveStart = 0;
  if (IsArchiveSignature(head)) return true;

  i64 scanStart = Tell();
  DynArray<u8> buffer(kScanBuffer);
  int got = Read(buffer.data(), u32(kScanRead));
  if (got <= 0) return false;
  size_t n = size_t(got);
  // A match is found only when all 7 of its bytes lie inside the bytes just read. On a match at
  // buffer index i, archiveStart is scanStart + i, and the signature is read again so the position
  // ends just after it.
  for (size_t i = 0; i + kSignatureSize <= n; i++) {
    if (buffer[i] != 0x77 || !IsArchiveSignature(&buffer[i])) continue;
    archiveStart = u64(scanStart) + i;
    Seek(i64(archiveStart), 0);
    return Read(head, kSignatureSize) == int(kSignatureSize);
  }
  return false;
}

bool Archive::locateArchive(bool enableBroken) {
  // headersEncrypted is cleared first so that the main block itself is read without decryption.
  headersEncrypted = false;
  if (!findSignature()) return false;
  if (readBlock() == 0) return false;
  skipToNextBlock();
  MainHeader& m = mainHeader();
  if (computedHeaderCrc != m.headerCrc) {
    Ui().logMessage(msg::kMainBlockCorrupted);
    if (!enableBroken) return false;
  }
  multiVolume = (m.flags & mainflag::kVolume) != 0;
  hasComment = (m.flags & mainflag::kOldComment) != 0;
  solid = (m.flags & mainflag::kSolid) != 0;
  headersEncrypted = (m.flags & mainflag::kEncryptedHeaders) != 0;
  if (m.encryptVersion > kMaxEncryptVersion) {
    Errors().recordCode(exitcode::kWarning);
    return false;
  }
  // If an encrypted header fails during the scan, the file is closed, and isOpen() turns that into
  // a false result.
  scanForComment();
  return isOpen();
}

// Reads the run of service blocks after the main block and sets hasComment if one is named "CMT".
// It then restores the position and block fields, so the caller's next readBlock starts right
// after the main block.
void Archive::scanForComment() {
  i64 position = Tell();
  u64 savedStart = blockStart, savedNext = nextBlockStart;
  u32 closes = closeCount;
  while (readBlock() != 0) {
    if (currentBlockType != block::kService) break;
    if (std::strcmp(serviceHeader().name, "CMT") == 0) hasComment = true;
    skipToNextBlock();
  }
  if (closeCount != closes) return;  // an encrypted header failed and closed the file
  blockStart = savedStart;
  nextBlockStart = savedNext;
  pastEnd_ = false;
  Seek(position, 0);
}

void Archive::requireArchive(bool enableBroken) {
  if (locateArchive(enableBroken)) return;
  Ui().logMessage(msg::kInstallerCorrupted);
  failWith(exitcode::kFatal);
}

void Archive::logCorrupted(const char* blockName) {
  char ansi[kNameSize];
  if (!OemToAnsi(blockName, ansi, sizeof ansi)) CopyBounded(ansi, blockName, sizeof ansi);
  Ui().logMessage(msg::kFileCorrupted, AnsiScratch(ansi));
}

// A nextBlockStart above INT64_MAX, or one that TrySeek refuses, leaves the file at its end with
// pastEnd_ set. The next readBlock then takes blockStart from nextBlockStart instead of from
// Tell().
void Archive::skipToNextBlock() {
  pastEnd_ = false;
  if (nextBlockStart <= u64(INT64_MAX) && TrySeek(i64(nextBlockStart), 0)) return;
  pastEnd_ = true;
  Seek(0, 2);
}

size_t Archive::readBlock() {
  i64 here = Tell();
  if (here < 0) return 0;
  blockStart = pastEnd_ ? nextBlockStart : u64(here);
  pastEnd_ = false;
  // Only blocks at least 20 bytes past archiveStart are encrypted, so a 13-byte main block right
  // after the signature never is.
  bool encrypted = headersEncrypted && blockStart >= archiveStart + kFirstEncryptedOffset;
  AesHeaderDecryptor decryptor(headerCipher);
  if (encrypted) {
    if (Read(headerSalt, kHeaderSaltSize) < int(kHeaderSaltSize)) {
      reportTruncation();
      return 0;
    }
    ExtractOptions& o = options();
    // The password is asked for only while it is empty. It is truncated to kMaxPasswordLength
    // units, and the typed copy is zeroed afterwards.
    if (o.password[0] == 0) {
      std::u16string typed;
      if (!Ui().askPassword(PasswordKind::kArchive, DisplayName(name, nameW), typed)) {
        Close();
        failWith(exitcode::kUserBreak);
        return 0;
      }
      size_t n = typed.size() < kMaxPasswordLength ? typed.size() : kMaxPasswordLength;
      for (size_t i = 0; i < n; i++) o.password[i] = typed[i];
      o.password[n] = 0;
      for (auto& c : typed) c = 0;
    }
    (void)DeriveKey(headerCipher, o.password, headerSalt, false,
                    mainHeader().encryptVersion >= kMaxEncryptVersion);
  }
  HeaderBuffer buffer(*this, encrypted ? &decryptor : nullptr);
  BlockInfo info;
  BlockStatus status = ParseBlock(buffer, blockStart, records, info);
  if (status == BlockStatus::kNoHeader) {
    reportTruncation();
    return 0;
  }
  if (status == BlockStatus::kTooSmall) {
    Ui().logMessage(msg::kFileCorrupted, u"???");
    brokenHeader = true;
    Errors().recordCode(exitcode::kCrc);
    return 0;
  }
  const BlockHeader& h = info.header;
  nextBlockStart = info.nextBlockStart;
  currentBlockType = h.blockType;

  if (h.blockType == block::kFile || h.blockType == block::kService) {
    computedHeaderCrc = info.computedHeaderCrc;
    if (computedHeaderCrc != h.headerCrc) {
      FileHeader& f = h.blockType == block::kFile ? fileHeader() : serviceHeader();
      // A length below 1019 leaves room in the 1024-byte name for the 5 added characters and the
      // terminator, for example 1018 + 5 + 1 = 1024.
      if (f.isService() && std::strlen(f.name) < 1019) std::strcat(f.name, "- ???");
      brokenHeader = true;
      Errors().recordCode(exitcode::kWarning);
      // An encrypted header that fails as a whole is reported below as a wrong password.
      if (!encrypted || info.fullHeaderCrc == h.headerCrc) logCorrupted(f.name);
    }
  }
  // File and service blocks keep the checksum over their extent: with flag 0008h the bytes
  // after the times are outside it, and the service-data check compares this value.
  if (h.blockType != block::kFile && h.blockType != block::kService)
    computedHeaderCrc = info.fullHeaderCrc;

  // An end block whose zero-tail flag is set, and whose file ends in 7 zero bytes, is accepted
  // despite the mismatch. Any other encrypted mismatch is reported as a failed encrypted header
  // and the file is closed.
  if (encrypted && computedHeaderCrc != h.headerCrc) {
    bool zeroTail = false;
    if (h.blockType == block::kEnd && (h.flags & endflag::kZeroTail)) {
      SavedPosition keep(*this);
      u8 tail[7];
      i64 end = Tell();
      if (end >= 7 && TrySeek(end - 7, 0) && Read(tail, 7) == 7) {
        zeroTail = true;
        for (u8 b : tail) zeroTail = zeroTail && b == 0;
      }
    }
    if (!zeroTail) {
      Ui().logMessage(msg::kEncryptedCrcFailed, DisplayName(name, nameW));
      Close();
      brokenHeader = true;
      Errors().recordCode(exitcode::kCrc);
      return 0;
    }
  }
  // ParseBlock sets nextBlockStart to blockStart when the length overflows, so this test rejects
  // both overflowing blocks and blocks that do not advance.
  if (nextBlockStart <= blockStart) {
    Ui().logMessage(msg::kFileCorrupted, u"???");
    brokenHeader = true;
    Errors().recordCode(exitcode::kCrc);
    return 0;
  }
  return info.headerBytes;
}

void Archive::reportTruncation() {
  i64 length = FileLength();
  if (length < 0) return;
  // A warning is given only when the file ends before the block or before where the next block
  // should start.
  if (u64(length) < blockStart || u64(length) < nextBlockStart) {
    Ui().logMessage(msg::kInstallationCorrupted);
    Errors().recordCode(exitcode::kWarning);
  }
}

// Returns the header size of the first block of `type` at or after the current position. It
// returns 0 on a read failure or on reaching an end block of another type.
size_t Archive::findBlockOfType(u8 type) {
  for (int count = 1;; count++) {
    size_t size = readBlock();
    if (size == 0) return 0;
    if (currentBlockType == type) return size;
    if (currentBlockType == block::kEnd) return 0;
    if (count % kPumpEvery == 0) Ui().pumpMessages();
    skipToNextBlock();
  }
}

size_t Archive::findServiceBlock(const char* serviceName) {
  for (int count = 1;; count++) {
    size_t size = readBlock();
    // An end block stops the search, so service blocks after it are never examined.
    if (size == 0 || currentBlockType == block::kEnd) return 0;
    if (currentBlockType == block::kService && std::strcmp(serviceHeader().name, serviceName) == 0)
      return size;
    if (count % kPumpEvery == 0) Ui().pumpMessages();
    skipToNextBlock();
  }
}
