/*
 * Dispatches the current service block by name: ACL sets the security descriptor when the options
 * restore security, STM writes an alternate data stream, and any other name is ignored.
 */
#include "extract/service_apply.h"

#include <cstring>

#include "extract/security_block.h"
#include "extract/stream_block.h"

void applyServiceBlock(Archive& archive, ExtractOptions& options, const char* destName,
                       const char16_t* destNameW) {
  const char* name = archive.serviceHeader().name;
  if (std::strcmp(name, "ACL") == 0) {
    if (options.restoreSecurity) applySecurityBlock(archive, destName, destNameW);
  } else if (std::strcmp(name, "STM") == 0) {
    applyStreamBlock(archive, destName, destNameW);
  }
}
