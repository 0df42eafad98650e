#include "fs/wildcard.h"

#include <gtest/gtest.h>

#include "fs/text.h"

namespace {

TEST(MatchWildcard, MaskRules) {
  struct Case {
    const char* mask;
    const char* name;
    bool want;
  } cases[] = {
      {"*.*", "readme", true},         // star-dot-star: every name, with or without a dot
      {"*.*", "readme.txt", true},
      {"*.", "readme", true},          // star-dot: names without an extension
      {"*.", "readme.", true},
      {"*.", "readme.txt", false},
      {"*.txt", "a.b.txt", true},      // through the general search
      {"*.txt", "a.txt", true},
      {"*.txt", "a.TXT", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "txt", false},
      {"a?c", "ac", false},
      {"a?c", "abc", true},
      {"a?c", "abbc", false},
      {"?", "", false},
      {"*", "", true},
      {"*", "anything.at.all", true},
      {"name.", "name", true},         // a trailing mask dot matches the end of the name
      {"dir.\\x", "dir\\x", true},     // and a backslash
      {"a*b", "ab", true},
      {"a*b", "axxb", true},
      {"a*b", "axxbc", false},
      {"*b*", "abc", true},
      {"SETUP.EXE", "setup.exe", true},
      {"set*.e?e", "SETUP.EXE", true},
      {"*.t?t", "x.txt", true},
      {"*.t?t", "x.y.txt", true},
      {"", "", true},
      {"", "a", false},
      {"abc", "ab", false},
      {"\xE9t\xE9", "\xC9T\xC9", true},  // byte read as a code point, upper-cased
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchWildcard(c.mask, c.name, false), c.want) << c.mask << " vs " << c.name;
}

TEST(MatchWildcard, CaseSensitiveOnRequest) {
  EXPECT_FALSE(MatchWildcard("*.TXT", "a.txt", true));
  EXPECT_TRUE(MatchWildcard("*.txt", "a.txt", true));
  EXPECT_FALSE(MatchWildcard("A?C", "abc", true));
  EXPECT_FALSE(MatchWildcard("*.txt", "a.TXT", true));  // the dot shortcut compares exactly
}

TEST(MatchWildcard, CapitalsOutsideTheByteRangeDoNotAlias) {
  // y with diaeresis upper-cases to U+0178; cut to a byte that would be 'x'.
  EXPECT_FALSE(MatchWildcard("x", "\xFF", false));
  EXPECT_FALSE(MatchWildcard("X", "\xFF", false));
  EXPECT_TRUE(MatchWildcard("\xFF", "\xFF", false));
  // micro sign upper-cases to U+039C; cut it would be the byte 9C.
  EXPECT_FALSE(MatchWildcard("\x9C", "\xB5", false));
}

TEST(MatchWildcard, DoubleBytePairsMatchAsOneCharacter) {
  DbcsTable t;
  t.lead[0x82] = true;
  t.inUse = true;
  SetDbcsTable(t);
  EXPECT_TRUE(MatchWildcard("?.txt", "\x82\xA0.txt", false));   // ? takes the whole pair
  EXPECT_FALSE(MatchWildcard("??.txt", "\x82\xA0.txt", false));
  EXPECT_TRUE(MatchWildcard("\x82\xA0*", "\x82\xA0x", false));
  EXPECT_FALSE(MatchWildcard("\x82\x61", "\x82\x41", false));  // trail bytes are not letters
  EXPECT_FALSE(MatchWildcard("*A", "\x82\x41", false));        // no match inside a pair
  InitDbcsTable();
}

// Without remembering failed positions this mask would take about 1000^5 steps.
TEST(MatchWildcard, ManyStarsStayBounded) {
  std::string name(1000, 'a');
  EXPECT_FALSE(MatchWildcard("*a*a*a*a*a*b", name.c_str(), false));
  EXPECT_TRUE(MatchWildcard("*a*a*a*a*a*", name.c_str(), false));
  EXPECT_TRUE(MatchWildcard("*a*?*a*.*a", (name + ".a").c_str(), false));
}

TEST(MatchName, PathRules) {
  struct Case {
    const char* mask;
    const char* name;
    u32 mode;
    bool want;
  } cases[] = {
      {"*.exe", "sub\\setup.exe", kMatchNames, true},
      {"*.exe", "sub\\__VYK_tmp.exe", kMatchNames, false},  // temporary files never match
      {"*", "__vyk_x", kMatchSubfoldersWild, false},
      {"*", "dir\\file", kMatchSubfoldersWild, true},
      {"sub", "sub\\dir\\file", kMatchFolderPrefix, true},
      {"sub", "subdir\\file", kMatchFolderPrefix, false},
      {"SUB", "sub", kMatchFolderPrefix, true},
      {"sub", "sub/x", kMatchFolderPrefix, true},
      {"dir\\a.txt", "dir\\a.txt", kMatchExact, true},
      {"dir\\a.txt", "DIR\\A.TXT", kMatchExact, true},
      {"dir\\*.txt", "dir\\a.txt", kMatchExact, false},   // exact: no wildcards
      {"dir\\a.txt", "other\\a.txt", kMatchExact, false},
      {"dir\\*.txt", "dir\\a.txt", kMatchExactFolder, true},
      {"dir\\*.txt", "dir\\sub\\a.txt", kMatchExactFolder, false},
      {"dir\\*.txt", "dir\\sub\\a.txt", kMatchSubfolders, true},
      {"dir\\*.txt", "other\\a.txt", kMatchSubfolders, false},
      {"*.txt", "deep\\er\\a.txt", kMatchSubfolders, true},
      {"d*\\a.txt", "dx\\a.txt", kMatchSubfolders, true},  // wild folder: whole-text match
      {"d*\\a.txt", "x\\a.txt", kMatchSubfolders, false},
      {"dir\\a.txt", "dir\\sub\\a.txt", kMatchSubfoldersWild, false},  // no wildcard: like 3
      {"dir\\a.txt", "dir\\a.txt", kMatchSubfoldersWild, true},
      {"dir\\*.txt", "dir\\sub\\a.txt", kMatchSubfoldersWild, true},
      {"dir", "dir\\sub\\a.txt", kMatchSubfoldersWild, true},  // the folder prefix rule
      {"dir\\*.TXT", "dir\\a.txt", kMatchExactFolder | kMatchCaseSensitive, false},
      {"DIR\\*.txt", "dir\\a.txt", kMatchExactFolder | kMatchCaseSensitive, false},
      {"dir\\*.txt", "dir\\a.txt", kMatchExactFolder | kMatchCaseSensitive, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchName(c.mask, c.name, c.mode), c.want)
        << c.mask << " vs " << c.name << " rule " << (c.mode & 0xFFFF);
}

}  // namespace
