/*
 * Tests SplitCommandLine, which breaks a line into words, and ParseSwitches, which fills
 * CommandLineOptions from every word after the first. Words are split at blanks and tabs. A quote
 * may open anywhere in a word and is removed, blanks inside quotes stay in the word, and a doubled
 * quote gives one literal quote. Switches start with '-' or '/', and their letters ignore case.
 */
#include "installer/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, SplitsWordsWithQuotes) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> words;
  } cases[] = {
      {u"setup.exe", {u"setup.exe"}},
      {u"  a\t b  ", {u"a", u"b"}},
      {u"x \"-dC:\\My Apps\\Tool\"", {u"x", u"-dC:\\My Apps\\Tool"}},
      {u"x -d\"C:\\My Apps\"", {u"x", u"-dC:\\My Apps"}},
      {u"x -dC:\\My Apps\\Tool", {u"x", u"-dC:\\My", u"Apps\\Tool"}},
      {u"x a\"\"b", {u"x", u"a\"b"}},
      {u"x \"\"\"q\"", {u"x", u"\"q"}},
      {u"", {}},
  };
  // Traced: -d"C:\My Apps" joins into one word because the quoted part continues it, while the
  // same text without quotes splits at the blank.
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words);
}

TEST(CommandLine, LongWordContinuesAsNextWord) {
  std::u16string line = u"x " + std::u16string(1030, u'a');
  // A word longer than 1023 units is cut there, and the rest, 7 of the 1030, becomes the next
  // word.
  auto words = SplitCommandLine(line);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[1].size(), 1023u);
  EXPECT_EQ(words[2].size(), 7u);
}

TEST(CommandLine, Switches) {
  struct Case {
    std::vector<std::u16string> words;
    int silent;
    bool elevated;
    std::u16string dest, password, params;
  } cases[] = {
      {{u"x", u"-s"}, 1, false, u"", u"", u""},
      {{u"x", u"/S1"}, 1, false, u"", u"", u""},
      {{u"x", u"-s2"}, 2, false, u"", u"", u""},
      {{u"x", u"-s3"}, 0, false, u"", u"", u""},
      {{u"x", u"-EL"}, 0, true, u"", u"", u""},
      {{u"x", u"-elx"}, 0, false, u"", u"", u""},
      {{u"x", u"-dC:\\My Apps"}, 0, false, u"C:\\My Apps", u"", u""},
      {{u"x", u"/pSecret"}, 0, false, u"", u"Secret", u""},
      {{u"x", u"-sp/quiet"}, 0, false, u"", u"", u"/quiet"},
      {{u"-s", u"word"}, 0, false, u"", u"", u""},  // the program name is never a switch
  };
  // A fresh CommandLineOptions for each case. The rows show -s alone, or with 1, giving mode 1,
  // and with 2 giving mode 2, while 3 leaves mode 0. -el must match exactly, so -elx sets nothing.
  // -d, -p and -sp take the rest of their word as the value.
  for (const auto& c : cases) {
    CommandLineOptions o;
    ParseSwitches(c.words, o);
    EXPECT_EQ(o.SilentMode, c.silent);
    EXPECT_EQ(o.SilentFromCommandLine, c.silent != 0);
    EXPECT_EQ(o.Elevated, c.elevated);
    EXPECT_EQ(o.DestPath, c.dest);
    EXPECT_EQ(o.Password, c.password);
    EXPECT_EQ(o.SetupParameters, c.params);
  }
}

TEST(CommandLine, PasswordIsCappedAndWiped) {
  CommandLineOptions o;
  // The password is kept to 127 units of the 200 given, and wipe() empties it.
  ParseSwitches({u"x", u"-p" + std::u16string(200, u'k')}, o);
  EXPECT_EQ(o.Password.size(), 127u);
  o.wipe();
  EXPECT_TRUE(o.Password.empty());
}

}  // namespace
