// Environment variables of the process: setting one, and expanding names written between
// two percent signs the way the Windows shell does.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// Expands every %NAME% of `text` that names a defined variable; an undefined name, "%%"
// and a lone "%" stay as written. False when the result would need more than limit - 1
// units (the caller keeps its text then) or the system fails. On POSIX variable values are
// host texts and come back in the core's form ('/' becomes '\').
[[nodiscard]] bool ExpandEnvironment(std::u16string_view text, size_t limit, std::u16string& out);

// Sets a variable for this process and the programs it starts (the POSIX value is given
// in host form: '\' becomes '/').
bool SetEnvironmentValue(std::u16string_view name, std::u16string_view value);

}  // namespace os
