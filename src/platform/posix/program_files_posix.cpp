/*
 * The fixed POSIX programs folder, /opt, in the core's backslash form.
 */
#include "platform/program_files.h"

namespace os {

std::u16string ProgramFilesFolder() { return u"\\opt"; }

}  // namespace os
