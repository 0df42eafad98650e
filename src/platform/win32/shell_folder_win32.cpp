/*
 * Finds the temporary and shortcut folders through the system and the shell, and tells the shell
 * when a folder's content changed.
 */
#include <windows.h>
#include <shlobj.h>

#include "platform/shell_folder.h"

namespace os {

std::u16string TempFolder() {
  wchar_t buf[1024];
  DWORD n = GetTempPathW(1024, buf);
  if (n == 0 || n >= 1024) return {};
  std::u16string path(reinterpret_cast<const char16_t*>(buf), n);
  // n > 0 here, so back() is valid; the check makes the trailing '\' a rule.
  if (path.back() != u'\\') path += u'\\';
  return path;
}

std::u16string SpecialFolder(ShortcutPlace place) {
  // kDesktop, and any value not listed below, use the desktop folder.
  int csidl = CSIDL_DESKTOPDIRECTORY;
  if (place == ShortcutPlace::kPrograms) csidl = CSIDL_PROGRAMS;
  if (place == ShortcutPlace::kStartMenu) csidl = CSIDL_STARTMENU;
  if (place == ShortcutPlace::kStartup) csidl = CSIDL_STARTUP;
  LPITEMIDLIST item = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, csidl, &item) != S_OK || item == nullptr) return {};
  wchar_t buf[MAX_PATH + 1] = {};
  BOOL ok = SHGetPathFromIDListW(item, buf);
  // The shell allocated the item list, so it is freed with CoTaskMemFree whether or not the path
  // lookup worked.
  CoTaskMemFree(item);
  if (!ok) return {};
  std::u16string path(reinterpret_cast<const char16_t*>(buf));
  while (!path.empty() && path.back() == u'\\') path.pop_back();
  return path;
}

void NotifyFolderChanged(const std::u16string& folder) {
  // SHCNF_PATHW marks the argument as a wide path; the event asks the shell to refresh that
  // folder.
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, folder.c_str(), nullptr);
}

}  // namespace os
