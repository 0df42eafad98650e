// The message catalogue read from files built byte by byte: where the block is found (or
// not), what the lookup returns, and that hostile blocks stay within the loaded text.
#include "locale/message_catalogue.h"

#include <gtest/gtest.h>

#include <random>

#include "fs/disk_file.h"
#include "locale/catalogue_key.h"
#include "locale/string_table.h"
#include "platform/process.h"
#include "unit/fs/scratch_dir.h"
#include "unit/locale/catalogue_bytes.h"

using namespace catalogue_test;

namespace {

std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class CatalogueTest : public ::testing::Test {
 protected:
  void TearDown() override { Catalogue().reset(); }

  // Writes the file and loads the catalogue from it.
  void load(const std::string& bytes) {
    dir_.write(u"setup.exe", bytes);
    LoadCatalogue(dir_.path(u"setup.exe"));
  }
  std::u16string translate(const std::string& english, size_t size = 512,
                           TextKind kind = TextKind::kString, const std::string& context = "") {
    return Catalogue().Translate(U(english), size, kind, U(context));
  }

  ScratchDir dir_;
};

TEST(CatalogueKeyTest, MatchesAnIndependentCrc) {
  struct Case {
    TextKind kind;
    const char* context;
    const char* text;
  } cases[] = {
      {TextKind::kString, "", "Not enough memory"},
      {TextKind::kString, "", ""},
      {TextKind::kDialog, "LTR", "LTR"},
      {TextKind::kDialog, "STARTDLG", ""},
      {TextKind::kDialog, "STARTDLG", "Install"},
  };
  for (const Case& c : cases) {
    CatalogueKey key = KeyOf(c.kind, U(c.context), U(c.text));
    EXPECT_EQ(std::u16string(key.begin(), key.end()), U(Key(char(c.kind), c.context, c.text)))
        << c.context << "/" << c.text;
  }
}

TEST(CatalogueKeyTest, UsesTheAnsiCodePage) {
  // é is E9h in the default ANSI code page: one byte, not its UTF-16 or UTF-8 form.
  CatalogueKey key = KeyOf(TextKind::kString, u"", u"caf\u00e9");
  EXPECT_EQ(std::u16string(key.begin(), key.end()), U(Key('s', "", "caf\xe9")));
}

TEST_F(CatalogueTest, WithoutABlockTextsStayEnglish) {
  load(std::string(20000, 'x'));
  EXPECT_FALSE(Catalogue().loaded());
  EXPECT_FALSE(Catalogue().rtl);
  EXPECT_EQ(LoadText(106), u"File corrupted");
  EXPECT_EQ(Catalogue().Translate(u"Install", 100, TextKind::kDialog, u"STARTDLG"), u"Install");
  DialogSize size = Catalogue().DialogScale(u"STARTDLG");
  EXPECT_EQ(size.x, 100);
  EXPECT_EQ(size.y, 100);
  EXPECT_FALSE(size.changed);
}

TEST_F(CatalogueTest, MissingFileLeavesTheCatalogueEmpty) {
  LoadCatalogue(dir_.path(u"absent.exe"));
  EXPECT_FALSE(Catalogue().loaded());
  EXPECT_EQ(LoadText(107), u"Not enough memory");
}

// A name without a backslash is a file in the executable's folder (here the test program's).
TEST_F(CatalogueTest, BareNameIsBesideTheExecutable) {
  std::u16string exe = os::ExecutablePath();
  size_t slash = exe.rfind(u'\\');
  ASSERT_NE(slash, std::u16string::npos);
  const std::u16string name = u"catalogue_bare_name_test.bin";
  std::u16string full = exe.substr(0, slash + 1) + name;
  std::string bytes = Wide(Marker() + "\n" + Entry('s', "", "Error", "beside") + "\n");
  {
    DiskFile file;
    file.reportErrors = false;
    ASSERT_TRUE(file.Create("", full.c_str()));
    ASSERT_TRUE(file.Write(bytes.data(), u32(bytes.size())));
    ASSERT_TRUE(file.Close());
  }
  LoadCatalogue(name);
  EXPECT_EQ(translate("Error"), u"beside");
  DiskFile file;
  file.reportErrors = false;
  ASSERT_TRUE(file.Open("", full.c_str()));
  EXPECT_TRUE(file.Delete());
}

TEST_F(CatalogueTest, StringEntryReplacesLoadText) {
  std::string block = Marker() + "\r\n" + Entry('s', "", "Not enough memory", "Zu wenig Speicher") +
                      "\r\n" + Entry('s', "", "Processing: %s", "Verarbeite: %s") + "\r\n";
  load(Place(3000, Wide(block)));
  ASSERT_TRUE(Catalogue().loaded());
  EXPECT_EQ(LoadText(107), u"Zu wenig Speicher");
  EXPECT_EQ(LoadText(101), u"Verarbeite: %s");
  EXPECT_EQ(LoadText(106), u"File corrupted");
  EXPECT_EQ(LoadText(999), u"");
}

TEST_F(CatalogueTest, DialogNameIsPartOfTheKey) {
  std::string block = Marker() + "\n" + Entry('$', "STARTDLG", "Cancel", "Abbrechen") + "\n" +
                      Entry('$', "ASKNEXTVOL", "Cancel", "Stopp") + "\n";
  load(Wide(block));
  EXPECT_EQ(translate("Cancel", 100, TextKind::kDialog, "STARTDLG"), u"Abbrechen");
  EXPECT_EQ(translate("Cancel", 100, TextKind::kDialog, "ASKNEXTVOL"), u"Stopp");
  EXPECT_EQ(translate("Cancel", 100, TextKind::kDialog, "LICENSEDLG"), u"Cancel");
  EXPECT_EQ(translate("Cancel", 100, TextKind::kString), u"Cancel");
}

// The marker in either form at offsets around the chunk borders (chunks of 8192 bytes, the
// next one starting 32 bytes before the end of the last), at odd offsets too.
TEST_F(CatalogueTest, MarkerIsFoundAtAnyOffsetWithinTheScannedChunks) {
  const std::string entry = Entry('s', "", "Not enough memory", "found");
  const size_t offsets[] = {0, 1, 7, 8150, 8161, 8167, 8175, 8177, 8185, 16320, 16351, 500001,
                            1000000};
  for (size_t offset : offsets) {
    for (bool wide : {false, true}) {
      std::string block = Marker() + "\n" + entry + "\n";
      load(Place(offset, wide ? Wide(block) : block) + std::string(64, 'y'));
      EXPECT_EQ(translate("Not enough memory"), u"found") << offset << (wide ? " wide" : " narrow");
    }
  }
}

TEST_F(CatalogueTest, MarkerBeyondTheScannedChunksIsNotFound) {
  std::string block = Marker() + "\n" + Entry('s', "", "Not enough memory", "found") + "\n";
  for (size_t offset : {size_t(128) * 8192, size_t(1100000)}) {
    load(Place(offset, Wide(block)));
    EXPECT_FALSE(Catalogue().loaded()) << offset;
    EXPECT_EQ(translate("Not enough memory"), u"Not enough memory");
  }
}

TEST_F(CatalogueTest, StopSequenceEndsTheSearch) {
  const std::string stop = std::string("w.ex") + "e\xa8";
  std::string block = Marker() + "\n" + Entry('s', "", "Not enough memory", "found") + "\n";
  load(Place(100, stop) + Wide(block));
  EXPECT_FALSE(Catalogue().loaded());
  // After the marker it is only text.
  load(Wide(block) + stop);
  EXPECT_EQ(translate("Not enough memory"), u"found");
  // The archive signature's 07h in place of A8h does not stop it.
  load(Place(100, std::string("w.exe\x07", 6)) + Wide(block));
  EXPECT_EQ(translate("Not enough memory"), u"found");
}

TEST_F(CatalogueTest, EscapesAndTheLastQuote) {
  struct Case {
    const char* written;
    const char16_t* expected;
  } cases[] = {
      {R"(say \"hi\" now)", u"say \"hi\" now"},
      {R"(a\\b\nc\rd\te)", u"a\\b\nc\rd\te"},
      {R"(keep \x and \y)", u"keep \\x and \\y"},
      {R"(one" two" three)", u"one\" two\" three"},  // unescaped quotes: the last one ends it
  };
  for (const Case& c : cases) {
    load(Wide(Marker() + "\r\n" + Entry('s', "", "Error", c.written) + " trailing\r\n"));
    EXPECT_EQ(translate("Error"), c.expected) << c.written;
  }
}

TEST_F(CatalogueTest, TranslationIsCutAtSizeMinusOne) {
  load(Wide(Marker() + "\n" + Entry('s', "", "Close", "Schlie\\\"en") + "\n"));
  // Cut inside the text, the closing quote is gone and the inner one ends it instead.
  struct Case {
    size_t size;
    const char16_t* expected;
  } cases[] = {{0, u""},          {1, u""},          {2, u"S"},
               {7, u"Schlie"},    {8, u"Schlie"},    {10, u"Schlie"},
               {11, u"Schlie\"en"}, {100, u"Schlie\"en"}};
  for (const Case& c : cases) EXPECT_EQ(translate("Close", c.size), c.expected) << c.size;
  // The buffer form terminates within the buffer and never writes past it.
  char16_t buffer[6] = {u'C', u'l', u'o', u's', u'e', 0};
  Catalogue().Translate(buffer, buffer, 6, TextKind::kString, nullptr);
  EXPECT_EQ(std::u16string(buffer), u"Schli");
  char16_t other[4] = {1, 1, 1, 1};
  Catalogue().Translate(u"untranslated", other, 4, TextKind::kString, nullptr);
  EXPECT_EQ(std::u16string(other), u"unt");
}

TEST_F(CatalogueTest, LoadTextKeepsAtMost511Units) {
  load(Wide(Marker() + "\n" + Entry('s', "", "Error", std::string(700, 'e')) + "\n"));
  EXPECT_EQ(LoadText(126), std::u16string(511, u'e'));
}

TEST_F(CatalogueTest, DialogScale) {
  struct Case {
    const char* entry;
    int x, y;
    bool changed;
  } cases[] = {
      {"120*110", 120, 110, true}, {"150*100", 150, 100, true}, {"100*100", 100, 100, false},
      {"120", 100, 100, false},    {"", 100, 100, false},
      // Values no dialog can use stay at 100.
      {"0*0", 100, 100, false},    {"99999999*130", 100, 130, true}, {"abc*-5", 100, 100, false},
  };
  for (const Case& c : cases) {
    load(Wide(Marker() + "\n" + Entry('$', "STARTDLG", "", c.entry) + "\n"));
    DialogSize size = Catalogue().DialogScale(u"STARTDLG");
    EXPECT_EQ(size.x, c.x) << c.entry;
    EXPECT_EQ(size.y, c.y) << c.entry;
    EXPECT_EQ(size.changed, c.changed) << c.entry;
    EXPECT_FALSE(Catalogue().DialogScale(u"LICENSEDLG").changed);
  }
}

TEST_F(CatalogueTest, DirectionEntry) {
  struct Case {
    const char* translation;
    bool rtl;
  } cases[] = {{"RTL", true}, {"LTR", false}, {"rtl", false}, {"RTL2", false}};
  for (const Case& c : cases) {
    load(Wide(Marker() + "\n" + Entry('$', "LTR", "LTR", c.translation) + "\n"));
    EXPECT_EQ(Catalogue().rtl, c.rtl) << c.translation;
  }
  load(Wide(Marker() + "\n"));
  EXPECT_FALSE(Catalogue().rtl);
}

TEST_F(CatalogueTest, NarrowBlockIsInTheAnsiCodePage) {
  load(Marker() + "\r\n" + Entry('s', "", "Error", "Erreur \xe9t\xe9") + "\r\n");
  EXPECT_EQ(translate("Error"), u"Erreur \u00e9t\u00e9");
}

TEST_F(CatalogueTest, LinesEndWithAnyRunOfLineBreaks) {
  std::string block = Marker() + " comment after the marker\r\n\r\n\n\r; a comment\r\r" +
                      Entry('s', "", "Error", "one") + "\n\n" + Entry('s', "", "Close", "two") +
                      "\r";
  load(Wide(block));
  EXPECT_EQ(translate("Error"), u"one");
  EXPECT_EQ(translate("Close"), u"two");
  // A key not at a line start is not an entry.
  load(Wide(Marker() + "\n  " + Entry('s', "", "Error", "indented") + "\n"));
  EXPECT_EQ(translate("Error"), u"Error");
}

TEST_F(CatalogueTest, FirstMatchingLineWins) {
  load(Wide(Marker() + "\n" + Entry('s', "", "Error", "first") + "\n" +
            Entry('s', "", "Error", "second") + "\n"));
  EXPECT_EQ(translate("Error"), u"first");
}

TEST_F(CatalogueTest, LastLineGivesAtMost255Units) {
  std::string key = Key('s', "", "Error");
  load(Wide(Marker() + "\n" + key + "=\"" + std::string(300, 'a')));
  EXPECT_EQ(translate("Error"), std::u16string(255, u'a'));
  load(Wide(Marker() + "\n" + key + "=\"short"));
  EXPECT_EQ(translate("Error"), u"short");
  // A line of the key and its equals sign only, at the very end.
  load(Wide(Marker() + "\n" + key + "="));
  EXPECT_EQ(translate("Error"), u"Error");
  load(Wide(Marker() + "\n" + key + "=\""));
  EXPECT_EQ(translate("Error"), u"");
}

TEST_F(CatalogueTest, ZeroUnitEndsTheText) {
  std::string block = Marker() + "\n" + Entry('s', "", "Error", "one") + "\n";
  load(Wide(block) + std::string(2, '\0') + Wide(Entry('s', "", "Close", "two") + "\n"));
  EXPECT_EQ(translate("Error"), u"one");
  EXPECT_EQ(translate("Close"), u"Close");
}

// A 16-bit block is read for 524288 bytes; an 8-bit one is kept for 262144 characters.
TEST_F(CatalogueTest, BlockLimits) {
  std::string head = Marker() + "\n";
  std::string near = Entry('s', "", "Error", "near") + "\n";
  std::string far = Entry('s', "", "Close", "far") + "\n";
  auto pad = [](size_t n) { return std::string(n - 1, 'p') + "\n"; };
  load(Wide(head + near + pad(262144 + 100 - head.size() - near.size()) + far + pad(1000)));
  EXPECT_EQ(translate("Error"), u"near");
  EXPECT_EQ(translate("Close"), u"Close");
  load(Wide(head + near + pad(262144 - 100 - head.size() - near.size()) + far + pad(1000)));
  EXPECT_EQ(translate("Close"), u"far");
  load(head + near + pad(270000) + far + pad(100000));
  EXPECT_EQ(translate("Error"), u"near");
  EXPECT_EQ(translate("Close"), u"Close");
  load(head + near + pad(100000) + far + pad(100000));
  EXPECT_EQ(translate("Close"), u"far");
}

TEST_F(CatalogueTest, LoadTextViewsStayValid) {
  load(Wide(Marker() + "\n" + Entry('s', "", "Processing: %s", "Verarbeite: %s") + "\n"));
  std::u16string_view first = LoadText(101);
  for (int round = 0; round < 3; round++)
    for (const StringTableEntry& e : EnglishTexts()) (void)LoadText(e.number);
  EXPECT_EQ(first, u"Verarbeite: %s");
  EXPECT_EQ(LoadText(101).data(), first.data());  // translated once
  // A new catalogue gives new texts; the ones handed out before stay readable.
  load(std::string(100, 'x'));
  EXPECT_EQ(LoadText(101), u"Processing: %s");
  EXPECT_EQ(first, u"Verarbeite: %s");
}

// Random blocks and random tails: every lookup stays within the loaded text (the sanitizer
// build checks the reads) and every result respects the size.
TEST_F(CatalogueTest, HostileBlocksStayInBounds) {
  std::mt19937 random(7);
  const std::string keys[] = {Key('s', "", "Error"), Key('$', "LTR", "LTR"),
                              Key('$', "STARTDLG", "")};
  for (int round = 0; round < 200; round++) {
    std::string body;
    size_t parts = random() % 20;
    for (size_t p = 0; p < parts; p++) {
      switch (random() % 5) {
        case 0: body += keys[random() % 3] + "=\""; break;
        case 1: body += "\\"; break;
        case 2: body += "\r\n"; break;
        case 3: body += "\""; break;
        default:
          for (size_t n = random() % 300; n > 0; n--) body += char(random() % 256);
      }
    }
    bool wide = random() % 2;
    std::string block = Marker() + body;
    if (wide) {
      block = Wide(Marker()) + body;
      if (random() % 2) block += 'z';  // an odd byte count
    }
    load(Place(random() % 40, block));
    for (size_t size : {size_t(0), size_t(1), size_t(7), size_t(512)}) {
      // A text without a translation comes back whole; a translation is cut.
      std::u16string error = translate("Error", size);
      if (error != u"Error") {
        EXPECT_LE(error.size(), size == 0 ? 0 : size - 1);
      }
      EXPECT_LE(translate("", size, TextKind::kDialog, "STARTDLG").size(), size == 0 ? 0 : size - 1);
    }
    DialogSize scale = Catalogue().DialogScale(u"STARTDLG");
    EXPECT_GE(scale.x, 10);
    EXPECT_LE(scale.x, 1000);
  }
}

}  // namespace
