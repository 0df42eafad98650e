// Path services of the system that the name layer asks for.
#pragma once
#include <string>
#include <string_view>

namespace os {

// True where a path starting with one separator is a full path (POSIX). On Windows such a
// path is relative to the current drive.
bool RootIsSeparator();

// The system's absolute form of a UTF-16 path with '\' separators ("." and ".." resolved
// against the current folder); empty when the system gives none.
std::u16string FullPathName(std::u16string_view path);

}  // namespace os
