// Names taken from an archive made safe for the local file system: relative, free of
// parent references, without characters that file names may not hold.
#pragma once
#include <cstddef>

// Drops every prefix that would lead outside the current folder: the part up to the last
// "\..\" anywhere in the name, drive prefixes "x:", share roots "\\server\share\", and
// leading runs of separators and dots. A remaining "..", alone, becomes empty. Returns a
// pointer into `name`; with `dest` the result is also copied there (at most size - 1, and
// at most 1023, characters).
const char* StripUnsafePrefix(const char* name, char* dest = nullptr, size_t size = 1024);
const char16_t* StripUnsafePrefix(const char16_t* name, char16_t* dest = nullptr,
                                  size_t size = 1024);

// False for an empty name, a ':' from the third character on, a character below 20h, a
// space just before a separator, or one of ? * < > | ".
bool IsNameValid(const char* name);

// Replaces in place what IsNameValid rejects: ? and * (with `extended` also < > | " and
// characters below 20h), ':' from the third character on, and a space before a separator,
// each by '_'.
void SanitizeName(char* name, bool extended);
