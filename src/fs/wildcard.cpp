#include "fs/wildcard.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "fs/path_name.h"
#include "fs/text.h"
#include "fs/text_case.h"
#include "platform/codepage.h"

namespace {

constexpr size_t kPathUnits = 1024;

// Upper-casing of a byte taken as a code point 0..255. A capital outside that range (the
// capitals of y with diaeresis and of micro) would be cut to an unrelated byte, so such
// bytes stay as they are.
const u8* UpperTable() {
  static u8 table[256];
  static bool ready = false;
  if (!ready) {
    for (int b = 0; b < 256; b++) {
      char16_t u = os::UpperWide(char16_t(b));
      table[b] = u < 256 ? u8(u) : u8(b);
    }
    ready = true;
  }
  return table;
}

bool Equal(std::string_view a, std::string_view b, bool caseSensitive) {
  return caseSensitive ? a == b : CompareNoCase(a, b) == 0;
}

// The state of one MatchWildcard call. A mask with several stars would retry the same
// (mask, name) positions over and over; those that failed once are remembered, which
// bounds the work by mask length times name length squared.
struct Matcher {
  const char* mask0;
  const char* name0;
  size_t nameSpan;
  bool cs;
  const u8* up;
  std::vector<bool> failed;  // (mask offset, name offset), made on the first nested star

  bool Match(const char* mask, const char* name);
  bool Retry(const char* mask, const char* name) {
    if (failed.empty()) return Match(mask, name);
    size_t key = size_t(mask - mask0) * nameSpan + size_t(name - name0);
    if (failed[key]) return false;
    bool ok = Match(mask, name);
    if (!ok) failed[key] = true;
    return ok;
  }
};

bool Matcher::Match(const char* mask, const char* name) {
  for (;;) {
    u8 m = u8(*mask), c = u8(*name);
    if (!cs) {
      m = up[m];
      c = up[c];
    }
    if (m == 0) return c == 0;
    if (m == '?') {
      if (c == 0) return false;
      mask++;
      name = NextChar(name);
      continue;
    }
    bool maskPair = IsLeadByte(*mask), namePair = IsLeadByte(*name);
    if (maskPair || namePair) {  // a double-byte character matches itself only, byte for byte
      if (maskPair && namePair && mask[1] == name[1] && mask[0] == name[0] && mask[1] != 0) {
        mask += 2;
        name += 2;
        continue;
      }
      if (m != '*') return false;
    }
    if (m == c) {
      mask++;
      name++;
      continue;
    }
    if (m == '.' && (c == 0 || c == '\\')) {
      mask++;
      continue;
    }
    if (m != '*') return false;

    mask++;
    if (*mask == 0) return true;
    if (mask[0] == '.' && mask[1] == '*' && mask[2] == 0) return true;
    if (*mask == '.') {
      const char* dot = std::strchr(name, '.');
      if (mask[1] == 0) return dot == nullptr || dot[1] == 0;
      if (dot != nullptr) {
        name = dot;
        if (std::strpbrk(mask, "*?") == nullptr && std::strchr(dot + 1, '.') == nullptr)
          return Equal(mask + 1, dot + 1, cs);
      }
    }
    if (failed.empty() && std::strchr(mask, '*') != nullptr)
      failed.assign((std::strlen(mask0) + 1) * nameSpan, false);
    for (const char* p = name; *p; p = NextChar(p))
      if (Retry(mask, p)) return true;
    return false;
  }
}

}  // namespace

bool MatchWildcard(const char* mask, const char* name, bool caseSensitive) {
  Matcher m{mask, name, std::strlen(name) + 1, caseSensitive, UpperTable(), {}};
  return m.Match(mask, name);
}

bool MatchName(const char* mask, const char* name, u32 mode) {
  u32 rule = mode & 0xFFFF;
  bool cs = (mode & kMatchCaseSensitive) != 0;
  if (rule != kMatchNames) {
    if (rule != kMatchExact && rule != kMatchExactFolder) {
      size_t n = std::strlen(mask);
      if (std::strlen(name) >= n && Equal(std::string_view(name, n), mask, cs) &&
          (name[n] == 0 || IsSeparator(char16_t(name[n]))))
        return true;
    }
    if (rule == kMatchFolderPrefix) return false;
    char maskFolder[kPathUnits], nameFolder[kPathUnits];
    FolderPartOf(mask, maskFolder, kPathUnits);
    FolderPartOf(name, nameFolder, kPathUnits);
    if (rule == kMatchExact || rule == kMatchExactFolder) {
      if (!Equal(maskFolder, nameFolder, cs)) return false;
    } else if (rule == kMatchSubfolders || rule == kMatchSubfoldersWild) {
      if (HasWildcards(std::string_view(maskFolder))) return MatchWildcard(mask, name, cs);
      if (rule == kMatchSubfolders || HasWildcards(std::string_view(mask))) {
        size_t n = std::strlen(maskFolder);
        if (n != 0 && (std::strlen(nameFolder) < n ||
                       !Equal(std::string_view(nameFolder, n), maskFolder, cs)))
          return false;
      } else if (!Equal(maskFolder, nameFolder, cs)) {
        return false;
      }
    }
  }
  const char* maskName = NamePart(mask);
  const char* entryName = NamePart(name);
  if (CompareNoCaseN(entryName, "__vyk_", 6) == 0) return false;  // our temporary files
  if (rule == kMatchExact) return Equal(maskName, entryName, cs);
  return MatchWildcard(maskName, entryName, cs);
}
