/*
 * Tests wide paths for a drive-letter prefix and for absoluteness.
 */
#include "base/wide_path.h"

#include "platform/codepage.h"
#include "platform/path.h"

bool IsDriveLetterPath(std::u16string_view path) {
  if (path.size() < 2 || path[1] != u':') return false;
  // A lowercase 'i' maps straight to 'I'; other units go through os::UpperWide.
  char16_t c = path[0] == u'i' ? u'I' : os::UpperWide(path[0]);
  return c >= u'A' && c <= u'Z';
}

bool IsAbsolutePath(std::u16string_view path) {
  // The folder part ends after the last separator, or after "x:" when there is none.
  size_t folderEnd = 0;
  for (size_t i = 0; i < path.size(); i++)
    if (IsSeparator(path[i])) folderEnd = i + 1;
  if (folderEnd == 0 && path.size() >= 2 && path[1] == u':') folderEnd = 2;
  for (size_t i = 0; i < folderEnd; i++)
    if (path[i] == u'*' || path[i] == u'?') return true;
  if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') return true;
  if (IsDriveLetterPath(path) && path.size() >= 3 && IsSeparator(path[2])) return true;
  // A leading separator makes a path absolute only where the platform reports the root as a
  // separator.
  return os::RootIsSeparator() && !path.empty() && IsSeparator(path[0]);
}
