// The "ACL" service block: the security descriptor of the entry just written, set on it as
// it stands in the archive. Where files carry no such descriptors the block is skipped.
#pragma once
#include "archive/archive.h"

// Sets the descriptor of the current service block on the named file or folder. Failures
// record code 1 and show nothing.
void applySecurityBlock(Archive& archive, const char* name, const char16_t* nameW);

// Enables the security and restore privileges, once per process; true when the security
// privilege (needed for system access lists) was granted.
bool enablePrivileges();
