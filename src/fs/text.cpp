/*
 * Performs the text conversions through the platform code-page calls into std::string or
 * std::u16string. StoreNarrow or StoreWide then store the result into the caller's buffer, cutting
 * it on a character boundary and reporting whether anything was lost. The ANSI lead-byte table is
 * filled on first use by Dbcs. IsLeadByte, NextChar and CopyBounded read that table, and
 * SetDbcsTable replaces it.
 */
#include "fs/text.h"

#include <string>

#include "platform/codepage.h"

namespace {

constexpr size_t kScratchUnits = 1024;

// All false until InitDbcsTable or SetDbcsTable runs; Dbcs checks g_dbcsReady first.
DbcsTable g_dbcs;
bool g_dbcsReady = false;

std::string_view ViewOf(const char* text) { return text ? std::string_view(text) : std::string_view(); }
std::u16string_view ViewOf(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// Length of the longest prefix of `text` that has at most `limit` bytes and ends on a
// character boundary under the lead-byte table `lead` (none: single bytes only).
size_t WholeBytes(std::string_view text, size_t limit, const bool* lead) {
  if (text.size() <= limit) return text.size();
  if (lead == nullptr) return limit;
  size_t i = 0;
  while (i < text.size()) {
    // A lead byte as the last byte counts as one, as in NextChar. With limit 3 and "a", a pair and
    // "b": i goes 1, then 3, then "b" would reach 4, so the result is 3.
    size_t n = lead[u8(text[i])] && i + 1 < text.size() ? 2 : 1;
    if (i + n > limit) break;
    i += n;
  }
  return i;
}

// The same for UTF-16: a surrogate pair is not split.
size_t WholeUnits(std::u16string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t n = limit;
  // A high surrogate at the cut would lose its low half, so one unit fewer is kept.
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) n--;
  return n;
}

// nullptr when the code page has no lead bytes lets WholeBytes cut at exactly the limit.
const bool* AnsiLeadBytes() { return Dbcs().inUse ? Dbcs().lead : nullptr; }

bool StoreNarrow(const std::string& s, char* dest, size_t size, const bool* lead) {
  // size - 1 needs size > 0, which ToAnsi and Recode check before calling.
  size_t n = WholeBytes(s, size - 1, lead);
  s.copy(dest, n);
  dest[n] = 0;
  // False exactly when the text was cut.
  return n == s.size();
}

bool StoreWide(const std::u16string& s, char16_t* dest, size_t size) {
  size_t n = WholeUnits(s, size - 1);
  s.copy(dest, n);
  dest[n] = 0;
  return n == s.size();
}

// Converts between the two 8-bit code pages through UTF-16, bounded by the target's
// lead bytes.
bool Recode(os::CodePage from, os::CodePage to, const char* text, char* dest, size_t size) {
  if (size == 0) return false;
  std::u16string wide;
  std::string out;
  bool ok = os::CodePageToWide(from, ViewOf(text), wide) && os::WideToCodePage(to, wide, out);
  if (!ok) {
    dest[0] = 0;
    return false;
  }
  bool lead[256];
  // The target's own lead bytes, not the ANSI table, so OEM output is cut on OEM character
  // boundaries.
  os::LeadBytes(to, lead);
  return StoreNarrow(out, dest, size, lead);
}

}  // namespace

const DbcsTable& Dbcs() {
  if (!g_dbcsReady) InitDbcsTable();
  return g_dbcs;
}

void InitDbcsTable() {
  DbcsTable t;
  os::LeadBytes(os::CodePage::kAnsi, t.lead);
  // inUse becomes true if any byte value is a lead byte.
  for (bool b : t.lead) t.inUse |= b;
  SetDbcsTable(t);
}

void SetDbcsTable(const DbcsTable& table) {
  g_dbcs = table;
  g_dbcsReady = true;
}

bool ToAnsi(std::u16string_view text, char* dest, size_t size) {
  if (size == 0) return false;
  // Emptied first so a failed conversion leaves an empty text.
  dest[0] = 0;
  std::string out;
  if (!os::WideToCodePage(os::CodePage::kAnsi, text, out)) return false;
  return StoreNarrow(out, dest, size, AnsiLeadBytes());
}

bool ToAnsi(const char16_t* text, char* dest, size_t size) { return ToAnsi(ViewOf(text), dest, size); }

bool FromAnsi(std::string_view text, char16_t* dest, size_t size) {
  if (size == 0) return false;
  dest[0] = 0;
  std::u16string out;
  if (!os::CodePageToWide(os::CodePage::kAnsi, text, out)) return false;
  return StoreWide(out, dest, size);
}

bool FromAnsi(const char* text, char16_t* dest, size_t size) { return FromAnsi(ViewOf(text), dest, size); }

bool OemToAnsi(const char* text, char* dest, size_t size) {
  return Recode(os::CodePage::kOem, os::CodePage::kAnsi, text, dest, size);
}

bool AnsiToOem(const char* text, char* dest, size_t size) {
  return Recode(os::CodePage::kAnsi, os::CodePage::kOem, text, dest, size);
}

size_t Utf8ToUtf16(std::string_view text, char16_t* dest, size_t size) {
  if (size == 0) return 0;
  const size_t room = size - 1;
  size_t out = 0, i = 0;
  // -1 covers both the end of text and a byte outside 80h..BFh.
  auto cont = [&](size_t k) -> int {  // continuation byte k after the lead, or -1
    if (i + k >= text.size()) return -1;
    u8 c = u8(text[i + k]);
    return c >= 0x80 && c <= 0xBF ? (c & 0x3F) : -1;
  };
  while (i < text.size()) {
    u8 b = u8(text[i]);
    if (b == 0) break;
    u32 cp;
    size_t len;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if (b >= 0xC0 && b <= 0xDF) {
      int c1 = cont(1);
      if (c1 < 0) break;
      // C3 A9 gives (3 << 6) | 29h = E9h.
      cp = (u32(b & 0x1F) << 6) | u32(c1);
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      // Each later continuation byte is read only when the earlier ones were valid.
      int c1 = cont(1), c2 = c1 < 0 ? -1 : cont(2);
      if (c2 < 0) break;
      cp = (u32(b & 0x0F) << 12) | (u32(c1) << 6) | u32(c2);
      len = 3;
    } else if (b >= 0xF0 && b <= 0xF7) {
      int c1 = cont(1), c2 = c1 < 0 ? -1 : cont(2), c3 = c2 < 0 ? -1 : cont(3);
      if (c3 < 0) break;
      cp = (u32(b & 0x07) << 18) | (u32(c1) << 12) | (u32(c2) << 6) | u32(c3);
      len = 4;
    } else {
      // A continuation byte in lead position, or F8h..FFh, ends decoding.
      break;
    }
    if (cp < 0x10000) {
      // Checked before writing, so a character that does not fit ends decoding instead of being
      // written halfway.
      if (out + 1 > room) break;
      dest[out++] = char16_t(cp);
    } else {
      if (out + 2 > room || cp > 0x10FFFF) break;
      // U+1F600 gives F600h after subtracting 10000h: 3Dh high gives D83D, 200h low gives DE00.
      dest[out++] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
      dest[out++] = char16_t(0xDC00 + (cp & 0x3FF));
    }
    i += len;
  }
  // room is size - 1, so this slot always exists.
  dest[out] = 0;
  return out;
}

size_t Utf8ToUtf16(const char* text, char16_t* dest, size_t size) {
  return Utf8ToUtf16(ViewOf(text), dest, size);
}

const char16_t* AnsiScratch(const char* text) {
  static char16_t buffers[4][kScratchUnits];
  static int next = 0;
  char16_t* b = buffers[next];
  // & 3 wraps the index through 0..3.
  next = (next + 1) & 3;
  FromAnsi(text, b, kScratchUnits);
  return b;
}

const char* OemToAnsiScratch(const char* text) {
  static char buffer[kScratchUnits];
  // Each call overwrites the previous result.
  OemToAnsi(text, buffer, kScratchUnits);
  return buffer;
}

void CopyBounded(char* dest, const char* text, size_t size) {
  if (size == 0) return;
  std::string_view s = ViewOf(text);
  // Uses the ANSI lead bytes, so a pair at the cut is dropped whole.
  size_t n = WholeBytes(s, size - 1, AnsiLeadBytes());
  for (size_t i = 0; i < n; i++) dest[i] = s[i];  // may overlap only when dest == text
  dest[n] = 0;
}

void CopyBounded(char16_t* dest, const char16_t* text, size_t size) {
  if (size == 0) return;
  std::u16string_view s = ViewOf(text);
  // Cuts at size - 1 units without looking at surrogate pairs, unlike FromAnsi.
  size_t n = s.size() < size ? s.size() : size - 1;
  for (size_t i = 0; i < n; i++) dest[i] = s[i];
  dest[n] = 0;
}
