// Security descriptors and privileges on Win32.
#include <windows.h>

#include "platform/security.h"

namespace os {
namespace {

// Relies on 16-bit wchar_t.
const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

// One privilege, enabled; true when both calls succeed and leave no error behind (the
// adjustment succeeds also when the privilege was not assigned, and says so only there).
bool EnablePrivilege(HANDLE token, const wchar_t* privilege) {
  TOKEN_PRIVILEGES tp = {};
  tp.PrivilegeCount = 1;
  // LookupPrivilegeValueW fills only the Luid, so the enabled attribute set here stays.
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, privilege, &tp.Privileges[0].Luid)) return false;
  if (!AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr)) return false;
  return GetLastError() == ERROR_SUCCESS;
}

}  // namespace

bool HasFileSecurity() { return true; }

// Fails only when the token cannot be opened. securityGranted tells whether the privilege needed
// for system lists was enabled; the restore privilege's outcome is not reported.
bool EnableSecurityPrivileges(bool& securityGranted) {
  securityGranted = false;
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return false;
  securityGranted = EnablePrivilege(token, L"SeSecurityPrivilege");
  (void)EnablePrivilege(token, L"SeRestorePrivilege");
  CloseHandle(token);
  return true;
}

bool SetFileSecurityFrom(const char* name, const char16_t* nameW, const u8* descriptor,
                         bool withSystemList) {
  // Owner, group and DACL are always written; the system list only with withSystemList.
  SECURITY_INFORMATION what =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (withSystemList) what |= SACL_SECURITY_INFORMATION;
  // descriptor must hold a whole security descriptor; the cast only fits the API's parameter type.
  auto sd = reinterpret_cast<PSECURITY_DESCRIPTOR>(const_cast<u8*>(descriptor));
  BOOL ok = (nameW != nullptr && nameW[0] != 0) ? SetFileSecurityW(W(nameW), what, sd)
                                                : SetFileSecurityA(name ? name : "", what, sd);
  return ok != 0;
}

bool GetFileSecurityOf(const char16_t* nameW, std::vector<u8>& descriptor) {
  SECURITY_INFORMATION what =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD need = 0;
  descriptor.assign(256, 0);
  // Tries 256 bytes first and then once more with the size the call reported; a second shortfall
  // ends in failure with an empty descriptor.
  for (int attempt = 0; attempt < 2; attempt++) {
    if (GetFileSecurityW(W(nameW), what, descriptor.data(), DWORD(descriptor.size()), &need)) {
      // Trims the buffer to the reported size when that is smaller.
      if (need != 0 && need < descriptor.size()) descriptor.resize(need);
      return true;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || need == 0) break;
    descriptor.assign(need, 0);
  }
  descriptor.clear();
  return false;
}

}  // namespace os
