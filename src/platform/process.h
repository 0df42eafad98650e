// Facts about the running process that the installer front ends need.
#pragma once
#include <string>

namespace os {
// Full path of the running executable (UTF-16, '\' separators); empty when unknown.
std::u16string ExecutablePath();
// Makes `path` the current directory.
bool ChangeDirectory(const std::u16string& path);
// Whether the standard error stream is an interactive terminal.
bool StderrIsTerminal();
}  // namespace os
