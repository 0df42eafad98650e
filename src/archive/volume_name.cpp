#include "archive/volume_name.h"

#include <cstring>

#include "fs/path_name.h"
#include "fs/text_case.h"

namespace {
template <class C>
size_t Length(const C* s) {
  size_t n = 0;
  while (s[n]) n++;
  return n;
}

template <class C>
bool IsDigitChar(C c) {
  return c >= C('0') && c <= C('9');
}

template <class C>
bool ExtensionIs(const C* ext, const char* what) {
  size_t n = std::strlen(what);
  for (size_t i = 0; i < n; i++) {
    C c = ext[i];
    if (c >= C('A') && c <= C('Z')) c = C(c + 32);
    if (c != C(what[i])) return false;
  }
  return ext[n] == 0;
}

template <class C>
size_t NumberPart(const C* name) {
  size_t len = Length(name);
  if (len == 0) return 0;
  size_t p = len - 1;
  while (p > 0 && !IsDigitChar(name[p])) p--;
  size_t q = p;
  while (q > 0 && IsDigitChar(name[q - 1])) q--;
  if (q == 0) return p;
  // In names like name.part3of7.ext the first group numbers the volume.
  const C* namePart = NamePart(name);
  size_t nameStart = size_t(namePart - name);
  for (size_t i = q; i-- > 0;) {
    if (name[i] == C('.')) break;
    if (IsDigitChar(name[i])) {
      for (size_t k = nameStart; k < i; k++)
        if (name[k] == C('.')) return i;
      return p;
    }
  }
  return p;
}

template <class C>
void Next(C* name, size_t size, bool oldNumbering) {
  if (name[0] == 0 || size < 2) return;
  C* ext = const_cast<C*>(ExtensionOf(name));
  size_t len = Length(name);
  if (ext == nullptr || *ext != C('.')) {
    // No extension: ".vyk" is appended.
    const char* add = ".vyk";
    if (len + 4 >= size) return;
    for (size_t i = 0; i < 5; i++) name[len + i] = C(add[i]);
    ext = name + len;
    len += 4;
  } else if (ExtensionIs(ext + 1, "") || ExtensionIs(ext + 1, "exe") ||
             ExtensionIs(ext + 1, "sfx")) {
    size_t e = size_t(ext - name);
    if (e + 5 > size) return;
    const char* add = "vyk";
    for (size_t i = 0; i < 4; i++) name[e + 1 + i] = C(add[i]);
    len = e + 4;
  }
  size_t e = size_t(ext - name);
  if (oldNumbering) {
    if (e + 3 < len && IsDigitChar(name[e + 2]) && IsDigitChar(name[e + 3])) {
      size_t i = e + 3;
      while (true) {
        // Only a digit can pass '9'; a letter before the digits counts on (v99 -> w00).
        if (name[i] != C('9')) {
          name[i] = C(name[i] + 1);
          break;
        }
        if (name[i - 1] == C('.')) {
          name[i] = C('A');
          break;
        }
        name[i] = C('0');
        i--;
      }
    } else if (e + 4 < size) {
      name[e + 2] = C('0');
      name[e + 3] = C('0');
      name[e + 4] = 0;
    }
    return;
  }
  size_t last = NumberPart(name);
  if (!IsDigitChar(name[last])) {
    // A name without a number (renamed by hand): its character counts on, as the packer's.
    name[last] = C(name[last] + 1);
    return;
  }
  size_t i = last;
  while (name[i] == C('9') && i > 0 && IsDigitChar(name[i - 1])) i--;
  if (name[i] != C('9')) {
    name[i] = C(name[i] + 1);
    for (size_t k = i + 1; k <= last; k++) name[k] = C('0');
    return;
  }
  // All nines: one more digit, "1" and zeros. Without room the name stays as it is (the
  // caller then finds no new volume) rather than naming an earlier one.
  len = Length(name);
  if (len + 1 >= size) return;
  std::memmove(name + i + 1, name + i, (len - i + 1) * sizeof(C));
  name[i] = C('1');
  for (size_t k = i + 1; k <= last + 1; k++) name[k] = C('0');
}
}  // namespace

size_t volumeNumberPart(const char* name) { return NumberPart(name); }
size_t volumeNumberPart(const char16_t* name) { return NumberPart(name); }

void nextVolumeName(char* name, char16_t* nameW, size_t size, bool oldNumbering) {
  if (name) Next(name, size, oldNumbering);
  if (nameW) Next(nameW, size, oldNumbering);
}
