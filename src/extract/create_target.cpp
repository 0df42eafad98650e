/*
 * Prepares an output path for extraction when something may already stand there. createTarget
 * loops while the path exists. On the first pass it calls freeShortName, which handles a path
 * whose name is only the 8.3 short name of a file with a different long name: that file is moved
 * aside so the short name becomes free. Any later pass clears attributes, asks the replace
 * question and goes on to replace. The file is then created; on failure attributes are cleared,
 * folders are made and creation is tried again.
 */
#include "extract/create_target.h"

#include <cstdio>
#include <cstring>

#include "base/ui_port.h"
#include "fs/file_system.h"
#include "fs/find_file.h"
#include "fs/path_name.h"
#include "fs/text.h"
#include "fs/text_case.h"

namespace {
// `path` with its name part replaced by `name`, into `out`.
void ReplaceNamePart(const char16_t* path, const char16_t* name, char16_t* out, size_t size) {
  // Copies the folder part up to NamePart and keeps one unit for the terminator; both loops stop
  // when out is full, so a long path is cut rather than overrun.
  size_t folder = size_t(NamePart(path) - path);
  size_t n = 0;
  for (; n < folder && n + 1 < size; n++) out[n] = path[n];
  for (size_t i = 0; name[i] && n + 1 < size; i++) out[n++] = name[i];
  out[n] = 0;
}
}  // namespace

bool freeShortName(char16_t* pathW) {
  FindData fd;
  // Acts only when the path finds one existing file that has a short name differing from its long
  // name, and the path's own name part is that short name.
  if (!FindSingle(nullptr, pathW, fd) || fd.shortNameW[0] == 0) return false;
  const char16_t* longName = NamePart(fd.nameW);
  if (CompareNoCase(std::u16string_view(longName), std::u16string_view(fd.shortNameW)) == 0)
    return false;
  if (CompareNoCase(std::u16string_view(NamePart(pathW)), std::u16string_view(fd.shortNameW)) != 0)
    return false;

  char16_t temp[1024];
  bool found = false;
  // Probes rtmp0, rtmp123, rtmp246 and so on up to rtmp9963 (82 names) for one that does not
  // exist; if every one exists the short name is left taken.
  for (int k = 0; k < 10000; k += 123) {
    char number[16];
    std::snprintf(number, sizeof number, "rtmp%d", k);
    char16_t tempName[16];
    size_t i = 0;
    for (; number[i]; i++) tempName[i] = char16_t(number[i]);
    tempName[i] = 0;
    ReplaceNamePart(pathW, tempName, temp, 1024);
    if (!FileExists(nullptr, temp)) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  char16_t existing[1024];
  ReplaceNamePart(pathW, longName, existing, 1024);
  // With the long-named file moved aside, a placeholder created at pathW holds the short name
  // while the file moves back, so the file comes back under another short name; the placeholder is
  // then deleted, leaving the path free.
  if (!MoveByName(existing, temp)) return false;
  DiskFile placeholder;
  bool created = false;
  if (!FileExists(nullptr, pathW)) created = placeholder.Create(nullptr, pathW);
  (void)MoveByName(temp, existing);
  if (created) {
    placeholder.Close();
    placeholder.Delete();
  }
  return true;
}

bool createTarget(ExtractOptions&, DiskFile* file, char* path, char16_t* pathW, u64 size,
                  u32 dosTime) {
  bool shortNameTried = false;
  // A successful freeShortName re-tests the path; any other pass breaks after the replace
  // question, so the loop runs at most twice.
  while (FileExists(path, pathW)) {
    if (!shortNameTried) {
      shortNameTried = true;
      char16_t wide[1024];
      WideNameOf(path, pathW, wide, 1024);
      if (freeShortName(wide)) {
        // Only buffers that were in use are refreshed; a narrow path that cannot be converted is
        // emptied so the wide form alone names the target.
        if (pathW[0]) CopyBounded(pathW, wide, 1024);
        if (path[0] && !NarrowNameOf(wide, path, 1024)) path[0] = 0;
        continue;
      }
    }
    // Existing targets are always replaced; the question only clears the way.
    ClearAttributes(path, pathW);
    (void)Ui().askReplace(DisplayName(path, pathW), size, dosTime, file != nullptr);
    break;
  }
  // A first failure may come from a read-only attribute or missing folders, and both are dealt
  // with before the second attempt.
  if (file && file->Create(path, pathW, true)) return true;
  ClearAttributes(path, pathW);
  (void)CreateAllFolders(path, pathW, true);
  // Without a file object the call only removes what stands at the path.
  return file ? file->Create(path, pathW, true) : DeleteByName(path, pathW);
}
