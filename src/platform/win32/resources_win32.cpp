/*
 * Checks whether the executable's own resources hold a dialog template of the given name.
 */
#include <windows.h>

#include "platform/resources.h"

namespace os {

bool HasDialogResource(const char16_t* name) {
  return FindResourceW(nullptr, reinterpret_cast<const wchar_t*>(name), RT_DIALOG) != nullptr;
}

}  // namespace os
