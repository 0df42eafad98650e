/*
 * Checks the guards on names taken from an archive. StripUnsafePrefix skips drive, root, share and
 * device prefixes and any leading part that climbs back to or above the start, and returns a
 * pointer into the name or a bounded copy. kHostile pairs inputs with expected results for both
 * forms, with wantNarrow where the 8-bit form differs. One test resolves every survivor under a
 * real folder to confirm it stays inside. IsNameValid and SanitizeName check and repair characters
 * the system rejects, with double-byte pairs treated as single characters.
 */
#include "fs/safe_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fs/path_name.h"
#include "fs/text.h"

namespace {

// Unit-by-unit conversions between the test's ASCII strings and UTF-16.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

struct StripCase {
  // The archive name as stored, with both slash kinds.
  const char* in;
  const char* want;      // both forms
  const char* wantNarrow = nullptr;  // where the 8-bit form differs
};

// Names an archive might carry to climb out of the destination, and what remains.
const StripCase kHostile[] = {
    // the examples of the rule
    {"c:\\dir\\file", "dir\\file"},
    {"\\\\srv\\share\\dir\\file", "dir\\file"},
    {"..\\..\\file", "file"},
    {".\\file", "file"},
    {"/abs/file", "abs/file"},
    // parent references in every position
    {"a\\..\\..\\b", "b"},
    {"a\\b\\..\\c", "c"},
    {"a/../../../etc/passwd", "etc/passwd"},
    {"a\\..\\b\\..\\..\\c\\d", "c\\d"},
    {"a\\..", "a\\.."},  // the folder a itself: not outside
    {"a\\b\\..\\..", ""},
    {"a\\b\\c\\..\\..\\..", ""},
    {"..", ""},
    {"..\\", ""},
    {"../", ""},
    {"\\..", ""},
    {"/..", ""},
    {"..\\..", ""},
    {"..\\..\\..\\", ""},
    {"x\\..\\..", ""},
    // mixed separators
    {"a/..\\b", "b"},
    {"a\\../b", "b"},
    {"\\/\\..//../x", "x"},
    {"a\\\\..\\\\b", "b"},
    // runs of dots
    {"...", "..."},
    {"...a", "...a"},
    {"...\\x", "x"},
    {"....//x", "x"},
    {"a\\...\\b", "a\\...\\b"},  // three dots are a name
    {". .\\x", ". .\\x"},
    {"..a\\b", "..a\\b"},
    {"a..\\b", "a..\\b"},
    // drive letters
    {"c:", ""},
    {"c:file", "file"},
    {"c:..\\file", "file"},
    {"c:\\..\\file", "file"},
    {"C:/x/y", "x/y"},
    {"c:c:c:\\x", "x"},
    {"\\c:\\x", "x"},
    {"..\\c:\\..\\x", "x"},
    // UNC and device-like prefixes
    {"\\\\srv\\share", "srv\\share"},
    {"\\\\srv", "srv"},
    {"\\\\?\\C:\\Windows\\x", "Windows\\x"},
    {"\\\\.\\C:\\x", "x"},
    {"\\\\?\\UNC\\srv\\share\\x", "srv\\share\\x"},
    {"\\\\.\\PhysicalDrive0", "PhysicalDrive0"},
    {"//srv/share/x", "srv/share/x"},
    {"\\\\srv\\share\\..\\..\\x", "x"},
    {"c:\\\\srv\\share\\x", "x", "srv\\share\\x"},  // the share test after a drive: UTF-16 only
    // empty results
    {"", ""},
    {"\\", ""},
    {".", "."},  // the folder itself
    {"\\\\", ""},
    {".", "."},  // the folder itself
    {"./", ""},
    {"\\.\\.\\", ""},
    // harmless names stay as they are
    {"dir\\file.txt", "dir\\file.txt"},
    {"file", "file"},
    {"a.b\\c..d", "a.b\\c..d"},
};

// Each case runs through the char overload, compared with wantNarrow when given, and the char16_t
// overload, compared with want.
TEST(StripUnsafePrefix, HostileNamesBothForms) {
  for (const auto& c : kHostile) {
    const char* wantNarrow = c.wantNarrow ? c.wantNarrow : c.want;
    EXPECT_EQ(std::string(StripUnsafePrefix(c.in)), wantNarrow) << "narrow: " << c.in;
    std::u16string w = Wide(c.in);
    EXPECT_EQ(Narrow(StripUnsafePrefix(w.c_str())), c.want) << "wide: " << c.in;
  }
}

// The result for "..\\dir\\file" is name + 3, a pointer past "..\\" and not a copy. The copying
// overload with size 5 writes "dir\\" and its terminator and leaves dest[5] untouched. A 3000-unit
// tail is cut to 1023 units in a 1024-unit buffer.
TEST(StripUnsafePrefix, ResultPointsIntoTheNameAndCopiesBounded) {
  const char* name = "..\\dir\\file";
  EXPECT_EQ(StripUnsafePrefix(name), name + 3);
  char dest[6];
  std::memset(dest, 'Z', sizeof dest);
  StripUnsafePrefix(name, dest, 5);
  EXPECT_STREQ(dest, "dir\\");
  EXPECT_EQ(dest[5], 'Z');
  char16_t big[1024];
  std::u16string longName = u"..\\" + std::u16string(3000, u'x');
  StripUnsafePrefix(longName.c_str(), big, 1024);
  EXPECT_EQ(std::u16string(big).size(), 1023u);
}

// Whatever passes the guard stays inside the folder it is extracted to, by the system's
// own reading of the path.
TEST(StripUnsafePrefix, NoSurvivorResolvesOutsideTheDestination) {
  char16_t base[1024];
  // The destination is "dest" made absolute, and root adds the separator that the names are joined
  // after.
  MakeFullName(u"dest", base, 1024);
  std::u16string root = std::u16string(base) + u"\\";
  std::string extra[] = {"a\\b\\..\\..\\..\\..\\x", "..\\\\..\\x", "a\\.\\..\\..\\x",
                         ".\\..\\x",  "x\\..\\..\\..", "\\..\\..\\", "a/b/../../../..",
                         "...\\..\\x", "a\\..\\\\..\\b"};
  std::vector<std::string> all;
  for (const auto& c : kHostile) all.push_back(c.in);
  for (const auto& e : extra) all.push_back(e);
  for (const auto& name : all) {
    std::u16string w = Wide(name);
    std::u16string safe = StripUnsafePrefix(w.c_str());
    char16_t full[1024];
    std::u16string joined = root + safe;
    MakeFullName(joined.c_str(), full, 1024);
    std::u16string resolved(full);
    // Forward slashes are turned into backslashes so that the prefix test works whatever separator
    // the system returns.
    for (auto& ch : resolved)
      if (ch == u'/') ch = u'\\';
    // The resolved path must equal the destination or continue it after a separator, so "dest"
    // itself passes and a sibling such as "destX" does not.
    std::u16string inside = root.substr(0, root.size() - 1);
    EXPECT_EQ(resolved.compare(0, inside.size(), inside), 0) << name << " -> " << Narrow(resolved);
    EXPECT_TRUE(resolved.size() == inside.size() || resolved[inside.size()] == u'\\')
        << name << " -> " << Narrow(resolved);
  }
}

// With 0x83 marked as a lead byte, the backslash after it belongs to the pair, so the ".." after
// it follows no separator. Only the "a\\..\\" in the third case cancels out, leaving the pair and
// what follows.
TEST(StripUnsafePrefix, DoubleByteTrailBackslashIsNoSeparator) {
  DbcsTable t;
  t.lead[0x83] = true;
  t.inUse = true;
  SetDbcsTable(t);
  // 83 5C is one character: the dots follow no separator, so nothing is a parent reference.
  EXPECT_STREQ(StripUnsafePrefix("a\x83\\..\\b"), "a\x83\\..\\b");
  EXPECT_STREQ(StripUnsafePrefix("a\\\x83\\..\\b"), "a\\\x83\\..\\b");
  EXPECT_STREQ(StripUnsafePrefix("a\\..\\\x83\\"), "\x83\\");
  EXPECT_STREQ(StripUnsafePrefix("\x83\\..x"), "\x83\\..x");
  InitDbcsTable();
}

// A colon is allowed only as the second character after a drive letter. A space directly before
// either slash fails, while one after a separator passes. Wildcards, < > | " and control bytes
// fail, bytes above 0x7F pass, and an empty name fails.
TEST(IsNameValid, Rules) {
  struct Case {
    const char* name;
    bool want;
  } cases[] = {{"c:file", true},       {"dir:file", false},  {"dir \\file", false},
               {"dir /file", false},   {"dir\\ file", true}, {"", false},
               {"a?b", false},         {"a*b", false},       {"a<b", false},
               {"a>b", false},         {"a|b", false},       {"a\"b", false},
               {"a\x01" "b", false},   {"a\tb", false},      {"na\xE9ve.txt", true},
               {"sub\\file.txt", true}, {"ab:", false}};
  for (const auto& c : cases) EXPECT_EQ(IsNameValid(c.name), c.want) << c.name;
}

// Plain mode replaces only ?, *, a colon that is not the drive one, and a space before a
// separator, and it keeps a space at the very end. Extended mode also replaces < > | " and control
// bytes, and its output must pass IsNameValid.
TEST(SanitizeName, PlainAndExtended) {
  struct Case {
    const char* in;
    bool extended;
    const char* want;
  } cases[] = {
      {"a?b*c<d>e|f\"g\x01h", false, "a_b_c<d>e|f\"g\x01h"},
      {"a?b*c<d>e|f\"g\x01h", true, "a_b_c_d_e_f_g_h"},
      {"c:dir:x", false, "c:dir_x"},
      {"dir \\file ", false, "dir_\\file "},
      {"a /b", true, "a_/b"},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    SanitizeName(s.data(), c.extended);
    EXPECT_EQ(s, c.want) << c.in;
    EXPECT_TRUE(!c.extended || IsNameValid(s.c_str())) << s;
  }
}

TEST(SanitizeName, LeavesDoubleByteCharactersAlone) {
  DbcsTable t;
  t.lead[0x81] = true;
  t.inUse = true;
  SetDbcsTable(t);
  // The 0x7C after the lead byte belongs to the pair, so only the following ? is replaced.
  std::string s = "\x81|?x";  // 81 7C is one character; the ? after it is not
  SanitizeName(s.data(), true);
  EXPECT_EQ(s, "\x81|_x");
  EXPECT_FALSE(IsNameValid("\x81|?"));
  EXPECT_TRUE(IsNameValid("\x81|x"));
  InitDbcsTable();
}

}  // namespace
