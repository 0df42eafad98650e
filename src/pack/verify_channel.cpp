/*
 * Gives a decoder the packed bytes of one archive entry for testing, and checksums what it
 * unpacks. begin must be called while the reader is positioned at the entry's data. readPacked
 * then reads no further than the current part's packed size, and keeps a packed-byte checksum for
 * each part that continues. When such a part ends, continueInNextVolume checks that checksum and
 * moves to the matching header in the next volume. writeUnpacked only folds bytes into crc_ and
 * counts them.
 */
#include "pack/verify_channel.h"

#include "crypt/crc32.h"
#include "crypt/derive_key.h"
#include "pack/display_name.h"

namespace {
// Files from this version on derive their keys with handsOff.
constexpr u8 kHandsOffVersion = 36;
constexpr u8 kFirstAesVersion = 29;
}  // namespace

void VerifyChannel::begin(const FileHeader& header, std::u16string_view password) {
  name_ = DisplayName(header);
  blockType_ = header.blockType;
  packedLeft_ = header.fullPackedSize;
  continues_ = (header.flags & fileflag::kSplitAfter) != 0;
  partCrc_ = header.dataCrc;
  packedRegister_ = kCrc32Start;
  crc_ = kCrc32Start;
  written_ = 0;
  readFailed_ = false;
  // With no password, encrypted data is passed on undecrypted rather than refused; decrypt_ also
  // becomes false when DeriveKey fails.
  decrypt_ = (header.flags & fileflag::kEncrypted) && !password.empty();
  if (decrypt_) {
    const u8* salt = (header.flags & fileflag::kSalt) ? header.salt : nullptr;
    decrypt_ = DeriveKey(aes_, password, salt, header.unpackVersion < kFirstAesVersion,
                         header.unpackVersion >= kHandsOffVersion);
  }
}

bool VerifyChannel::continueInNextVolume() {
  // The register is kept inverted, so it is complemented before it is compared with the stored
  // checksum; a mismatch is reported, but reading goes on.
  if (~packedRegister_ != partCrc_)
    log_.report(exitcode::kCrc, "packed data checksum failed in a part of " + name_);
  if (!reader_.nextVolume()) return false;
  if (reader_.readBlock() != VolumeReader::Read::kBlock) return false;
  const BlockInfo& info = reader_.info();
  const FileHeader& next = blockType_ == block::kFile ? reader_.records().fileHeader
                                                      : reader_.records().serviceHeader;
  if (info.header.blockType != blockType_ || !(next.flags & fileflag::kSplitBefore)) {
    log_.report(exitcode::kCrc, "'" + reader_.path() + "' does not continue " + name_);
    return false;
  }
  if (!reader_.seekToData()) return false;
  packedLeft_ = next.fullPackedSize;
  continues_ = (next.flags & fileflag::kSplitAfter) != 0;
  partCrc_ = next.dataCrc;
  packedRegister_ = kCrc32Start;
  return true;
}

int VerifyChannel::readPacked(u8* buffer, int count) {
  if (count <= 0) return 0;
  size_t total = 0;
  size_t want = size_t(count);
  while (want > 0) {
    // packedLeft_ caps each read at the current part's end, so n is 0 when the part has no bytes
    // left.
    size_t n = packedLeft_ < want ? size_t(packedLeft_) : want;
    size_t r = n ? reader_.readData(buffer + total, n) : 0;
    if (continues_) packedRegister_ = Crc32Update(packedRegister_, buffer + total, r);
    total += r;
    want -= r;
    packedLeft_ -= r;
    if (r < n) {
      readFailed_ = true;
      break;
    }
    // A part that ends exactly here and continues brings in the next volume, then loops to fill
    // the rest of the request.
    if (packedLeft_ == 0 && continues_) {
      if (!continueInNextVolume()) {
        readFailed_ = true;
        return -1;
      }
      continue;
    }
    break;
  }
  // The length is rounded up to whole 16-byte blocks: 20 bytes read means 32 bytes of buffer are
  // decrypted.
  if (decrypt_ && total > 0) AesDecryptCbc(aes_, buffer, (total + 15) & ~size_t(15));
  return int(total);
}

void VerifyChannel::writeUnpacked(const u8* buffer, size_t count) {
  crc_ = Crc32Update(crc_, buffer, count);
  written_ += count;
}
