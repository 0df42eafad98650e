// The name rules of file and service blocks: the capped name field, the narrow name, the
// Unicode forms (UTF-8 when the field has no zero byte, else narrow + zero + compact
// encoding), and for file blocks the separator rules.
#include <cstring>
#include <string_view>

#include "archive/block_parser.h"
#include "archive/name_decoder.h"
#include "fs/text.h"

namespace {

void NormaliseSeparators(char* name, char16_t* wideName) {
  // Walked by character: a trail byte may have the value of '\' or ':'.
  for (char* p = name; *p != 0; p = NextChar(p)) {
    if (*p == '/' || *p == '\\')
      *p = '\\';
    else if (*p == ':')
      *p = '_';
  }
  for (char16_t* p = wideName; *p != 0; p++) {
    if (*p == u'/' || *p == u'\\')
      *p = u'\\';
    else if (*p == u':')
      *p = u'_';
  }
}

}  // namespace

void ParseFileName(HeaderBuffer& buffer, FileHeader& f) {
  // The field as taken, with its terminator; also the narrow name N that compact runs index.
  u8 field[kNameFieldLimit + 1];
  size_t taken = f.nameLength < kNameFieldLimit ? f.nameLength : kNameFieldLimit;
  buffer.getBytes(field, taken);
  field[taken] = 0;

  const char* text = reinterpret_cast<const char*>(field);
  size_t length = strnlen(text, taken);
  size_t narrow = length < kNameSize - 1 ? length : kNameSize - 1;
  std::memcpy(f.name, field, narrow);
  f.name[narrow] = 0;
  f.wideName[0] = 0;

  if (f.isService()) return;

  if (f.flags & fileflag::kUnicodeName) {
    if (length == f.nameLength) {
      Utf8ToUtf16(std::string_view(text, length), f.wideName, kNameSize - 1);
      (void)ToAnsi(f.wideName, f.name, kNameSize - 1);
      (void)AnsiToOem(f.name, f.name, kNameSize - 1);
    } else {
      size_t start = length + 1;
      size_t available = taken > start ? taken - start : 0;
      NameDecoder decoder;
      decoder.decode(field, taken + 1, field + start, available, f.nameLength - start,
                     f.wideName, kNameSize);
    }
    if (f.wideName[0] == 0) f.flags &= u16(~fileflag::kUnicodeName);
  }
  NormaliseSeparators(f.name, f.wideName);
}
