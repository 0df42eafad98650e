// Reading the installer script: lines with their command name and value, the six fields of
// a value, and the multi-line blocks of Text and License. The script comes from the archive
// comment and is hostile input: every loop ends at the text's end and every result is
// bounded by the limits below.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kScriptLineLimit = 4096;    // characters of one line, "=" included
constexpr size_t kScriptValueLimit = 4096;   // the expansion buffer; a value keeps 4095
constexpr size_t kScriptFieldLimit = 4096;   // one field keeps at most 4095
constexpr size_t kScriptBlockSize = 65536;   // a block keeps at most 65535
constexpr size_t kScriptFieldCount = 6;

using ScriptFields = std::array<std::u16string, kScriptFieldCount>;

struct ScriptLine {
  std::u16string Name;   // before the first "=" as written; the whole line in a block
  std::u16string Value;  // after the first "=", environment names expanded
  bool HasValue = false; // the line held "="
  bool Cut = false;      // the line reached the limit; the next line continues it
};

enum class LineMode {
  kCommand,  // the first "=" splits name and value, the value is expanded
  kBlock,    // "=" is an ordinary character, nothing is expanded
};

// Reads the line at `position` and moves it to the next line; false at the end of the
// script. LF ends a line; CR ends it too and also swallows the character after it. At most
// `limit` characters are taken (at least one).
[[nodiscard]] bool ReadScriptLine(std::u16string_view script, size_t& position, size_t limit,
                                  LineMode mode, ScriptLine& line);

// Expands %NAME% in a value. A value whose expansion does not fit in kScriptValueLimit - 1
// characters stays as written.
void ExpandScriptValue(std::u16string& value);

// The field of `value` that starts at `position`; returns where the next one starts (the
// value's size once it is used up).
size_t SplitScriptField(std::u16string_view value, size_t position, std::u16string& field);
// All six fields; those after the end of the value are empty.
void SplitScriptFields(std::u16string_view value, ScriptFields& fields);

// Reads a block ("{" lines before it skipped, "}" line ending it) starting at `position`,
// and moves `position` past it. Lines lose their trailing spaces and end in CR LF.
std::u16string ReadScriptBlock(std::u16string_view script, size_t& position);
