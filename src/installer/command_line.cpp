/*
 * Splits a command line into words and applies the installer's switches to CommandLineOptions.
 * SplitCommandLine skips blanks, groups quoted text and turns doubled quotes into one quote.
 * ParseSwitches then reads every word after the program by its second character, ignoring anything
 * it does not know.
 */
#include "installer/command_line.h"

namespace {
constexpr size_t kMaxWord = 1023;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
// Only ASCII letters are raised, which is enough for the switch letters.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Takes at most n units; shorter text is kept whole.
std::u16string Capped(std::u16string_view s, size_t n) {
  return std::u16string(s.substr(0, n < s.size() ? n : s.size()));
}
}  // namespace

void CommandLineOptions::wipe() {
  // Each unit is overwritten before clear(), because clear() only sets the length and leaves the
  // old contents in the buffer.
  for (auto& c : Password) c = 0;
  Password.clear();
}

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> words;
  size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) i++;
    if (i >= line.size()) break;
    std::u16string word;
    bool quoted = false;
    size_t taken = 0;  // characters consumed into this word, quotes included
    // A word stops after 1023 consumed units. The outer loop resumes at i, so the rest of an
    // overlong word becomes the next word.
    while (i < line.size() && taken < kMaxWord) {
      char16_t c = line[i];
      if (!quoted && IsBlank(c)) break;
      if (c == u'"') {
        // Three quotes outside quotes: the first opens quoting, the next two give one quote.
        if (i + 1 < line.size() && line[i + 1] == u'"' &&
            (quoted || !(i + 2 < line.size() && line[i + 2] == u'"'))) {
          word += u'"';
          i += 2;
          taken += 2;
          continue;
        }
        // A lone quote only toggles quoting and adds nothing: "C:\My Dir" gives C:\My Dir, and
        // a""b gives a"b.
        quoted = !quoted;
        i++;
        taken++;
        continue;
      }
      word += c;
      i++;
      taken++;
    }
    words.push_back(std::move(word));
  }
  return words;
}

void ParseSwitches(const std::vector<std::u16string>& words, CommandLineOptions& o) {
  for (size_t w = 1; w < words.size(); w++) {
    std::u16string_view word = words[w];
    // Words shorter than two units, or not starting with '-' or '/', are skipped silently.
    if (word.size() < 2 || (word[0] != u'-' && word[0] != u'/')) continue;
    std::u16string_view rest = word.substr(2);
    switch (Upper(word[1])) {
      case u'D':
        o.DestPath = Capped(rest, 1023);
        break;
      case u'E':
        // Only "el" matches, in any case; "-elx" sets nothing.
        if (rest.size() == 1 && Upper(rest[0]) == u'L') o.Elevated = true;
        break;
      case u'P':
        o.Password = Capped(rest, 127);
        break;
      case u'S':
        // "-s" and "-s1" both give mode 1. Other digits such as "-s3" fall through to the 'P' test
        // and are ignored.
        if (rest.empty() || rest == u"1") {
          o.SilentMode = 1;
          o.SilentFromCommandLine = true;
        } else if (rest == u"2") {
          o.SilentMode = 2;
          o.SilentFromCommandLine = true;
        } else if (Upper(rest[0]) == u'P') {
          o.SetupParameters = Capped(rest.substr(1), 1023);
        }
        break;
      default:
        break;
    }
  }
}
