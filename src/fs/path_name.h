// Pure operations on names and paths in both forms: 8-bit text in the ANSI code page
// (stepped character by character, a double-byte pair as one) and UTF-16. Only
// MakeFullName asks the system. Copies into a caller's buffer write at most size - 1
// characters and a terminator.
#pragma once
#include <cstddef>
#include <string_view>

#include "base/wide_path.h"  // IsSeparator, IsDriveLetterPath, IsAbsolutePath

// nameW when not empty, else name, holds '*' or '?'.
bool HasWildcards(const char* name, const char16_t* nameW);
bool HasWildcards(std::string_view name);
bool HasWildcards(std::u16string_view name);

// After the last separator; with none, after a leading "x:" (in the 8-bit form only when x
// is a single byte); else the whole path.
const char* NamePart(const char* path);
const char16_t* NamePart(const char16_t* path);
char* NamePart(char* path);
char16_t* NamePart(char16_t* path);

// The last character (a whole double-byte pair); the text itself when empty.
const char* LastChar(const char* text);
const char16_t* LastChar(const char16_t* text);

// The last '.' inside NamePart, or nullptr.
const char* ExtensionOf(const char* name);
const char16_t* ExtensionOf(const char16_t* name);
// The text after that '.' equals `extension`, ignoring case; false without an extension.
bool ExtensionEquals(const char* name, const char* extension);
bool ExtensionEquals(const char16_t* name, const char16_t* extension);

// The path up to NamePart, trailing separator included.
void FolderPartOf(const char* path, char* buffer, size_t size);
void FolderPartOf(const char16_t* path, char16_t* buffer, size_t size);

// Appends '\' unless the path is empty or ends with '\' (a trailing '/' still gets one);
// nothing when it would not fit in size.
void AppendSeparator(char16_t* path, size_t size);

// Copies source into dest (unless they are the same) and turns every '/' into '\'. A
// source of size characters or more leaves dest empty. Returns dest (nullptr without one:
// the in-place forms below change a source).
char* SlashesToBackslashes(const char* source, char* dest, size_t size);
char16_t* SlashesToBackslashes(const char16_t* source, char16_t* dest, size_t size);
// In place.
char* SlashesToBackslashes(char* path);
char16_t* SlashesToBackslashes(char16_t* path);

// "x:\" for a drive-letter path; for \\server\share\... everything up to and including the
// backslash after the share name (the whole path when none follows); else empty.
void RootOf(const char16_t* path, char16_t* buffer, size_t size);

// The system's absolute form; the path unchanged when the system gives none or one of 1024
// units or more.
void MakeFullName(const char16_t* path, char16_t* dest, size_t size);

// nameW when not empty, else name converted from the ANSI code page; always terminated.
void WideNameOf(const char* name, const char16_t* nameW, char16_t* buffer, size_t size);
// nameW in the ANSI code page; false when the conversion failed or was cut.
bool NarrowNameOf(const char16_t* nameW, char* buffer, size_t size);

// The name to show in messages: nameW when not empty, else name converted (at most 1023
// units, in AnsiScratch's rotating buffers).
std::u16string_view DisplayName(const char* name, const char16_t* nameW);
