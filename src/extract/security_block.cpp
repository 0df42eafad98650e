#include "extract/security_block.h"

#include "archive/security_descriptor.h"
#include "base/error_state.h"
#include "extract/service_data.h"
#include "platform/security.h"

namespace {
bool g_privilegesTried = false;
bool g_securityGranted = false;
}  // namespace

bool enablePrivileges() {
  if (!g_privilegesTried) {
    g_privilegesTried = true;
    (void)os::EnableSecurityPrivileges(g_securityGranted);
  }
  return g_securityGranted;
}

void applySecurityBlock(Archive& archive, const char* name, const char16_t* nameW) {
  if (!os::HasFileSecurity()) return;
  // A larger size cannot be a descriptor: do not let it size the buffer.
  if (archive.serviceHeader().unpackedSize > kMaxSecurityDescriptorSize) {
    Errors().recordCode(exitcode::kWarning);
    return;
  }
  DynArray<u8> descriptor;
  if (!loadServiceData(archive, &descriptor, nullptr)) return;
  bool systemList = enablePrivileges();
  // The system follows the descriptor's offsets without knowing its length.
  if (!IsValidSecurityDescriptor(descriptor.data(), descriptor.size()) ||
      !os::SetFileSecurityFrom(name, nameW, descriptor.data(), systemList))
    Errors().recordCode(exitcode::kWarning);
}
