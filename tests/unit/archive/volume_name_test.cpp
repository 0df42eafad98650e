// Volume names: the name each volume of a set expects its successor to have, with old
// numbering (setup.v00, setup.v01 ...) and new numbering (setup.part2.vyk ...).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archive/volume_name.h"

namespace {

// Used as the buffer capacity, in units, for both the narrow and the wide form.
constexpr size_t kSize = 1024;

struct NameCase {
  const char* from;
  bool oldNumbering;
  const char* to;
};

// The buffer is zero-filled, so the copied name is terminated. Passing nullptr for the wide form
// means only the narrow text changes.
std::string NextNarrow(const std::string& from, bool oldNumbering) {
  char name[kSize] = {};
  std::memcpy(name, from.data(), from.size());
  nextVolumeName(name, nullptr, kSize, oldNumbering);
  return name;
}

// Each byte is widened as it stands, so the table rows must be ASCII for the two forms to compare
// alike.
std::u16string NextWide(const std::string& from, bool oldNumbering) {
  char16_t name[kSize] = {};
  for (size_t i = 0; i < from.size(); i++) name[i] = char16_t(from[i]);
  nextVolumeName(nullptr, name, kSize, oldNumbering);
  return name;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Old numbering: extensions such as exe or sfx (in any case), vyk, an empty extension and no
// extension all become v00. Other extensions keep their first letter, as "txt" gives "t00". When
// the two digits roll over, the letter steps on: v99 gives w00, and 999 gives A00. New numbering
// rewrites exe and sfx to vyk and lets the number grow in width, as part9 gives part10 and part99
// gives part100. A leading zero is kept until the number widens.
const NameCase kNames[] = {
    // Old numbering: the extension carries the number.
    {"setup.exe", true, "setup.v00"},
    {"setup.SFX", true, "setup.v00"},
    {"setup.Exe", true, "setup.v00"},
    {"setup.", true, "setup.v00"},
    {"setup", true, "setup.v00"},
    {"setup.vyk", true, "setup.v00"},
    {"setup.v00", true, "setup.v01"},
    {"setup.v09", true, "setup.v10"},
    {"setup.v98", true, "setup.v99"},
    {"setup.v99", true, "setup.w00"},
    {"setup.w99", true, "setup.x00"},
    {"setup.099", true, "setup.100"},
    {"setup.999", true, "setup.A00"},
    {"setup.txt", true, "setup.t00"},
    {"C:\\dir.x\\setup", true, "C:\\dir.x\\setup.v00"},
    {"C:\\dir.x\\setup.exe", true, "C:\\dir.x\\setup.v00"},
    {"C:\\dir.x\\setup.v07", true, "C:\\dir.x\\setup.v08"},
    // New numbering: the last number in the name (or the first of name.part3of7.ext).
    {"setup.part1.exe", false, "setup.part2.vyk"},
    {"setup.part01.exe", false, "setup.part02.vyk"},
    {"setup.part1.sfx", false, "setup.part2.vyk"},
    {"setup.part2.vyk", false, "setup.part3.vyk"},
    {"setup.part9.vyk", false, "setup.part10.vyk"},
    {"setup.part09.vyk", false, "setup.part10.vyk"},
    {"setup.part99.vyk", false, "setup.part100.vyk"},
    {"setup.part999.vyk", false, "setup.part1000.vyk"},
    {"setup.part1", false, "setup.part2"},
    {"name.part3of7.vyk", false, "name.part4of7.vyk"},
    {"name.part9of12.exe", false, "name.part10of12.vyk"},
    {"9.exe", false, "10.vyk"},
    {"C:\\v2\\setup.part1.exe", false, "C:\\v2\\setup.part2.vyk"},
    {"setup.part1.v00", false, "setup.part1.v01"},
    {"setup.exe", false, "tetup.vyk"},
};

// Runs each row of kNames as its own test.
class NextVolumeNameTable : public testing::TestWithParam<NameCase> {};

// Each row must give the same result through the narrow form and the wide form.
TEST_P(NextVolumeNameTable, NarrowAndWideFormsAgree) {
  const NameCase& c = GetParam();
  EXPECT_EQ(NextNarrow(c.from, c.oldNumbering), c.to) << c.from;
  EXPECT_EQ(NextWide(c.from, c.oldNumbering), Wide(c.to)) << c.from;
}

INSTANTIATE_TEST_SUITE_P(Examples, NextVolumeNameTable, testing::ValuesIn(kNames));

// When both buffers are passed, each one keeps its own text. The ü survives only in the wide form,
// and empty names stay empty in both.
TEST(NextVolumeName, BothFormsChangeTogetherAndEmptyFormsStayEmpty) {
  char name[kSize] = "setup.exe";
  char16_t nameW[kSize] = u"setüp.exe";
  nextVolumeName(name, nameW, kSize, true);
  EXPECT_STREQ(name, "setup.v00");
  EXPECT_EQ(std::u16string(nameW), u"setüp.v00");

  char empty[kSize] = "";
  char16_t emptyW[kSize] = u"";
  nextVolumeName(empty, emptyW, kSize, true);
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(emptyW[0], 0);
}

// One call gives v00, and 249 more count up to 249. Past v99 the letter becomes w, and past w99 it
// becomes x, so 249 ends at x49. Likewise 1000 calls from part1 reach part1001.
TEST(NextVolumeName, SuccessiveNamesCountUpWithoutRepeating) {
  char name[kSize] = "setup.exe";
  nextVolumeName(name, nullptr, kSize, true);
  for (int i = 1; i < 250; i++) nextVolumeName(name, nullptr, kSize, true);
  EXPECT_STREQ(name, "setup.x49");

  char part[kSize] = "setup.part1.exe";
  for (int i = 0; i < 1000; i++) nextVolumeName(part, nullptr, kSize, false);
  EXPECT_STREQ(part, "setup.part1001.vyk");
}

// The array is kSize + 8 long and filled with 0x5A. Only kSize is passed, so the bytes from kSize
// onward must keep 0x5A afterwards.
TEST(NextVolumeName, AFullBufferIsNeverOverrun) {
  // Names that fill the buffer: the change must stay inside it and keep a terminator.
  for (size_t len : {kSize - 1, kSize - 2, kSize - 3, kSize - 4, kSize - 5}) {
    for (const char* tail : {"", ".exe", ".part9", ".part99.vyk", ".v99"}) {
      for (bool oldNumbering : {true, false}) {
        char name[kSize + 8];
        std::memset(name, 0x5A, sizeof name);
        size_t t = std::strlen(tail);
        std::memset(name, 'a', len);
        // The tail overwrites the end of the run of 'a's, so the total length stays len.
        std::memcpy(name + len - t, tail, t);
        name[len] = 0;
        nextVolumeName(name, nullptr, kSize, oldNumbering);
        EXPECT_LT(std::strlen(name), kSize);
        // Without room to grow the name stays, never turning into an earlier volume's.
        if (std::strlen(name) == len && std::strchr(tail, '9')) {
          std::string before(len, 'a');
          before.replace(len - t, t, tail);
          if (std::string(name) != before) {
            std::string n = name;
            EXPECT_EQ(n.find("part0"), std::string::npos) << n;
          }
        }
        for (size_t i = kSize; i < sizeof name; i++) EXPECT_EQ(name[i], 0x5A);
      }
    }
  }
}

struct PartCase {
  const char* name;
  size_t position;
};

// position is the index of the last digit of the volume number, or 0 when there is none.
// "name.part3of7" gives 9, the '3', while "C:\\v2.x\\3of7.vyk" gives 11, the '7', because only the
// part form takes the first number. In "C:\\v2\\setup.vyk" the folder's digit at index 4 is the
// one found.
const PartCase kParts[] = {
    {"setup.part1.vyk", 10},     {"setup.part12.vyk", 11},   {"name.part3of7.vyk", 9},
    {"name.part3of7", 9},        {"setup.vyk", 0},           {"123", 2},
    {"setup7", 5},               {"a1b2", 3},                {"C:\\v2\\setup.vyk", 4},
    {"C:\\v2.x\\3of7.vyk", 11},     {"", 0},
};

// Both the narrow and the wide overload must give the same index.
TEST(VolumeNumberPart, FindsTheLastDigitOfTheVolumeNumber) {
  for (const PartCase& c : kParts) {
    EXPECT_EQ(volumeNumberPart(c.name), c.position) << c.name;
    std::u16string w = Wide(c.name);
    EXPECT_EQ(volumeNumberPart(w.c_str()), c.position) << c.name;
  }
}

}  // namespace
