/*
 * Makes archive names safe to create locally. Strip does the prefix peeling for both forms, and
 * the public wrappers return a pointer into the caller's own name, copying it only when a
 * destination is given. IsNameValid and SanitizeName apply the same character rules, one reporting
 * and one replacing with '_'.
 */
#include "fs/safe_name.h"

#include "base/wide_path.h"
#include "fs/char_step.h"

namespace {

constexpr size_t kMaxCopy = 1024;

template <class C>
bool Sep(C c) {
  return IsSeparator(char16_t(c));
}

template <class C>
const C* Strip(const C* name, bool wide) {
  // 1. The last "\..\" anywhere wins: nothing before it may survive.
  const C* start = name;
  for (const C* p = name; *p; p = Step(p))
    if (Sep(p[0]) && p[1] == '.' && p[2] == '.' && Sep(p[3])) start = p + 4;

  // 2. Peel drive prefixes, share roots and runs of separators and dots until none is left.
  const C* n = start;
  while (*n != 0) {
    const C* s = n;
    bool drive = false;
    if (s[1] == ':') {  // s[0] is not the terminator here
      s += 2;
      drive = true;
    }
    // In the 8-bit form a share root right after a drive prefix is not peeled here.
    if ((wide || !drive) && s[0] == '\\' && s[1] == '\\') {
      const C* server = s + 2;
      while (*server && *server != '\\') server = Step(server);
      if (*server == '\\') {
        const C* share = server + 1;
        while (*share && *share != '\\') share = Step(share);
        if (*share == '\\') s = share + 1;
      }
    }
    const C* lastSep = nullptr;
    // Plain t++ is enough because only single-byte '.' and separators are crossed. "..\.\x" ends
    // at "x", while ".hidden" has no separator and keeps its dot.
    for (const C* t = s; *t == '.' || Sep(*t); t++)
      if (Sep(*t)) lastSep = t;
    if (lastSep) s = lastSep + 1;
    // Ends when a pass peels nothing, so stacked prefixes such as "c:\\srv\sh\..\" all go in turn.
    if (s == n) break;
    n = s;
  }

  // 3. Two dots alone still name the parent.
  if (n[0] == '.' && n[1] == '.' && n[2] == 0) n += 2;
  return n;
}

template <class C>
void CopyResult(const C* result, C* dest, size_t size) {
  if (dest == nullptr) return;
  // The copy is bounded by the smaller of size and 1024.
  CopyPrefix(dest, result, Length(result), size < kMaxCopy ? size : kMaxCopy);
}

}  // namespace

const char* StripUnsafePrefix(const char* name, char* dest, size_t size) {
  const char* r = Strip(name, false);
  CopyResult(r, dest, size);
  return r;
}

const char16_t* StripUnsafePrefix(const char16_t* name, char16_t* dest, size_t size) {
  const char16_t* r = Strip(name, true);
  CopyResult(r, dest, size);
  return r;
}

namespace {
bool IsReserved(char c) {
  return c == '?' || c == '*' || c == '<' || c == '>' || c == '|' || c == '"';
}
}  // namespace

bool IsNameValid(const char* name) {
  if (name[0] == 0) return false;
  int index = 0;
  // index counts characters, not bytes, so ':' is allowed only as the second character of a drive
  // prefix such as "x:".
  for (const char* p = name; *p; p = Step(p), index++) {
    if (IsLeadByte(*p)) continue;
    char c = *p;
    if (c == ':' && index >= 2) return false;
    if (u8(c) < 0x20 || IsReserved(c)) return false;
    // p[1] is in bounds because c is not the terminator.
    if (c == ' ' && Sep(p[1])) return false;
  }
  return true;
}

void SanitizeName(char* name, bool extended) {
  int index = 0;
  for (char* p = name; *p; p = NextChar(p), index++) {
    if (IsLeadByte(*p)) continue;
    char c = *p;
    // Without `extended` only ? and * of the reserved set are replaced, so the result may still
    // fail IsNameValid.
    bool bad = extended ? (IsReserved(c) || u8(c) < 0x20) : (c == '?' || c == '*');
    if (bad || (c == ':' && index >= 2) || (c == ' ' && Sep(p[1]))) *p = '_';
  }
}
