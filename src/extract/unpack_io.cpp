/*
 * Connects the decoder to the archive and the output. readPacked reads packed bytes from the
 * source and moves to the next volume when an entry continues. It also updates progress and the
 * packed CRC, then decrypts. writeUnpacked sends decoded bytes to memory or to the destination
 * file and keeps the data CRC. initialise runs first; setFiles, setDecryption and setMemoryTarget
 * then set up each entry.
 */
#include "extract/unpack_io.h"

#include <cstring>

#include "base/dyn_array.h"
#include "base/ui_port.h"
#include "crypt/crc32.h"
#include "crypt/derive_key.h"

void UnpackIO::initialise() {
  // The AES state is wiped so that no key survives from an earlier use.
  AesWipe(decryptor_);
  packedBytesLeft = 0;
  progress = true;
  testMode = checksumOff = false;
  checksumHeader = nullptr;
  command = 0;
  continueInNextVolume = nextVolumeMissing = false;
  bytesReadForEntry = archiveSize = processedSize = totalSize = 0;
  packedCrc = dataChecksum = 0xFFFFFFFFu;
  memoryTarget_ = false;
  memoryAddress_ = nullptr;
  memoryLeft_ = 0;
  source_ = nullptr;
  destination_ = nullptr;
  decryptionMethod_ = 0;
}

void UnpackIO::setFiles(Archive* source, DiskFile* destination) {
  if (source) source_ = source;
  if (destination) destination_ = destination;
}

void UnpackIO::setDecryption(u32 method, const char16_t* password, const u8* salt,
                             bool handsOff) {
  bool have = password && password[0] != 0;
  decryptionMethod_ = have ? method : 0;
  if (have && method >= 29) (void)DeriveKey(decryptor_, password, salt, false, handsOff);
}

void UnpackIO::setMemoryTarget(u8* address, size_t size) {
  memoryTarget_ = true;
  memoryAddress_ = address;
  memoryLeft_ = size;
}

int UnpackIO::readPacked(u8* buffer, int count) {
  int total = 0;
  bool failed = false;
  u8* position = buffer;
  while (count > 0) {
    i64 n = count;
    // Reads no more than what remains of the entry; a negative remainder reads nothing.
    if (packedBytesLeft < n) n = packedBytesLeft < 0 ? 0 : packedBytesLeft;
    if (source_ == nullptr || !source_->isOpen()) return -1;
    int r = n > 0 ? source_->Read(position, u32(n)) : 0;
    if (r < 0) {
      failed = true;
      break;
    }
    const FileHeader* h = checksumHeader ? checksumHeader : &source_->fileHeader();
    // The packed CRC is kept only for entries split into the next volume.
    if (h->flags & fileflag::kSplitAfter) packedCrc = Crc32Update(packedCrc, position, size_t(r));
    bytesReadForEntry += u64(r);
    total += r;
    position += r;
    count -= r;
    packedBytesLeft -= r;
    // At the end of a split part the next volume is opened and the loop reads on until count is
    // met.
    if (packedBytesLeft == 0 && continueInNextVolume) {
      if (!changeVolume(*source_, this, command)) {
        nextVolumeMissing = true;
        return -1;
      }
      continue;
    }
    break;
  }
  if (source_) reportProgress();
  if (failed) return -1;
  if (decryptionMethod_ != 0 && total > 0)
    (void)AesDecryptCbc(decryptor_, buffer, (size_t(total) + 15) & ~size_t(15));
  Ui().pumpMessages();
  return total;
}

void UnpackIO::writeUnpacked(const u8* buffer, size_t count) {
  if (memoryTarget_) {
    // A write that does not fit is dropped whole, yet it still enters the data checksum below.
    if (count <= memoryLeft_) {
      std::memcpy(memoryAddress_, buffer, count);
      memoryAddress_ += count;
      memoryLeft_ -= count;
    }
  } else if (!testMode && destination_ != nullptr) {
    // Large decoder flushes are written in pieces the 32-bit file interface takes.
    for (size_t done = 0; done < count;) {
      // Pieces are at most 0x40000000 bytes (1 GiB), so a 3 GiB flush goes out as three writes.
      u32 piece = count - done > 0x40000000u ? 0x40000000u : u32(count - done);
      destination_->Write(buffer + done, piece);
      done += piece;
    }
  }
  if (!checksumOff) dataChecksum = Crc32Update(dataChecksum, buffer, count);
  Ui().pumpMessages();
}

void UnpackIO::reportProgress() {
  if (!progress || source_ == nullptr) return;
  // Position is the entry's block start plus the bytes read; when a total across archives is
  // known, the sizes of finished archives are added to it.
  u64 position = source_->blockStart + bytesReadForEntry;
  u64 size = archiveSize;
  if (totalSize != 0) {
    position += processedSize;
    size = totalSize;
  }
  Ui().showProgress(position, size);
}

void UnpackIO::copyStored(i64 expected) {
  constexpr int kBuffer = 0x10000;
  DynArray<u8> buffer(kBuffer);
  while (true) {
    int n = readPacked(buffer.data(), kBuffer);
    if (n <= 0) break;
    // Writes no more than expected; any bytes beyond that are read but dropped.
    i64 take = n < expected ? n : (expected < 0 ? 0 : expected);
    writeUnpacked(buffer.data(), size_t(take));
    expected -= take;
  }
}
