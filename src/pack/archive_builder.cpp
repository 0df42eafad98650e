#include "pack/archive_builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "crypt/crc32.h"
#include "pack/aes_header_encryptor.h"
#include "pack/archive_locator.h"
#include "pack/archive_output.h"
#include "pack/comment_text.h"
#include "pack/entry_coder.h"
#include "pack/entry_name.h"
#include "pack/entry_time.h"
#include "pack/service_blocks.h"
#include "pack/stream_encryptor.h"
#include "pack/volume_name.h"

namespace {

constexpr size_t kReadChunk = 1 << 20;
// Bytes of the next file shown to the coder before a solid file ends.
constexpr size_t kHintBytes = 65536;
// Files up to this size are packed in memory first and stored if that is no smaller.
constexpr u64 kTrialSize = 1 << 20;
// From this input size on, the high size fields are written from the start: a header is
// rewritten in place once the packed size is known, so its layout cannot change then.
constexpr u64 kLargeSizeFrom = 0xF0000000ull;

constexpr u32 kAttrReadOnly = 0x01, kAttrDirectory = 0x10, kAttrArchive = 0x20;
constexpr u8 kHostWindows = 2;
constexpr u8 kVersion = 29;

}  // namespace

struct ArchiveBuilder::Run {
  explicit Run(PackLog& log) : output(log) {}
  ArchiveOutput output;
  std::unique_ptr<EntryCoder> coder;
  // One salt for all headers: every distinct salt costs the reading side a full key
  // derivation (a quarter of a million hash rounds), so a salt per header would make listing
  // or extracting an archive of many files crawl. The chain still restarts per header.
  SaltSource headerSalts;
  std::unique_ptr<AesHeaderEncryptor> headerEncryptor;
  StreamEncryptor dataEncryptor;
  u8 dataSalt[kSaltSize] = {};
  std::vector<FileBlock> blocks;  // one per entry, all but sizes and checksums
  std::vector<size_t> extraEntry;       // the entry index of each extra
  std::vector<FileBlock> extraBlocks;   // its service block, checked before writing begins
  bool coderUsed = false;
  bool anyFile = false;
  u64 done = 0, total = 0;
  std::vector<u8> buffer, packed, whole;
};

ArchiveBuilder::ArchiveBuilder(const BuildOptions& options, PackLog& log)
    : options_(options), log_(log) {}

ArchiveBuilder::~ArchiveBuilder() = default;

bool ArchiveBuilder::addPath(const std::string& path) {
  return CollectInput(path, entries_, log_);
}

bool ArchiveBuilder::checkOptions(const std::string& output) {
  if (options_.level < 0 || options_.level > 5) {
    log_.error("the level must be 0 to 5");
    return false;
  }
  if (options_.encryptHeaders && options_.password.empty()) {
    log_.error("encrypted headers need a password");
    return false;
  }
  if (options_.volumeSize && options_.newVolumeNames && !HasVolumeNumber(output)) {
    log_.error("new volume names count a number in the name: call the output e.g. "
               "'setup.part1.exe' or use old volume names");
    return false;
  }
  std::string error;
  if (!CheckCarrier(options_.carrier, error)) {
    log_.error(error);
    return false;
  }
  return true;
}

void ArchiveBuilder::excludeOutput(const std::string& output) {
  // An archive left by an earlier run inside the inputs would be truncated and then packed.
  std::error_code ec;
  if (!std::filesystem::exists(output, ec)) return;
  std::erase_if(entries_, [&](const InputEntry& e) {
    std::error_code same;
    if (e.directory || !std::filesystem::equivalent(e.source, output, same)) return false;
    log_.warning("skipped '" + e.source.string() + "': it is the output");
    return true;
  });
}

bool ArchiveBuilder::writeComment(Run& run) {
  CommentPayload payload;
  std::string error;
  if (!MakeCommentPayload(*options_.script, payload, error)) {
    log_.error(error);
    return false;
  }
  if (payload.bytes.empty()) {
    log_.warning("the script is empty; the archive gets no comment");
    return true;
  }
  FileBlock block = CommentBlock(std::span<const u8>(payload.bytes));
  if (payload.unicode) block.attributes = kServiceUnicodeText;
  // With encrypted headers the script is as secret as the names: its data is encrypted too.
  // The installer reads its script from the first volume only.
  return writeServiceBlock(run, block, payload.bytes, options_.encryptHeaders, false);
}

bool ArchiveBuilder::writeServiceBlock(Run& run, FileBlock& block, std::vector<u8>& bytes,
                                       bool encrypt, bool mayStartVolume) {
  block.unpackVersion = kVersion;
  if (encrypt) {
    block.flags |= fileflag::kEncrypted;
    block.salt.emplace();
    std::copy(run.dataSalt, run.dataSalt + kSaltSize, block.salt->begin());
    if (!run.dataEncryptor.begin(options_.password, run.dataSalt) ||
        !run.dataEncryptor.process(bytes, true)) {
      log_.error("encryption failed");
      return false;
    }
    block.packedSize = bytes.size();
  }
  return run.output.writeBlock(block, bytes, mayStartVolume);
}

bool ArchiveBuilder::placeExtras(Run& run) {
  run.extraEntry.clear();
  run.extraBlocks.clear();
  for (const EntryExtra& extra : options_.extras) {
    std::string name = extra.entry;
    std::replace(name.begin(), name.end(), '/', '\\');
    while (!name.empty() && name.back() == '\\') name.pop_back();
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const InputEntry& e) { return e.name == name; });
    const char* what = extra.kind == EntryExtra::Kind::kStream ? "stream" : "security descriptor";
    if (it == entries_.end()) {
      log_.error(std::string("the ") + what + " is for '" + extra.entry +
                 "', which is no entry of the archive");
      return false;
    }
    FileBlock block;
    bool valid = extra.kind == EntryExtra::Kind::kStream
                     ? MakeStreamBlock(extra.streamName, extra.data, block)
                     : MakeSecurityBlock(extra.data, block);
    if (!valid) {
      log_.error(extra.kind == EntryExtra::Kind::kStream
                     ? "the stream for '" + extra.entry + "' has an invalid name or is too large"
                     : "the security descriptor for '" + extra.entry +
                           "' is not a valid self-relative descriptor");
      return false;
    }
    run.extraEntry.push_back(size_t(it - entries_.begin()));
    run.extraBlocks.push_back(std::move(block));
  }
  return true;
}

bool ArchiveBuilder::writeExtras(Run& run, size_t index) {
  for (size_t i = 0; i < options_.extras.size(); i++) {
    if (run.extraEntry[i] != index) continue;
    std::vector<u8> bytes = options_.extras[i].data;
    // A stream is file content: with a password it is as secret as the file's data.
    if (!writeServiceBlock(run, run.extraBlocks[i], bytes, !options_.password.empty(), true))
      return false;
  }
  return true;
}

bool ArchiveBuilder::writeFolder(Run& run, const InputEntry& entry) {
  FileBlock& block = run.blocks[size_t(&entry - entries_.data())];
  totals_.folders++;
  return run.output.writeBlock(block, {}, true);
}

void ArchiveBuilder::hintNextFile(Run& run, size_t index) {
  for (size_t i = index + 1; i < entries_.size(); i++) {
    const InputEntry& next = entries_[i];
    if (next.directory || next.size == 0) continue;
    std::FILE* f = std::fopen(next.source.c_str(), "rb");
    if (f == nullptr) return;
    std::vector<u8> head(kHintBytes);
    size_t n = std::fread(head.data(), 1, head.size(), f);
    std::fclose(f);
    run.coder->hintNextFile(head.data(), n);
    return;
  }
}

bool ArchiveBuilder::writeFile(Run& run, size_t index) {
  const InputEntry& entry = entries_[index];
  FileBlock block = run.blocks[index];
  const bool hasData = entry.size > 0;
  const bool encrypted = hasData && !options_.password.empty();
  if (options_.solid && run.anyFile) block.flags |= fileflag::kSolid;
  run.anyFile = true;
  block.method = hasData ? run.coder->method() : '0';
  block.unpackedSize = entry.size;
  block.largeSizes = entry.size >= kLargeSizeFrom;
  if (encrypted) {
    block.flags |= fileflag::kEncrypted;
    block.salt.emplace();
    std::copy(run.dataSalt, run.dataSalt + kSaltSize, block.salt->begin());
  }
  totals_.files++;

  std::FILE* f = std::fopen(entry.source.c_str(), "rb");
  if (f == nullptr) {
    log_.report(exitcode::kOpen, "cannot open '" + entry.source.string() + "'");
    return false;
  }
  bool coded = hasData && block.method != '0';
  // A small file outside a solid stream is packed whole first and stored when packing does
  // not make it smaller; the coder starts afresh with every such file anyway.
  const bool trial = coded && !options_.solid && entry.size <= kTrialSize;

  u32 crc = kCrc32Start;
  u64 size = 0;
  bool ok = true;
  auto emit = [&](bool last) {
    if (encrypted && !run.dataEncryptor.process(run.packed, last)) {
      log_.error("encryption failed");
      return false;
    }
    bool written = run.output.writeData(run.packed.data(), run.packed.size());
    run.packed.clear();
    return written;
  };
  auto begin = [&]() {
    if (!run.output.beginEntry(block, encrypted ? 16 : 1)) return false;
    if (encrypted && !run.dataEncryptor.begin(options_.password, run.dataSalt)) {
      log_.error("encryption failed");
      return false;
    }
    return true;
  };
  if (!trial) {
    ok = begin();
    if (ok && coded) {
      run.coder->beginFile(options_.solid && run.coderUsed);
      run.coderUsed = true;
    }
  }
  // Trial: the file's bytes gather in `whole` and are coded at the end.
  std::vector<u8>& whole = run.whole;
  whole.clear();
  while (ok) {
    size_t n = std::fread(run.buffer.data(), 1, run.buffer.size(), f);
    if (n > 0) {
      crc = Crc32Update(crc, run.buffer.data(), n);
      size += n;
      if (trial) {
        whole.insert(whole.end(), run.buffer.data(), run.buffer.data() + n);
      } else {
        if (coded)
          run.coder->feed(run.buffer.data(), n, run.packed);
        else
          run.packed.insert(run.packed.end(), run.buffer.data(), run.buffer.data() + n);
        ok = emit(false);
      }
      run.done += n;
      if (options_.progress) options_.progress(run.done, run.total);
    }
    if (n < run.buffer.size()) {
      if (std::ferror(f)) {
        log_.error("read error in '" + entry.source.string() + "'");
        ok = false;
      }
      break;
    }
  }
  std::fclose(f);
  if (!ok) return false;
  if (trial) {
    run.coder->beginFile(false);
    run.coderUsed = true;
    run.coder->feed(whole.data(), whole.size(), run.packed);
    run.coder->endFile(run.packed);
    if (run.packed.size() >= whole.size()) {
      block.method = '0';
      run.packed.assign(whole.begin(), whole.end());
    }
    if (!begin()) return false;
  } else if (coded) {
    if (options_.solid) hintNextFile(run, index);
    run.coder->endFile(run.packed);
  }
  if (!emit(true)) return false;
  if (size != entry.size)
    log_.warning("'" + entry.source.string() + "' changed size while it was being packed");
  if (!run.output.endEntry(size, ~crc)) return false;
  totals_.inputBytes += size;
  totals_.packedBytes += run.output.entryPackedSize();
  return true;
}

bool ArchiveBuilder::write(const std::string& output) {
  volumes_.clear();
  totals_ = {};
  if (!checkOptions(output)) return false;
  excludeOutput(output);
  if (!SortInputs(entries_, log_)) return false;

  Run run(log_);
  run.coder = MakeEntryCoder(options_.level, options_.filters,
                             options_.usePpm ? &options_.ppm : nullptr);
  run.buffer.resize(kReadChunk);
  if (!placeExtras(run)) return false;

  // Every name is checked before anything is written.
  run.blocks.resize(entries_.size());
  for (size_t i = 0; i < entries_.size(); i++) {
    const InputEntry& e = entries_[i];
    FileBlock& b = run.blocks[i];
    std::string error;
    if (!SetEntryName(e.name, b, error)) {
      log_.error("'" + e.source.string() + "': " + error);
      return false;
    }
    u64 time = e.fileTime;
    if (options_.timeLimit && time > *options_.timeLimit) time = *options_.timeLimit;
    EntryTime t = MakeEntryTime(time);
    b.dosTime = t.dosTime;
    if (t.extended) {
      b.extendedTimes = true;
      b.times[kModifiedTime] = t.modified;
    }
    b.hostSystem = kHostWindows;
    b.unpackVersion = kVersion;
    b.method = '0';
    if (e.directory) {
      b.flags = fileflag::kDirectoryMask;
      b.attributes = kAttrDirectory;
    } else {
      b.attributes = kAttrArchive | (e.readOnly ? kAttrReadOnly : 0);
      run.total += e.size;
    }
  }

  SaltSource randomSalts;
  SaltSource& salts = options_.salts ? *options_.salts : randomSalts;
  OutputSettings settings;
  settings.path = output;
  settings.carrier = options_.carrier;
  settings.volumeSize = options_.volumeSize;
  settings.newNumbering = options_.newVolumeNames;
  if (options_.solid) settings.mainFlags |= mainflag::kSolid;
  if (!options_.password.empty()) {
    u8 headerSalt[kSaltSize];
    if (!salts.next(run.dataSalt) || !salts.next(headerSalt)) {
      log_.error("no random salt: the random generator failed");
      return false;
    }
    if (options_.encryptHeaders) {
      settings.mainFlags |= mainflag::kEncryptedHeaders;
      run.headerSalts.setFixed(headerSalt);
      // Version 29 headers derive their keys without handsOff.
      run.headerEncryptor =
          std::make_unique<AesHeaderEncryptor>(options_.password, false, run.headerSalts);
      settings.headerEncryptor = run.headerEncryptor.get();
    }
  }

  if (!run.output.open(settings)) return false;
  if (options_.script && !writeComment(run)) return false;
  for (size_t i = 0; i < entries_.size(); i++) {
    bool ok = entries_[i].directory ? writeFolder(run, entries_[i]) : writeFile(run, i);
    if (!ok || !writeExtras(run, i)) return false;
  }
  if (!run.output.finish()) return false;
  volumes_ = run.output.paths();
  return true;
}
