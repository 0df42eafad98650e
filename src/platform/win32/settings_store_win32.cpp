/*
 * Keeps named path strings as REG_SZ values under the per-user key Software\<store name>. Saving
 * creates the key when needed; loading only reads and is bounded by the caller's unit count. The
 * two testing calls switch the store name and delete its key.
 */
#include <windows.h>

#include <vector>

#include "platform/settings_store.h"

namespace os {

namespace {

// The store name, changed only by SetStoreNameForTesting.
std::wstring g_storeName = L"DRAXO ToIn";

std::wstring StoreKey() { return L"Software\\" + g_storeName; }

bool ToWide(std::u16string_view text, std::wstring& out) {
  // A zero unit inside would end the name or value early.
  if (text.find(u'\0') != std::u16string_view::npos) return false;  // the API would cut it
  out.assign(text.begin(), text.end());
  return true;
}

}  // namespace

// maxUnits is the buffer size in units, terminator included.
bool LoadStoredPath(std::u16string_view name, size_t maxUnits, std::u16string& value) {
  std::wstring valueName;
  if (maxUnits == 0 || !ToWide(name, valueName)) return false;
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, StoreKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  std::vector<wchar_t> buffer(maxUnits);
  DWORD type = 0, size = DWORD(maxUnits * sizeof(wchar_t));
  LONG r = RegQueryValueExW(key, valueName.c_str(), nullptr, &type,
                            reinterpret_cast<BYTE*>(buffer.data()), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_SZ) return false;
  // size now holds the bytes actually stored. The value may lack a terminator, so it ends at its
  // first zero or at its size.
  size_t units = size / sizeof(wchar_t), n = 0;
  while (n < units && buffer[n] != 0) n++;
  // For example, with maxUnits 4, "abcd" stored without a terminator fills 8 bytes, gives n = 4
  // and fails; "abc" gives n = 3 and loads.
  if (n >= maxUnits) return false;  // no room for the terminator: too long
  value.assign(reinterpret_cast<const char16_t*>(buffer.data()), n);
  return true;
}

bool SaveStoredPath(std::u16string_view name, std::u16string_view value) {
  std::wstring valueName, text;
  if (!ToWide(name, valueName) || !ToWide(value, text)) return false;
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, StoreKey().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return false;
  LONG r = RegSetValueExW(key, valueName.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

void SetStoreNameForTesting(std::u16string_view name) {
  // An empty name restores the default store name.
  g_storeName = name.empty() ? L"DRAXO ToIn" : std::wstring(name.begin(), name.end());
}

bool RemoveStoreForTesting() {
  LONG r = RegDeleteKeyW(HKEY_CURRENT_USER, StoreKey().c_str());
  // A missing key counts as removed; a key that has subkeys is not deleted.
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

}  // namespace os
