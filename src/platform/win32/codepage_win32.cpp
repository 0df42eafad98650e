// Code pages and locale text services through the Win32 calls.
#include <windows.h>

#include "platform/codepage.h"

namespace os {
namespace {

// Any value other than kAnsi selects the OEM page; CP_ACP and CP_OEMCP stand for whatever pages
// the system currently uses.
UINT SystemCodePage(CodePage cp) { return cp == CodePage::kAnsi ? CP_ACP : CP_OEMCP; }
// Relies on wchar_t being 16 bits on Windows; the view carries no terminator, so every call passes
// its length.
const wchar_t* Wide(std::u16string_view s) { return reinterpret_cast<const wchar_t*>(s.data()); }

// Order by UTF-16 code unit, squeezed to -1, 0 or 1.
int OrdinalCompare(std::u16string_view a, std::u16string_view b) {
  int r = a.compare(b);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

}  // namespace

bool WideToCodePage(CodePage cp, std::u16string_view text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  // The first pass has no buffer and returns the byte count needed; the second pass fills a buffer
  // of exactly that size.
  int n = WideCharToMultiByte(SystemCodePage(cp), 0, Wide(text), int(text.size()), nullptr, 0,
                              nullptr, nullptr);
  if (n <= 0) return false;
  out.resize(size_t(n));
  n = WideCharToMultiByte(SystemCodePage(cp), 0, Wide(text), int(text.size()), out.data(), n,
                          nullptr, nullptr);
  // A failed second pass leaves out empty, never half converted.
  if (n <= 0) {
    out.clear();
    return false;
  }
  out.resize(size_t(n));
  return true;
}

bool CodePageToWide(CodePage cp, std::string_view text, std::u16string& out) {
  out.clear();
  if (text.empty()) return true;
  int n = MultiByteToWideChar(SystemCodePage(cp), 0, text.data(), int(text.size()), nullptr, 0);
  if (n <= 0) return false;
  out.resize(size_t(n));
  n = MultiByteToWideChar(SystemCodePage(cp), 0, text.data(), int(text.size()),
                          reinterpret_cast<wchar_t*>(out.data()), n);
  if (n <= 0) {
    out.clear();
    return false;
  }
  out.resize(size_t(n));
  return true;
}

// lead[b] is true when b starts a double-byte character in the current page; a single-byte page
// leaves every entry false.
void LeadBytes(CodePage cp, bool (&lead)[256]) {
  UINT page = cp == CodePage::kAnsi ? GetACP() : GetOEMCP();
  for (int b = 0; b < 256; b++) lead[b] = IsDBCSLeadByteEx(page, BYTE(b)) != 0;
}

// Always false: the system pages cannot be switched here.
bool SelectCodePages(u32, u32) { return false; }

u32 CodePageNumber(CodePage cp) { return cp == CodePage::kAnsi ? GetACP() : GetOEMCP(); }

char16_t UpperWide(char16_t c) {
  // The single-character form of CharUpperW: the character travels in the pointer's low word.
  return char16_t(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(ULONG_PTR(c)))));
}

int CompareNoCaseWide(std::u16string_view a, std::u16string_view b) {
  int r = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, Wide(a),
                         int(a.size()), Wide(b), int(b.size()));
  // CompareStringW returns 0 only on failure, so ordinal order takes over there.
  if (r == 0) return OrdinalCompare(a, b);
  // CSTR_LESS_THAN, CSTR_EQUAL and CSTR_GREATER are 1, 2 and 3, so subtracting CSTR_EQUAL gives
  // -1, 0 or 1.
  return r - CSTR_EQUAL;
}

int CompareNoCaseAnsi(std::string_view a, std::string_view b) {
  int r = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, a.data(),
                         int(a.size()), b.data(), int(b.size()));
  // Same fallback as the wide compare: a failed locale compare uses byte order.
  if (r == 0) {
    int o = a.compare(b);
    return o < 0 ? -1 : o > 0 ? 1 : 0;
  }
  return r - CSTR_EQUAL;
}

}  // namespace os
