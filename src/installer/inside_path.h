// Relative paths from the archive that must stay inside the folder they are applied to.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Not empty, no leading separator, drive letter or ':', no empty component and none made
// only of dots and blanks (".", ".." and "..." climb or alias on some system), no control
// characters, shorter than 1024 units.
bool StaysInside(std::u16string_view relative);

// The words of a parameter text, cut as a command line is (quotes group, "" is a quote).
std::vector<std::u16string> ParameterWords(std::u16string_view parameters);
