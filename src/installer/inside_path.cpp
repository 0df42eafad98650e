/*
 * Checks relative paths from the archive component by component, and splits parameter text with
 * the command-line splitter.
 */
#include "installer/inside_path.h"

#include "base/wide_path.h"
#include "installer/command_line.h"

namespace {
bool OnlyDotsAndBlanks(std::u16string_view part) {
  for (char16_t c : part)
    if (c != u'.' && c != u' ') return false;
  return true;
}
}  // namespace

bool StaysInside(std::u16string_view relative) {
  if (relative.empty() || relative.size() >= 1024) return false;
  if (IsSeparator(relative[0]) || IsDriveLetterPath(relative)) return false;
  for (char16_t c : relative)
    if (c < 0x20 || c == u':') return false;
  size_t start = 0;
  // The <= makes a trailing separator yield an empty last component, so "a\" fails.
  while (start <= relative.size()) {
    size_t end = start;
    while (end < relative.size() && !IsSeparator(relative[end])) end++;
    std::u16string_view part = relative.substr(start, end - start);
    // This also rejects doubled separators such as "a\\b".
    if (part.empty() || OnlyDotsAndBlanks(part)) return false;
    start = end + 1;
  }
  return true;
}

std::vector<std::u16string> ParameterWords(std::u16string_view parameters) {
  // SplitCommandLine takes the first word as the program: a placeholder stands in for it.
  std::u16string line = u"x ";
  line += parameters;
  std::vector<std::u16string> words = SplitCommandLine(line);
  if (!words.empty()) words.erase(words.begin());
  return words;
}
