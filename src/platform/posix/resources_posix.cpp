/*
 * Systems without executable resources report no dialog resource for any name.
 */
#include "platform/resources.h"

namespace os {

bool HasDialogResource(const char16_t*) { return false; }

}  // namespace os
