/*
 * Derives the next volume's file name from the current one, and tells whether a name holds a
 * volume number to count. NextVolumeName keeps the directory part and normalises the extension.
 * With old numbering it then counts the extension's characters. With new numbering it counts from
 * the position VolumeNumberPart picks out. HasVolumeNumber uses the same normalisation and the
 * same position.
 */
#include "pack/volume_name.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The extension becomes "vyk" where the installer's volumes never keep their own; returns the
// position of the '.'.
size_t NormaliseExtension(std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    name += ".vyk";
    return name.size() - 4;
  }
  std::string_view ext = std::string_view(name).substr(dot + 1);
  if (ext.empty() || EqualsNoCase(ext, "exe") || EqualsNoCase(ext, "sfx"))
    name.replace(dot + 1, std::string::npos, "vyk");
  return dot;
}

void OldNumbering(std::string& name, size_t e) {
  // e is the dot. With at least three characters after it, and digits in the second and third,
  // setup.v09 becomes setup.v10. Otherwise the extension is cut to its first character plus "00",
  // so setup.vyk becomes setup.v00.
  if (e + 3 < name.size() && IsDigit(name[e + 2]) && IsDigit(name[e + 3])) {
    size_t i = e + 3;
    for (;;) {
      // Only a digit can pass '9'; a letter before the digits just counts on (v99 -> w00).
      if (name[i]++ != '9') return;
      // A carry out of the extension's first character gives 'A': .999 becomes .A00.
      if (name[i - 1] == '.') {
        name[i] = 'A';
        return;
      }
      name[i] = '0';
      i--;
    }
  }
  name.resize(e + 2);
  name += "00";
}

void NewNumbering(std::string& name) {
  size_t i = VolumeNumberPart(name);
  for (;;) {
    // With no digit in the name, VolumeNumberPart returns 0, so the first character is
    // incremented: setup.vyk becomes tetup.vyk.
    if (!IsDigit(name[i])) {
      name[i]++;
      return;
    }
    name[i]++;
    if (name[i] <= '9') return;
    name[i] = '0';
    // A carry out of the leading digit widens the number: setup.part9.vyk becomes
    // setup.part10.vyk.
    if (i == 0 || !IsDigit(name[i - 1])) {
      name.insert(i, 1, '1');
      return;
    }
    i--;
  }
}

}  // namespace

size_t VolumeNumberPart(std::string_view name) {
  if (name.empty()) return 0;
  size_t p = name.size() - 1;
  while (p > 0 && !IsDigit(name[p])) p--;
  size_t runStart = p;
  while (runStart > 0 && IsDigit(name[runStart - 1])) runStart--;
  // A run that starts the name, or a name with no digit (p is then 0), is taken as it stands.
  if (runStart == 0) return p;
  // name.part3of7.ext: the first group of digits numbers the volume.
  for (size_t i = runStart; i-- > 0;) {
    if (name[i] == '.') break;
    if (IsDigit(name[i])) {
      if (name.substr(0, i).find('.') != std::string_view::npos) return i;
      break;
    }
  }
  return p;
}

std::string NextVolumeName(std::string_view path, bool oldNumbering) {
  size_t slash = path.rfind('/');
  size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  std::string name(path.substr(start));
  size_t dot = NormaliseExtension(name);
  if (oldNumbering)
    OldNumbering(name, dot);
  else
    NewNumbering(name);
  return std::string(path.substr(0, start)) + name;
}

bool HasVolumeNumber(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string name(path.substr(slash == std::string_view::npos ? 0 : slash + 1));
  NormaliseExtension(name);
  // Normalising always leaves an extension, so name is never empty and the index is in range.
  return IsDigit(name[VolumeNumberPart(name)]);
}
