// Text in its three forms: 8-bit in the ANSI code page, 8-bit in the OEM code page (names in
// archive headers) and UTF-16; UTF-8 is only read. Every conversion takes the destination
// size in destination units, never writes past it, and leaves a terminated text.
#pragma once
#include <cstddef>
#include <string_view>

#include "base/types.h"

// Lead bytes of the ANSI code page, filled from the system on first use.
struct DbcsTable {
  bool lead[256] = {};
  bool inUse = false;  // the code page has characters longer than one byte
};
const DbcsTable& Dbcs();
// Refills the table from the system (after the code pages were changed); tests may pass a
// table of their own to exercise double-byte rules on any system.
void InitDbcsTable();
void SetDbcsTable(const DbcsTable& table);

inline bool IsLeadByte(char c) {
  const DbcsTable& t = Dbcs();
  return t.inUse && t.lead[u8(c)];
}
// Steps over one character: a lead byte and its trail byte together. Never steps over the
// terminator (a lead byte just before it counts as one character).
inline const char* NextChar(const char* p) {
  if (*p == 0) return p;
  return IsLeadByte(*p) && p[1] != 0 ? p + 2 : p + 1;
}
inline char* NextChar(char* p) { return const_cast<char*>(NextChar(static_cast<const char*>(p))); }

// UTF-16 to the ANSI code page. A result longer than size - 1 bytes is cut after its last
// whole character and the call returns false; otherwise true. size 0 writes nothing.
bool ToAnsi(const char16_t* text, char* dest, size_t size);
bool ToAnsi(std::u16string_view text, char* dest, size_t size);
// ANSI to UTF-16, cut at size - 1 units (never inside a surrogate pair) with false.
bool FromAnsi(const char* text, char16_t* dest, size_t size);
bool FromAnsi(std::string_view text, char16_t* dest, size_t size);

// Between the two 8-bit code pages; `text` and `dest` may be the same buffer.
bool OemToAnsi(const char* text, char* dest, size_t size);
bool AnsiToOem(const char* text, char* dest, size_t size);

// UTF-8 to UTF-16 with the archive's rules: decoding ends at the first byte that is neither
// a valid lead byte nor followed by its continuation bytes, at a zero byte, at the end of
// `text`, or when the next character does not fit in size - 1 units. Overlong forms and
// surrogate code points pass. Returns the number of units written before the terminator.
size_t Utf8ToUtf16(std::string_view text, char16_t* dest, size_t size);
size_t Utf8ToUtf16(const char* text, char16_t* dest, size_t size);

// The UTF-16 form of an 8-bit text in one of four rotating buffers of 1024 units: a result
// stays valid for the next three calls.
const char16_t* AnsiScratch(const char* text);
// The ANSI form of an OEM text in one static buffer of 1024 bytes.
const char* OemToAnsiScratch(const char* text);

// Copies at most size - 1 characters and terminates; size 0 does nothing. The 8-bit form
// does not split a double-byte character.
void CopyBounded(char* dest, const char* text, size_t size);
void CopyBounded(char16_t* dest, const char16_t* text, size_t size);
