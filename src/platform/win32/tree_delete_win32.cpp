#include <windows.h>
#include <shellapi.h>

#include "platform/tree_delete.h"

namespace os {

bool DeleteTree(const std::u16string& path) {
  if (path.empty()) return false;
  // The shell wants a list of names: the one name and an empty one.
  std::u16string list = path;
  list += u'\0';
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = reinterpret_cast<const wchar_t*>(list.c_str());
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

bool CanDeleteAtRestart() { return true; }

bool DeleteAtRestart(const std::u16string& path) {
  return MoveFileExW(reinterpret_cast<const wchar_t*>(path.c_str()), nullptr,
                     MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

}  // namespace os
