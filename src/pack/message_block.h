// The message catalogue block that tovu-pack puts between the stub and the archive: the
// translator's UTF-8 lines, written as UTF-16LE text behind the marker line and ended by a
// zero unit, so that the archive after it is never read as catalogue lines. Also the template
// a translator starts from.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "pack/pack_log.h"

// The catalogue reader reads this many bytes from the marker on.
constexpr size_t kMaxMessageBlockBytes = 524288;
// The block must end within the installer's first megabyte.
constexpr size_t kMessageBlockEndLimit = 1 << 20;

// The block for `utf8`, the lines of a message file (`name` for the reports). Lines that are
// neither empty, nor comments ('#' or ';' first), nor well-formed entries KEY="TEXT" are
// warnings (the installer ignores them), as are keys given twice (the first one counts). False
// with an error when the text is not clean UTF-8, holds a zero character or the archive
// signature, or makes a block over kMaxMessageBlockBytes.
[[nodiscard]] bool BuildMessageBlock(std::string_view utf8, std::string_view name,
                                     std::vector<u8>& block, PackLog& log);

// Appends `block` to the stub bytes in `carrier`, after checking that an installer will find
// it there: within the first megabyte and not behind a marker or stop sequence in the stub.
[[nodiscard]] bool AppendMessageBlock(std::vector<u8>& carrier, std::span<const u8> block,
                                      std::string& error);

// A text in an entry line: double quote, backslash, line feed, carriage return and tab
// escaped, the rest as UTF-8.
std::string EscapeMessageText(std::u16string_view text);

// The template of a message file: for every text of the string table a comment with its
// numbers and English text and its entry with the English text, then the direction entry.
std::string MessageTemplate();
