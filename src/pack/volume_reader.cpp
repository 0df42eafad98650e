/*
 * Reads archive blocks in order from a chain of volume files through C stdio. open and nextVolume
 * both go through openFile and locate. locate finds the archive signature in the file's opening
 * bytes, reads the main block to learn the flags and encryption version, and leaves the position
 * after that block. readBlock parses the block at the current position, decrypting its header when
 * headers are encrypted. seekToData and skipBlock then move to the block's data or to the next
 * block. The main header kept by locate decides both header decryption and the numbering used for
 * the next volume's name.
 */
#include "pack/volume_reader.h"

#include <vector>

#include "crypt/derive_key.h"
#include "pack/archive_locator.h"
#include "pack/display_name.h"
#include "pack/volume_name.h"

namespace {

// A volume chain longer than this is taken for a loop.
constexpr int kMaxVolumes = 100000;
// Header keys use handsOff from this encryption version on.
constexpr u8 kHandsOffVersion = 36;

class HeaderCipher : public HeaderDecryptor {
 public:
  // Decrypts in place with the key DeriveKey put into aes for the current block.
  void decryptUnits(u8* data, size_t size) override { AesDecryptCbc(aes, data, size); }
  AesDecryptor aes;
};

}  // namespace

// seek passes u64 positions to std::fseek as long, so long must be able to hold them.
static_assert(sizeof(long) >= 8, "std::fseek needs 64-bit offsets");

VolumeReader::~VolumeReader() {
  if (file_) std::fclose(file_);
}

void VolumeReader::broken(int code, const std::string& what) {
  log_.report(code, "'" + path_ + "': " + what);
}

bool VolumeReader::openFile(const std::string& path) {
  // The current volume stays open until the next one is.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  // The old volume is closed only after the new one has opened, so a failed open leaves the
  // current volume readable.
  if (file_) std::fclose(file_);
  file_ = f;
  path_ = path;
  // When the size cannot be found, the file counts as empty and every seek beyond 0 fails.
  long end = std::fseek(file_, 0, SEEK_END) == 0 ? std::ftell(file_) : -1;
  length_ = end < 0 ? 0 : u64(end);
  return seek(0);
}

bool VolumeReader::seek(u64 position) {
  // Positions past the end are refused, so no size taken from a header can move the reader outside
  // the file.
  if (position > length_ || std::fseek(file_, long(position), SEEK_SET) != 0) return false;
  position_ = position;
  return true;
}

size_t VolumeReader::readData(u8* buffer, size_t count) {
  if (file_ == nullptr) return 0;
  size_t n = std::fread(buffer, 1, count, file_);
  position_ += n;
  return n;
}

size_t VolumeReader::readHeaderBytes(u8* buffer, size_t count) { return readData(buffer, count); }

bool VolumeReader::locate() {
  // Only the first kSignatureScanBytes bytes, or the whole file if it is shorter, are searched; a
  // short read here counts as a read error.
  std::vector<u8> head(size_t(length_ < kSignatureScanBytes ? length_ : kSignatureScanBytes));
  if (readData(head.data(), head.size()) != head.size()) {
    broken(exitcode::kFatal, "read error");
    return false;
  }
  std::optional<u64> start = FindArchiveStart(head);
  if (!start) {
    broken(exitcode::kFatal, "not an archive or installer (no archive signature)");
    return false;
  }
  archiveStart_ = *start;
  if (!seek(archiveStart_ + kSignatureSize)) {
    broken(exitcode::kCrc, "the archive is truncated");
    return false;
  }
  // main_ is reset first so readBlock reads this main block as plain, without the previous
  // volume's encryption flags.
  main_ = MainHeader{};  // headers of the new volume are plain until its main block says
  if (readBlock() != Read::kBlock) return false;
  if (info_.header.blockType != block::kMain) {
    broken(exitcode::kCrc, "the archive does not start with a main block");
    return false;
  }
  main_ = records_.mainHeader;
  if (main_.encryptVersion > kMaxEncryptVersion) {
    broken(exitcode::kWarning, "made by a newer version of the format (encryption version " +
                                   std::to_string(main_.encryptVersion) + ")");
    return false;
  }
  // Without a password, no later header could be decrypted.
  if (headersEncrypted() && password_.empty()) {
    broken(exitcode::kFatal, "the headers are encrypted: a password is needed");
    return false;
  }
  return skipBlock();
}

bool VolumeReader::open(const std::string& path) {
  volumes_ = 0;
  if (!openFile(path)) {
    log_.report(exitcode::kOpen, "cannot open '" + path + "'");
    return false;
  }
  volumes_ = 1;
  return locate();
}

bool VolumeReader::nextVolume() {
  if (volumes_ >= kMaxVolumes) {
    broken(exitcode::kCrc, "too many volumes");
    return false;
  }
  // The numbering comes from the current volume's main header.
  const bool oldNumbering = (main_.flags & mainflag::kNewNumbering) == 0;
  const std::string current = path_;
  std::string next = NextVolumeName(current, oldNumbering);
  if (!openFile(next)) {
    // A new-style set whose files carry old-style names is found as well.
    std::string old = NextVolumeName(current, true);
    // The old-style name is tried only for new-numbering sets; for old numbering it is the name
    // that has just failed.
    if (oldNumbering || !openFile(old)) {
      log_.report(exitcode::kWarning, "the next volume '" + next + "' is missing");
      return false;
    }
  }
  volumes_++;
  return locate();
}

VolumeReader::Read VolumeReader::readBlock() {
  const u64 blockStart = position_;
  if (blockStart >= length_) return Read::kEnd;
  const bool encrypted = headersEncrypted() && blockStart >= archiveStart_ + kFirstEncryptedOffset;
  HeaderCipher cipher;
  if (encrypted) {
    // Every encrypted header is preceded by its own salt, so a key is derived anew for each block.
    u8 salt[kHeaderSaltSize];
    if (readData(salt, sizeof salt) != sizeof salt) {
      broken(exitcode::kCrc, "the archive is truncated");
      return Read::kBroken;
    }
    (void)DeriveKey(cipher.aes, password_, salt, false,
                    main_.encryptVersion >= kHandsOffVersion);
  }
  HeaderBuffer buffer(*this, encrypted ? &cipher : nullptr);
  BlockStatus status = ParseBlock(buffer, blockStart, records_, info_);
  if (status == BlockStatus::kNoHeader) {
    broken(exitcode::kCrc, "the archive is truncated");
    return Read::kBroken;
  }
  if (status == BlockStatus::kTooSmall) {
    broken(exitcode::kCrc, "a broken block header at offset " + std::to_string(blockStart));
    return Read::kBroken;
  }
  // In encrypted headers a checksum mismatch stops reading, because a wrong key yields meaningless
  // fields; for plain headers it is only reported, further down.
  if (encrypted && !info_.crcMatches()) {
    broken(exitcode::kCrc, "wrong password, or the encrypted headers are corrupt");
    return Read::kBroken;
  }
  if (!info_.lengthValid()) {
    broken(exitcode::kCrc, "a broken block chain at offset " + std::to_string(blockStart));
    return Read::kBroken;
  }
  // The header must hold at least its fixed part plus the rest that its type requires.
  if (info_.headerBytes < kBlockHeaderSize + HeaderRestSize(info_.header)) {
    broken(exitcode::kCrc, "the archive is truncated");
    return Read::kBroken;
  }
  // Checked before the block is returned, so seekToData and skipBlock stay within length_.
  if (info_.nextBlockStart > length_) {
    broken(exitcode::kCrc, "the archive is truncated (a block runs past the end of the file)");
    return Read::kBroken;
  }
  // A plain header with a bad checksum is reported, and named when it is a file or service block,
  // but the block is still returned.
  if (!info_.crcMatches()) {
    std::string what = "a header checksum failed at offset " + std::to_string(blockStart);
    if (info_.header.blockType == block::kFile || info_.header.blockType == block::kService) {
      const FileHeader& f = info_.header.blockType == block::kFile ? records_.fileHeader
                                                                   : records_.serviceHeader;
      what += " (" + DisplayName(f) + ")";
    }
    broken(exitcode::kCrc, what);
  }
  return Read::kBlock;
}

bool VolumeReader::seekToData() {
  const FileHeader& f = info_.header.blockType == block::kFile ? records_.fileHeader
                                                               : records_.serviceHeader;
  // The data is the last fullPackedSize bytes before the next block. A packed size larger than
  // nextBlockStart wraps to a huge position, which seek refuses.
  return seek(info_.nextBlockStart - f.fullPackedSize);
}

bool VolumeReader::skipBlock() { return seek(info_.nextBlockStart); }
