/*
 * Implements the path and name helpers in both text forms through templates in the anonymous
 * namespace. The templates walk a text with Step, so a double-byte pair in the 8-bit form is
 * treated as one character. NamePartOf is the base that ExtensionOf and FolderPartOf build on. The
 * copying helpers finish through CopyPrefix or CopyBounded, so each result respects the caller's
 * buffer size.
 */
#include "fs/path_name.h"

#include <string>

#include "fs/char_step.h"
#include "fs/text.h"
#include "fs/text_case.h"
#include "platform/path.h"

namespace {

// Scans the whole text and keeps the last separator seen, so "a\b\c.txt" gives "c.txt" and
// "c:file" (no separator) gives "file".
template <class C>
const C* NamePartOf(const C* path) {
  const C* last = nullptr;
  for (const C* p = path; *p; p = Step(p))
    if (IsSeparator(char16_t(*p))) last = p;
  if (last) return last + 1;
  // Testing path[0] first keeps path[1] from being read past the terminator of an empty path.
  if (path[0] != 0 && IsSingle(path[0]) && path[1] == ':') return path + 2;
  return path;
}

// last holds the start of the most recent character, so a trailing double-byte pair yields its
// lead byte.
template <class C>
const C* LastCharOf(const C* text) {
  const C* last = text;
  for (const C* p = text; *p; p = Step(p)) last = p;
  return last;
}

template <class C>
const C* ExtensionOfImpl(const C* name) {
  const C* dot = nullptr;
  // The scan starts at the name part, so a dot in a folder name, as in "v1.2\readme", is not taken
  // as an extension; the last dot wins, so "a.tar.gz" gives ".gz".
  for (const C* p = NamePartOf(name); *p; p = Step(p))
    if (*p == '.') dot = p;
  return dot;
}

template <class C>
bool HasWild(const C* p) {
  for (; *p; p = Step(p))
    if (*p == '*' || *p == '?') return true;
  return false;
}

template <class C>
C* InPlace(C* path) {
  // Stepping by character leaves a trail byte inside a double-byte pair untouched even when its
  // value equals '/'.
  for (C* p = path; *p; p = const_cast<C*>(Step(p)))
    if (*p == '/') *p = '\\';
  return path;
}

template <class C>
C* Slashes(const C* source, C* dest, size_t size) {
  // With no destination nothing is written and dest itself is returned.
  if (dest == nullptr || size == 0) return dest;
  if (dest != source) {
    size_t n = Length(source);
    // A source that does not fit leaves dest empty instead of cut; when dest is the source no
    // length check is needed because the change is in place.
    if (n >= size) {
      dest[0] = 0;
      return dest;
    }
    // i <= n copies the terminator too.
    for (size_t i = 0; i <= n; i++) dest[i] = source[i];
  }
  return InPlace(dest);
}

}  // namespace

bool HasWildcards(const char* name, const char16_t* nameW) {
  // The wide form decides whenever it is non-empty; a null 8-bit name then gives false.
  if (nameW != nullptr && nameW[0] != 0) return HasWild(nameW);
  return name != nullptr && HasWild(name);
}
bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != name.npos; }
bool HasWildcards(std::u16string_view name) { return name.find_first_of(u"*?") != name.npos; }

const char* NamePart(const char* path) { return NamePartOf(path); }
const char16_t* NamePart(const char16_t* path) { return NamePartOf(path); }
char* NamePart(char* path) { return const_cast<char*>(NamePartOf<char>(path)); }
char16_t* NamePart(char16_t* path) { return const_cast<char16_t*>(NamePartOf<char16_t>(path)); }

const char* LastChar(const char* text) { return LastCharOf(text); }
const char16_t* LastChar(const char16_t* text) { return LastCharOf(text); }

const char* ExtensionOf(const char* name) { return ExtensionOfImpl(name); }
const char16_t* ExtensionOf(const char16_t* name) { return ExtensionOfImpl(name); }

bool ExtensionEquals(const char* name, const char* extension) {
  const char* dot = ExtensionOf(name);
  // dot + 1 skips the dot itself, so "file." has an empty extension that only an empty `extension`
  // matches.
  return dot != nullptr && CompareNoCase(dot + 1, extension) == 0;
}
bool ExtensionEquals(const char16_t* name, const char16_t* extension) {
  const char16_t* dot = ExtensionOf(name);
  return dot != nullptr && CompareNoCase(dot + 1, extension) == 0;
}

void FolderPartOf(const char* path, char* buffer, size_t size) {
  // The prefix length is the distance to NamePart: "c:\a\b.txt" gives "c:\a\", "c:b.txt" gives
  // "c:", and a bare name gives empty text.
  CopyPrefix(buffer, path, size_t(NamePart(path) - path), size);
}
void FolderPartOf(const char16_t* path, char16_t* buffer, size_t size) {
  CopyPrefix(buffer, path, size_t(NamePart(path) - path), size);
}

void AppendSeparator(char16_t* path, size_t size) {
  size_t n = Length(path);
  // n + 2 is room for the backslash and the terminator: "abc" with size 4 needs 5 and is left as
  // it is.
  if (n == 0 || path[n - 1] == u'\\' || n + 2 > size) return;
  path[n] = u'\\';
  path[n + 1] = 0;
}

char* SlashesToBackslashes(const char* source, char* dest, size_t size) {
  return Slashes(source, dest, size);
}
char16_t* SlashesToBackslashes(const char16_t* source, char16_t* dest, size_t size) {
  return Slashes(source, dest, size);
}
char* SlashesToBackslashes(char* path) { return InPlace(path); }
char16_t* SlashesToBackslashes(char16_t* path) { return InPlace(path); }

void RootOf(const char16_t* path, char16_t* buffer, size_t size) {
  if (size == 0) return;
  // Emptied first so every early return below leaves an empty text.
  buffer[0] = 0;
  std::u16string_view p(path);
  if (IsDriveLetterPath(p)) {
    const char16_t root[4] = {p[0], u':', u'\\', 0};
    CopyBounded(buffer, root, size);
    return;
  }
  if (p.size() < 2 || p[0] != u'\\' || p[1] != u'\\') return;
  size_t server = p.find(u'\\', 2);
  size_t share = server == p.npos ? p.npos : p.find(u'\\', server + 1);
  // Tracing "\\srv\share\dir": server is 5, share is 11, n is 12, giving "\\srv\share\"; for
  // "\\srv" both finds fail and n is the whole length.
  size_t n = share == p.npos ? p.size() : share + 1;
  CopyPrefix(buffer, path, n, size);
}

void MakeFullName(const char16_t* path, char16_t* dest, size_t size) {
  constexpr size_t kLimit = 1024;
  // path must not be null; an empty one gives an empty result without asking the system.
  if (path[0] == 0) {
    if (size > 0) dest[0] = 0;
    return;
  }
  std::u16string full = os::FullPathName(path);
  if (full.empty() || full.size() >= kLimit)
    CopyBounded(dest, path, size);
  else
    CopyBounded(dest, full.c_str(), size);
}

void WideNameOf(const char* name, const char16_t* nameW, char16_t* buffer, size_t size) {
  if (size == 0) return;
  if (nameW != nullptr && nameW[0] != 0)
    CopyBounded(buffer, nameW, size);
  else if (name != nullptr && name[0] != 0)
    FromAnsi(name, buffer, size);
  else
    buffer[0] = 0;
}

bool NarrowNameOf(const char16_t* nameW, char* buffer, size_t size) {
  // size 0 fails before any conversion is tried.
  if (size == 0) return false;
  return ToAnsi(nameW, buffer, size);
}

std::u16string_view DisplayName(const char* name, const char16_t* nameW) {
  if (nameW != nullptr && nameW[0] != 0) return nameW;
  // The view points into one of AnsiScratch's rotating buffers, so later AnsiScratch calls reuse
  // it; a null name shows as empty.
  return AnsiScratch(name ? name : "");
}
