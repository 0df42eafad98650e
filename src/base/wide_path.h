// The few UTF-16 path tests that the error state needs as well as the name layer: path
// separators, drive-letter paths and full (absolute) paths.
#pragma once
#include <string_view>

constexpr bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The first character, upper-cased, is 'A'..'Z' and the second is ':'.
bool IsDriveLetterPath(std::u16string_view path);

// True when the folder part holds a wildcard, when the path starts with two backslashes, or
// when it is a drive-letter path followed by a separator. Where the system roots paths at
// a single separator (POSIX), a leading separator also makes a full path.
bool IsAbsolutePath(std::u16string_view path);
