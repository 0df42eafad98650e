// Writing a shortcut: a shell link (.lnk) through the shell's link object on Windows, a
// freedesktop desktop entry (.desktop) on POSIX.
#pragma once
#include <string>
#include <vector>

namespace os {

struct ShellLinkRequest {
  std::u16string target;          // full path, '\' separators
  std::u16string linkPath;        // the file to write
  std::u16string description;     // empty: none
  std::u16string iconFile;        // empty: none
  std::u16string arguments;       // one command-line text (Windows); empty: none
  std::vector<std::u16string> argumentWords;  // the same cut into words (POSIX)
  std::u16string workingFolder;   // empty: none
};

// The extension of link files here, without the dot: "lnk" or "desktop".
const char16_t* ShellLinkExtension();

// Writes the link file; false when the link object cannot be made or the file not saved.
bool WriteShellLink(const ShellLinkRequest& request);

}  // namespace os
