/*
 * Writes an archive over one file or a series of volume files through one FileSink and a
 * BlockWriter rebuilt for each volume. open stores the settings and opens the first volume;
 * writeBlock places whole blocks, and beginEntry, writeData and endEntry stream one entry whose
 * header is written as a placeholder and rewritten by seeking back. Each volume keeps endReserve_
 * bytes free for its end block, and spaceLeft and makeRoom decide when to close a volume and start
 * the next. finish closes the last volume, and the destructor deletes every written file unless
 * finish succeeded.
 */
#include "pack/archive_output.h"

#include <filesystem>

#include "crypt/crc32.h"
#include "pack/volume_name.h"

namespace {

// An end block with no optional fields: the bare header that writeEndBlock lays out.
constexpr size_t kEndBlockSize = 7;

// Rounds up to a multiple of 16: 7 gives 16, 16 stays 16.
u64 Round16(u64 n) { return (n + 15) & ~u64(15); }

}  // namespace

ArchiveOutput::~ArchiveOutput() {
  if (!finished_) abandon();
}

bool ArchiveOutput::encryptedHeaders() const {
  return (settings_.mainFlags & mainflag::kEncryptedHeaders) != 0;
}

bool ArchiveOutput::open(const OutputSettings& settings) {
  settings_ = settings;
  if (encryptedHeaders() && settings_.headerEncryptor == nullptr) {
    log_.error("encrypted headers need a password");
    return false;
  }
  // An encrypted end block takes its salt plus the 7-byte header padded to 16 bytes.
  endReserve_ = encryptedHeaders() ? kHeaderSaltSize + Round16(kEndBlockSize) : kEndBlockSize;
  return openVolume();
}

// The first volume takes the configured path and each later one a name derived from the previous
// one; a name that repeats an earlier volume is refused.
bool ArchiveOutput::openVolume() {
  const bool volumes = settings_.volumeSize != 0;
  std::string path = paths_.empty() ? settings_.path
                                    : NextVolumeName(paths_.back(), !settings_.newNumbering);
  for (const std::string& earlier : paths_) {
    if (earlier == path) {
      log_.error("volume names repeat at '" + path + "'");
      return false;
    }
  }
  if (!sink_.create(path)) {
    log_.report(exitcode::kCreate, "cannot create '" + path + "'");
    return false;
  }
  paths_.push_back(path);
  // Each volume gets a new writer, but only the first gets the carrier, and the archive start is
  // taken from the first volume's signature.
  writer_.emplace(sink_);
  if (paths_.size() == 1) writer_->writeCarrier(settings_.carrier);
  writer_->writeSignature();
  if (paths_.size() == 1) archiveStart_ = writer_->archiveStart();

  MainBlock main;
  main.flags = settings_.mainFlags;
  if (volumes) {
    main.flags |= mainflag::kVolume;
    if (paths_.size() == 1) main.flags |= mainflag::kFirstVolume;
    if (settings_.newNumbering) main.flags |= mainflag::kNewNumbering;
  }
  if (encryptedHeaders()) {
    main.flags |= mainflag::kEncryptVersion;
    main.encryptVersion = kHeaderEncryptVersion;
    writer_->setHeaderEncryptor(settings_.headerEncryptor);
  }
  if (!writer_->writeMainBlock(main)) {
    log_.error("cannot lay out the main block");
    return false;
  }
  // After the main block at least the end block must still fit, or no volume could ever hold
  // anything.
  if (volumes && sink_.position() + endReserve_ > settings_.volumeSize) {
    log_.error("the volume size is too small: '" + path + "' cannot even hold its main block");
    return false;
  }
  return true;
}

bool ArchiveOutput::closeVolume(bool nextFollows) {
  EndBlock end;
  if (nextFollows) end.flags = endflag::kNextVolume;
  if (!writer_->writeEndBlock(end)) {
    log_.error("cannot lay out the end block");
    return false;
  }
  // The writer goes before the sink is closed, so nothing is left referring to a closed file.
  writer_.reset();
  if (!sink_.close()) {
    log_.report(exitcode::kWrite, "write error in '" + paths_.back() + "'");
    return false;
  }
  return true;
}

// Without volumes there is no limit; otherwise the space left is the volume size minus the
// position and the end reserve, never below zero. Size 1000, position 900 and reserve 7 leave 93.
u64 ArchiveOutput::spaceLeft() const {
  if (settings_.volumeSize == 0) return ~u64(0);
  u64 used = sink_.position() + endReserve_;
  return used >= settings_.volumeSize ? 0 : settings_.volumeSize - used;
}

// Lays the block out into scratch memory with a writer that never encrypts, then adds the salt and
// 16-byte padding an encrypted header would take; 0 means the block cannot be laid out.
size_t ArchiveOutput::storedHeaderSize(const FileBlock& block) const {
  std::vector<u8> bytes;
  VectorSink scratch(bytes);
  BlockWriter plain(scratch);
  if (!plain.writeFileBlock(block)) return 0;
  return encryptedHeaders() ? kHeaderSaltSize + Round16(bytes.size()) : bytes.size();
}

bool ArchiveOutput::makeRoom(u64 need, bool mayStartVolume) {
  // A block that does not fit moves to a new volume at most once; if it still does not fit, it
  // never will.
  if (need <= spaceLeft()) return true;
  if (!mayStartVolume) {
    log_.error("the volume size is too small for the first volume's archive comment");
    return false;
  }
  if (!closeVolume(true) || !openVolume()) return false;
  if (need <= spaceLeft()) return true;
  log_.error("the volume size is too small: a volume cannot hold one entry header");
  return false;
}

bool ArchiveOutput::writeBlock(const FileBlock& block, std::span<const u8> data,
                               bool mayStartVolume) {
  size_t headerSize = storedHeaderSize(block);
  if (headerSize == 0) {
    log_.error("cannot lay out the block of '" + block.name + "'");
    return false;
  }
  // The header and all of its data must fit in one volume, since whole blocks are never split.
  if (!makeRoom(headerSize + data.size(), mayStartVolume)) return false;
  if (!writer_->writeFileBlock(block, data)) {
    log_.error("cannot lay out the block of '" + block.name + "'");
    return false;
  }
  return true;
}

// The rewritten header must end exactly headerSize_ bytes after headerPos_; otherwise rewriting it
// in place would run into the data written after it.
bool ArchiveOutput::placeEntryHeader(u16 flags) {
  FileBlock block = entry_;
  block.flags |= flags;
  block.packedSize = partPacked_;
  if (!writer_->writeFileBlock(block)) return false;
  return sink_.position() == headerPos_ + headerSize_;
}

// Seeks back to the placeholder, rewrites it with the final flags and checksum, and returns to the
// end of the data.
bool ArchiveOutput::patchEntryHeader(u16 flags, u32 dataCrc) {
  const u64 end = sink_.position();
  entry_.dataCrc = dataCrc;
  if (!sink_.seek(headerPos_) || !placeEntryHeader(flags) || !sink_.seek(end)) {
    log_.error("cannot complete the header of '" + entry_.name + "'");
    return false;
  }
  return true;
}

// Split flags, packed size and checksum from the caller are cleared here, and a split unit of 0
// counts as 1. Room is made for the header plus one unit when data is expected: a 40-byte header
// with unit 16 needs 56 bytes.
bool ArchiveOutput::beginEntry(const FileBlock& header, u32 splitUnit) {
  entry_ = header;
  entry_.flags &= u16(~(fileflag::kSplitBefore | fileflag::kSplitAfter));
  entry_.packedSize = 0;
  entry_.dataCrc = 0;
  splitUnit_ = splitUnit ? splitUnit : 1;
  headerSize_ = storedHeaderSize(entry_);
  if (headerSize_ == 0) {
    log_.error("cannot lay out the header of '" + entry_.name + "'");
    return false;
  }
  part_ = 0;
  partPacked_ = 0;
  partCrc_ = kCrc32Start;
  entryPacked_ = 0;
  u64 need = headerSize_ + (entry_.unpackedSize ? splitUnit_ : 0);
  if (!makeRoom(need, true)) return false;
  headerPos_ = sink_.position();
  if (!placeEntryHeader(0)) {
    log_.error("cannot lay out the header of '" + entry_.name + "'");
    return false;
  }
  inEntry_ = true;
  return true;
}

// Closes the current part: its header gets split after (and split before unless it is the first
// part) with the checksum of its packed bytes, then a new volume starts with a header flagged
// split before.
bool ArchiveOutput::splitEntry() {
  u16 flags = fileflag::kSplitAfter | (part_ > 0 ? fileflag::kSplitBefore : 0);
  if (!patchEntryHeader(flags, ~partCrc_)) return false;
  if (!closeVolume(true) || !openVolume()) return false;
  if (headerSize_ + splitUnit_ > spaceLeft()) {
    log_.error("the volume size is too small: a volume cannot hold one entry header");
    return false;
  }
  part_++;
  partPacked_ = 0;
  partCrc_ = kCrc32Start;
  headerPos_ = sink_.position();
  if (!placeEntryHeader(fileflag::kSplitBefore)) {
    log_.error("cannot lay out the header of '" + entry_.name + "'");
    return false;
  }
  return true;
}

bool ArchiveOutput::writeData(const u8* data, size_t size) {
  while (size > 0) {
    u64 room = spaceLeft();
    // A part ends on a whole unit, so the next part starts on one.
    room -= (partPacked_ + room) % splitUnit_;
    u64 n = room < size ? room : size;
    if (n > 0) {
      sink_.write(data, size_t(n));
      partCrc_ = Crc32Update(partCrc_, data, size_t(n));
      partPacked_ += n;
      entryPacked_ += n;
      data += n;
      size -= size_t(n);
    }
    if (size == 0) break;
    // A fresh part that cannot take a single byte would split forever, so it fails instead.
    if (partPacked_ == 0) {
      log_.error("the volume size is too small for the data of '" + entry_.name + "'");
      return false;
    }
    if (!splitEntry()) return false;
  }
  if (sink_.failed()) {
    log_.report(exitcode::kWrite, "write error in '" + paths_.back() + "'");
    return false;
  }
  return true;
}

// Only an unsplit entry may change its unpacked size, because earlier parts' headers were finished
// with the old size. The last part gets the caller's checksum of the whole file rather than one of
// its packed bytes.
bool ArchiveOutput::endEntry(u64 unpackedSize, u32 dataCrc) {
  inEntry_ = false;
  if (unpackedSize != entry_.unpackedSize) {
    if (part_ > 0) {
      log_.error("'" + entry_.name + "' changed while it was being packed");
      return false;
    }
    entry_.unpackedSize = unpackedSize;
  }
  if (!patchEntryHeader(part_ > 0 ? fileflag::kSplitBefore : 0, dataCrc)) return false;
  if (sink_.failed()) {
    log_.report(exitcode::kWrite, "write error in '" + paths_.back() + "'");
    return false;
  }
  return true;
}

bool ArchiveOutput::finish() {
  // Refused while an entry is open or when there is no writer, which is also the case after a
  // first successful finish.
  if (inEntry_ || !writer_) return false;
  if (!closeVolume(false)) return false;
  finished_ = true;
  return true;
}

// Removes every file created so far; errors on removal are ignored.
void ArchiveOutput::abandon() {
  writer_.reset();
  (void)sink_.close();
  for (const std::string& path : paths_) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  paths_.clear();
}
