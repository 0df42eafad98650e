// The service blocks that carry an entry's Windows extras: one alternate data stream
// ("STM", its name in the service data, its content in the data area) and the security
// descriptor ("ACL", self-relative, in the data area). Each is written right after the
// block of the entry it belongs to, before the next entry. Blocks are stored; the caller may
// change the block (compression, encryption) before writing it.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "pack/block_writer.h"

// Stream names as the packer accepts them: 1 to 255 units, without a zero unit, '\', '/'
// or ':' (the leading ':' is added by the block builder).
constexpr size_t kMaxStreamNameUnits = 255;
bool IsValidStreamName(std::u16string_view name);

// A stored "STM" block for the stream `name` (without ':'); false for an invalid name or
// content of 4 GiB or more (service blocks have no high size fields).
[[nodiscard]] bool MakeStreamBlock(std::u16string_view name, std::span<const u8> content,
                                   FileBlock& block);
// A stored "ACL" block; false unless the bytes are a self-relative descriptor the
// extracting side accepts (IsValidSecurityDescriptor).
[[nodiscard]] bool MakeSecurityBlock(std::span<const u8> descriptor, FileBlock& block);

// Build and write in one step.
[[nodiscard]] bool WriteStreamBlock(BlockWriter& writer, std::u16string_view name,
                                    std::span<const u8> content);
[[nodiscard]] bool WriteSecurityBlock(BlockWriter& writer, std::span<const u8> descriptor);

// Command-line forms. "ENTRY:NAME=DATAFILE": DATAFILE after the first '=', NAME after the
// last ':' before it (stream names hold no ':'), UTF-8. "ENTRY=SDFILE": split at the first
// '='. ENTRY is the entry's name as stored in the archive; none of the parts may be empty.
struct StreamOption {
  std::string entry;
  std::u16string name;
  std::string dataFile;
};
struct SecurityOption {
  std::string entry;
  std::string descriptorFile;
};
[[nodiscard]] bool ParseStreamOption(std::string_view text, StreamOption& option);
[[nodiscard]] bool ParseSecurityOption(std::string_view text, SecurityOption& option);
