/*
 * Builds stored service blocks for one alternate stream or a security descriptor, writes them
 * through BlockWriter, and parses the two command-line option forms. A stream name from an option
 * is decoded from UTF-8 and then checked by the same IsValidStreamName as a direct call.
 */
#include "pack/service_blocks.h"

#include "archive/security_descriptor.h"
#include "fs/text.h"
#include "pack/name_field.h"

bool IsValidStreamName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxStreamNameUnits) return false;
  for (char16_t c : name)
    if (c == 0 || c == u'\\' || c == u'/' || c == u':') return false;
  return true;
}

bool MakeStreamBlock(std::u16string_view name, std::span<const u8> content, FileBlock& block) {
  // Content must fit in 32 bits, since service blocks carry no high size field.
  if (!IsValidStreamName(name) || content.size() > 0xFFFFFFFFu) return false;
  std::vector<u8> serviceData;
  serviceData.reserve(2 * (name.size() + 1));
  // The service data is a ':' unit followed by the name, both in UTF-16LE; "ab" becomes 3A 00 61
  // 00 62 00.
  serviceData.push_back(u8(':'));
  serviceData.push_back(0);
  for (char16_t c : name) {
    serviceData.push_back(u8(c));
    serviceData.push_back(u8(c >> 8));
  }
  block = ServiceBlock("STM", content, serviceData);
  return true;
}

bool MakeSecurityBlock(std::span<const u8> descriptor, FileBlock& block) {
  if (!IsValidSecurityDescriptor(descriptor.data(), descriptor.size())) return false;
  block = ServiceBlock("ACL", descriptor);
  return true;
}

bool WriteStreamBlock(BlockWriter& writer, std::u16string_view name,
                      std::span<const u8> content) {
  FileBlock block;
  return MakeStreamBlock(name, content, block) && writer.writeFileBlock(block, content);
}

bool WriteSecurityBlock(BlockWriter& writer, std::span<const u8> descriptor) {
  FileBlock block;
  return MakeSecurityBlock(descriptor, block) && writer.writeFileBlock(block, descriptor);
}

bool ParseStreamOption(std::string_view text, StreamOption& option) {
  size_t equals = text.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view left = text.substr(0, equals), file = text.substr(equals + 1);
  // Splitting at the last ':' lets ENTRY itself contain ':', while NAME cannot.
  size_t colon = left.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view entry = left.substr(0, colon), name = left.substr(colon + 1);
  // Capping the name at 4 bytes per allowed unit keeps its decode inside wide, since each input
  // byte yields at most one UTF-16 unit.
  if (entry.empty() || file.empty() || name.empty() || name.size() > 4 * kMaxStreamNameUnits)
    return false;
  char16_t wide[4 * kMaxStreamNameUnits + 2];
  size_t units = Utf8ToUtf16(name, wide, sizeof wide / sizeof wide[0]);
  std::u16string decoded(wide, units);
  // Decoding stops at the first byte that is no UTF-8: only a whole decode counts.
  std::vector<u8> again = EncodeUtf8(decoded);
  // Re-encoding must give back exactly the input bytes; a decode that was cut short yields a
  // shorter string and fails here.
  if (std::string_view(reinterpret_cast<const char*>(again.data()), again.size()) != name)
    return false;
  if (!IsValidStreamName(decoded)) return false;
  option.entry = std::string(entry);
  option.name = std::move(decoded);
  option.dataFile = std::string(file);
  return true;
}

bool ParseSecurityOption(std::string_view text, SecurityOption& option) {
  size_t equals = text.find('=');
  // A '=' at the start or end would leave the entry or the file part empty.
  if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size()) return false;
  option.entry = std::string(text.substr(0, equals));
  option.descriptorFile = std::string(text.substr(equals + 1));
  return true;
}
