// Resources of the running executable that the portable code asks about.
#pragma once

namespace os {
// Whether the executable holds a dialog resource of that name; never on systems without
// resources.
bool HasDialogResource(const char16_t* name);
}  // namespace os
