/*
 * Checks the path-string helpers, mostly in both char and char16_t forms. They split a path into
 * folder, name, extension and root, test and add separators, classify drive and absolute paths,
 * convert between narrow, wide and display names, and ask the system for a full name. Narrow
 * results are pointers into or copies bounded by the caller's buffer size. Double-byte tests
 * install a table with one lead byte through SetDbcsTable and restore the default with
 * InitDbcsTable afterwards, since the table is shared by every later test.
 */
#include "fs/path_name.h"

#include <gtest/gtest.h>

#include <string>

#include "fs/text.h"

namespace {

std::string S(const char* p) { return p ? std::string(p) : std::string("<none>"); }
std::u16string S(const char16_t* p) { return p ? std::u16string(p) : std::u16string(u"<none>"); }

// Both slash kinds and a drive colon end the folder part. "c:" and "dir\\" have an empty name, and
// a share path ends in its share name.
TEST(NamePart, BothForms) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {{"c:", ""},           {"dir\\", ""},        {"file", "file"},
               {"c:name", "name"},   {"a\\b/c.txt", "c.txt"}, {"\\\\srv\\share", "share"},
               {"", ""},             {"/x", "x"}};
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(NamePart(c.in)), c.want) << c.in;
    // Widened unit by unit, so the same ASCII cases check the char16_t overload.
    std::u16string w(c.in, c.in + std::string(c.in).size());
    std::u16string want(c.want, c.want + std::string(c.want).size());
    EXPECT_EQ(std::u16string(NamePart(w.c_str())), want) << c.in;
  }
}

TEST(NamePart, DoubleByteTrailBytesAreNoSeparators) {
  DbcsTable t;
  t.lead[0x83] = true;
  t.inUse = true;
  SetDbcsTable(t);
  // 83 5C is one character whose trail byte is a backslash.
  EXPECT_STREQ(NamePart("dir\\\x83\\x"), "\x83\\x");
  EXPECT_STREQ(NamePart("\x83:x"), "\x83:x");  // no drive: the first character is double
  EXPECT_STREQ(LastChar("ab\x83\\"), "\x83\\");
  EXPECT_EQ(ExtensionOf("a\x83.b"), nullptr);  // the dot is the trail byte of a pair
  InitDbcsTable();
}

// Dots in folder names are ignored. A trailing dot gives ".", and ExtensionEquals compares without
// case but needs the whole extension, so "exe1" does not match "exe".
TEST(ExtensionOf, OnlyInsideTheNamePart) {
  EXPECT_EQ(ExtensionOf("dir.old\\file"), nullptr);
  EXPECT_EQ(S(ExtensionOf("dir.old\\file.tar.gz")), ".gz");
  EXPECT_EQ(S(ExtensionOf(u"a.b\\c.")), u".");
  EXPECT_EQ(ExtensionOf(u"noext"), nullptr);
  EXPECT_TRUE(ExtensionEquals("Setup.EXE", "exe"));
  EXPECT_TRUE(ExtensionEquals(u"x\\readme.Txt", u"TXT"));
  EXPECT_FALSE(ExtensionEquals("readme", ""));
  EXPECT_FALSE(ExtensionEquals("a.exe1", "exe"));
}

// For an empty string LastChar returns the same pointer, not one before it.
TEST(LastChar, EmptyTextGivesItself) {
  const char* e = "";
  EXPECT_EQ(LastChar(e), e);
  EXPECT_STREQ(LastChar("abc"), "c");
  EXPECT_EQ(std::u16string(LastChar(u"ab/")), u"/");
}

// "dir\\sub\\" is 8 chars, and an 8-char buffer holds 7 plus the terminator, so the narrow result
// loses the separator that the 32-unit wide one keeps.
TEST(FolderPartOf, IncludesTheSeparatorAndIsBounded) {
  char b[8];
  FolderPartOf("dir\\sub\\file", b, sizeof b);
  EXPECT_STREQ(b, "dir\\sub");  // cut at size - 1
  char16_t w[32];
  FolderPartOf(u"dir\\sub\\file", w, 32);
  EXPECT_EQ(std::u16string(w), u"dir\\sub\\");
  FolderPartOf(u"c:file", w, 32);
  EXPECT_EQ(std::u16string(w), u"c:");
  FolderPartOf(u"file", w, 32);
  EXPECT_EQ(std::u16string(w), u"");
}

// An empty path gets nothing, and a forward slash does not count as an existing separator.
TEST(AppendSeparator, OnlyWhenMissingAndRoomLeft) {
  struct Case {
    std::u16string in, want;
  } cases[] = {{u"", u""}, {u"a", u"a\\"}, {u"a\\", u"a\\"}, {u"a/", u"a/\\"}};
  for (const auto& c : cases) {
    char16_t buf[16];
    CopyBounded(buf, c.in.c_str(), 16);
    AppendSeparator(buf, 16);
    EXPECT_EQ(std::u16string(buf), c.want);
  }
  // The buffer of 3 already holds "ab" plus the terminator, so there is no room for a separator.
  char16_t full[3] = u"ab";
  AppendSeparator(full, 3);
  EXPECT_EQ(std::u16string(full), u"ab");
}

TEST(SlashesToBackslashes, CopiesOrChangesInPlace) {
  char16_t dest[8];
  EXPECT_EQ(std::u16string(SlashesToBackslashes(u"a/b/c", dest, 8)), u"a\\b\\c");
  // Eight units plus the terminator need 9, so with a buffer of 8 the result is empty rather than
  // cut.
  EXPECT_EQ(std::u16string(SlashesToBackslashes(u"abcdefgh", dest, 8)), u"");  // too long
  char in[] = "x/y/z";
  // The one-argument overload changes the text in place and returns its argument.
  EXPECT_EQ(SlashesToBackslashes(in), in);
  EXPECT_STREQ(in, "x\\y\\z");
  char n[8];
  EXPECT_STREQ(SlashesToBackslashes("p/q", n, 8), "p\\q");
}

// A drive letter must be a letter followed by a colon. "c:x" is relative to the drive's current
// folder and so is not absolute.
TEST(DriveAndAbsolutePaths, Rules) {
  EXPECT_TRUE(IsDriveLetterPath(u"c:"));
  EXPECT_TRUE(IsDriveLetterPath(u"Z:\\x"));
  EXPECT_FALSE(IsDriveLetterPath(u"1:"));
  EXPECT_FALSE(IsDriveLetterPath(u"c"));
  struct Case {
    std::u16string path;
    bool want;
  } cases[] = {{u"c:\\x", true},       {u"c:/x", true},        {u"c:x", false},
               {u"\\\\srv\\share", true}, {u"dir\\file", false}, {u"*\\file", true},
               {u"dir\\*.txt", false},  {u"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsAbsolutePath(c.path), c.want) << int(c.path.size());
}

// A drive-relative path still yields the drive root with a separator. A share root ends with a
// separator only when the path goes on past the share.
TEST(RootOf, DrivesAndShares) {
  struct Case {
    std::u16string path, want;
  } cases[] = {{u"c:\\dir\\file", u"c:\\"},
               {u"d:file", u"d:\\"},
               {u"\\\\srv\\share\\dir\\f", u"\\\\srv\\share\\"},
               {u"\\\\srv\\share", u"\\\\srv\\share"},
               {u"dir\\file", u""}};
  for (const auto& c : cases) {
    char16_t buf[64];
    RootOf(c.path.c_str(), buf, 64);
    EXPECT_EQ(std::u16string(buf), c.want);
  }
}

// WideNameOf takes a non-empty wide name, otherwise widens the narrow one, bounded by size (4
// gives 3 units). NarrowNameOf returns false when it had to cut. DisplayName prefers the wide form
// and caps its length at 1023.
TEST(NameForms, WideNarrowAndDisplay) {
  char16_t w[16];
  WideNameOf("narrow", u"wide", w, 16);
  EXPECT_EQ(std::u16string(w), u"wide");
  WideNameOf("narrow", u"", w, 16);
  EXPECT_EQ(std::u16string(w), u"narrow");
  WideNameOf("narrow", nullptr, w, 4);
  EXPECT_EQ(std::u16string(w), u"nar");
  WideNameOf(nullptr, nullptr, w, 16);
  EXPECT_EQ(w[0], 0);
  char n[16];
  EXPECT_TRUE(NarrowNameOf(u"plain", n, 16));
  EXPECT_STREQ(n, "plain");
  EXPECT_FALSE(NarrowNameOf(u"plain", n, 3));
  EXPECT_STREQ(n, "pl");
  EXPECT_EQ(DisplayName("n", u"w"), u"w");
  EXPECT_EQ(DisplayName("n", u""), u"n");
  EXPECT_EQ(DisplayName(std::string(2000, 'x').c_str(), nullptr).size(), 1023u);
}

// A non-null wide name decides alone, even if the narrow one has wildcards.
TEST(HasWildcards, WideFormWinsWhenPresent) {
  EXPECT_TRUE(HasWildcards("a*", nullptr));
  EXPECT_FALSE(HasWildcards("a*", u"plain"));
  EXPECT_TRUE(HasWildcards("plain", u"a?"));
  EXPECT_FALSE(HasWildcards(nullptr, nullptr));
}

// An empty input gives an empty result. Otherwise ".." parts are resolved, so the result is
// absolute, has no "..", and ends in file.txt.
TEST(MakeFullName, AbsoluteFormFromTheSystem) {
  char16_t out[1024];
  MakeFullName(u"", out, 1024);
  EXPECT_EQ(out[0], 0);
  MakeFullName(u"sub\\..\\file.txt", out, 1024);
  std::u16string full(out);
  EXPECT_TRUE(IsAbsolutePath(full)) << std::string(full.begin(), full.end());
  EXPECT_EQ(full.find(u".."), std::u16string::npos);
  EXPECT_EQ(std::u16string(NamePart(out)), u"file.txt");
}

}  // namespace
