// The catalogue block tovu-pack writes: the template read back by the installer's catalogue,
// the checks of message files, and where the block may go behind a stub.
#include <gtest/gtest.h>

#include "locale/catalogue_scan.h"
#include "locale/message_catalogue.h"
#include "locale/string_table.h"
#include "pack/archive_locator.h"
#include "pack/archive_signature.h"
#include "pack/message_block.h"
#include "pack/utf8_text.h"

namespace {

// Copies the bytes of the catalogue key that KeyOf gives for this kind, context and text into a
// std::string, so tests can write key lines into message files by hand.
std::string KeyText(TextKind kind, std::u16string_view context, std::u16string_view text) {
  CatalogueKey key = KeyOf(kind, context, text);
  return std::string(key.begin(), key.end());
}

// Loads a built block into a fresh catalogue. A failed load is only reported with EXPECT, so the
// caller still gets a catalogue back and can check loaded() itself.
MessageCatalogue ReadBack(const std::vector<u8>& block) {
  MessageCatalogue catalogue;
  EXPECT_TRUE(catalogue.loadBlock(block.data(), block.size(), true));
  return catalogue;
}

// The unedited template must give back each English text unchanged, under an empty context and the
// string kind. More than 20 entries must pass, so an almost empty template fails, and the dialog
// entry with context and text "LTR" must exist too.
TEST(MessageBlockTest, TemplateReadsBackAsTheEnglishTexts) {
  PackLog log;
  std::vector<u8> block;
  ASSERT_TRUE(BuildMessageBlock(MessageTemplate(), "template", block, log));
  // The first log line is shown only if there is one, so an empty log is never indexed.
  EXPECT_EQ(log.exitCode(), 0) << (log.lines().empty() ? "" : log.lines()[0]);
  MessageCatalogue catalogue = ReadBack(block);
  ASSERT_TRUE(catalogue.loaded());
  int found = 0;
  for (const StringTableEntry& e : EnglishTexts()) {
    std::u16string english = e.text;
    ASSERT_TRUE(catalogue.FindEntry(KeyOf(TextKind::kString, u"", english))) << e.number;
    EXPECT_EQ(catalogue.Translate(english, 512, TextKind::kString), english) << e.number;
    found++;
  }
  EXPECT_GT(found, 20);
  EXPECT_TRUE(catalogue.FindEntry(KeyOf(TextKind::kDialog, u"LTR", u"LTR")));
}

TEST(MessageBlockTest, EditedTemplateTranslates) {
  std::string text = MessageTemplate();
  // The search string is the template's value for the corrupted-file message, with its quotes
  // escaped as \" inside the file's own quoting.
  const std::string from = "=\"File \\\"%s\\\" corrupted\"";
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  // The replacement checks that \" and \n in a value and the UTF-8 bytes C3 A4 come out as the
  // UTF-16 text shown below. The "" after \xA4 keeps the following 'd' from being read as one more
  // hex digit.
  text.replace(at, from.size(), "=\"Datei \\\"%s\\\" besch\xC3\xA4""digt\\nneu\"");
  PackLog log;
  std::vector<u8> block;
  ASSERT_TRUE(BuildMessageBlock(text, "de", block, log));
  MessageCatalogue catalogue = ReadBack(block);
  EXPECT_EQ(catalogue.Translate(u"File \"%s\" corrupted", 512, TextKind::kString),
            u"Datei \"%s\" besch\u00e4digt\nneu");
}

// A leading UTF-8 byte-order mark is dropped, the marker line goes first, each line end becomes CR
// LF and one zero unit closes the block. For "# comment\n" that is 13 + 2 + 9 + 2 + 1 = 27 units,
// so 54 bytes.
TEST(MessageBlockTest, BlockLayout) {
  PackLog log;
  std::vector<u8> block;
  ASSERT_TRUE(BuildMessageBlock("\xEF\xBB\xBF# comment\n", "f", block, log));
  std::u16string expected = std::u16string(u"**") + u"*messages**\r\n# comment\r\n";
  expected += u'\0';
  ASSERT_EQ(block.size(), 2 * expected.size());
  for (size_t i = 0; i < expected.size(); i++) {
    // Each unit is stored low byte first, so '*' (2Ah) gives the bytes 2A 00.
    EXPECT_EQ(block[2 * i], u8(expected[i] & 0xFF)) << i;
    EXPECT_EQ(block[2 * i + 1], u8(expected[i] >> 8)) << i;
  }
}

// Each case is a whole file. Blank lines, '#' and ';' comments and an empty quoted value are
// accepted. An upper-case or seven-digit key, a space before '=', an unquoted or unclosed value,
// free text and a repeated key each give exactly one warning, and the build still succeeds.
TEST(MessageBlockTest, MalformedLinesAreWarnings) {
  const std::string key = KeyText(TextKind::kString, u"", u"Error");
  struct Case {
    std::string line;
    int warnings;
  } cases[] = {
      {"", 0},
      {"   ", 0},
      {"# a comment", 0},
      {"; a comment", 0},
      {key + "=\"Fehler\"", 0},
      {key + "=\"\"", 0},
      {"ABCDEF12=\"upper-case key\"", 1},
      {"1234567=\"seven digits\"", 1},
      {key + " =\"space\"", 1},
      {key + "=Fehler", 1},
      {key + "=\"no closing quote", 1},
      {key + "=\"", 1},
      {"free text", 1},
      {key + "=\"one\"\n" + key + "=\"twice\"", 1},
  };
  for (const Case& c : cases) {
    PackLog log;
    std::vector<u8> block;
    EXPECT_TRUE(BuildMessageBlock(c.line + "\n", "f", block, log)) << c.line;
    EXPECT_EQ(int(log.lines().size()), c.warnings) << c.line;
    // The exit code is kWarning exactly when a warning was logged, otherwise 0.
    EXPECT_EQ(log.exitCode(), c.warnings ? exitcode::kWarning : 0) << c.line;
  }
}

TEST(MessageBlockTest, WarningsCountTheMarkerLine) {
  PackLog log;
  std::vector<u8> block;
  std::string text = std::string("**") + "*messages**\n# fine\nbroken\n";
  ASSERT_TRUE(BuildMessageBlock(text, "de.txt", block, log));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("de.txt line 3:"), std::string::npos) << log.lines()[0];
}

// UTF-16 text holds the archive signature only through U+0007 (odd offset: 77h closes a unit,
// then 652Eh 6578h 0007h) or the units 2E77h 7865h 0765h and a unit with a zero low byte
// (even offset). Both are refused, so the installer never takes the block for its archive.
TEST(MessageBlockTest, TextsHoldingTheSignatureAreRefused) {
  struct Case {
    std::u16string text;
    bool refused;
  } cases[] = {
      {u"x\u7700\u652e\u6578\u0007", true},
      {u"\u2e77\u7865\u0765\u4e00", true},
      {u"\u2e77\u7865\u0765\u4e01", false},
      {u"w.exe\u0007", false},  // 8-bit-looking text is spread over 16-bit units
      {u"bell \u0007 alone", false},
  };
  for (const Case& c : cases) {
    PackLog log;
    std::vector<u8> block;
    std::string text = "# " + ToUtf8(c.text) + "\n";
    // A refused text makes the build return false. The third case differs from the second only in
    // its last unit, 4E01h, whose low byte is not zero.
    EXPECT_EQ(!BuildMessageBlock(text, "f", block, log), c.refused) << ToUtf8(c.text);
    if (!c.refused) {
      std::vector<u8> head(block);
      // Accepted blocks are put behind 64 stub bytes, an even offset, and the whole carrier must
      // still pass the signature check.
      head.insert(head.begin(), 64, 'S');
      std::string error;
      EXPECT_TRUE(CheckCarrier(head, error)) << error;
    }
  }
}

// Each case is fatal, and the last log line names the reason. The length 14 keeps the zero and
// what follows it in the string. 600000 bytes is above the 524288 limit.
TEST(MessageBlockTest, UnusableFilesAreErrors) {
  struct Case {
    std::string text;
    const char* why;
  } cases[] = {
      {"bad \xC3 utf-8\n", "not UTF-8"},
      {std::string("zero \0 inside\n", 14), "zero character"},
      {std::string(600000, '#'), "at most 524288"},
  };
  for (const Case& c : cases) {
    PackLog log;
    std::vector<u8> block;
    EXPECT_FALSE(BuildMessageBlock(c.text, "f", block, log)) << c.why;
    EXPECT_EQ(log.exitCode(), exitcode::kFatal);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().back().find(c.why), std::string::npos) << log.lines().back();
  }
}

// Builds a one-entry block used as the payload by the placement tests below.
std::vector<u8> SmallBlock() {
  PackLog log;
  std::vector<u8> block;
  EXPECT_TRUE(BuildMessageBlock(KeyText(TextKind::kString, u"", u"Error") + "=\"E\"\n", "f",
                                block, log));
  return block;
}

// AppendMessageBlock grows the carrier in place by exactly the block's size. The catalogue scan
// must find the wide block right at the stub's end. With the signature appended after it, the
// archive must be found right behind the block, so the block adds no earlier signature.
TEST(MessageBlockTest, BlockGoesBehindTheStub) {
  std::vector<u8> block = SmallBlock();
  // Stub sizes around the scan's chunk borders, odd ones included.
  for (size_t stubSize : {size_t(7), size_t(8161), size_t(8175), size_t(8176), size_t(100001),
                          size_t(1000001)}) {
    std::vector<u8> carrier(stubSize, 'S');
    std::string error;
    ASSERT_TRUE(AppendMessageBlock(carrier, block, error)) << stubSize << ": " << error;
    ASSERT_EQ(carrier.size(), stubSize + block.size());
    BlockStart start = FindCatalogueBlock(carrier);
    EXPECT_EQ(start.form, BlockForm::kWide);
    EXPECT_EQ(start.offset, stubSize);
    EXPECT_TRUE(CheckCarrier(carrier, error)) << error;
    std::vector<u8> installer(carrier);
    installer.insert(installer.end(), kArchiveSignature, kArchiveSignature + kSignatureSize);
    EXPECT_EQ(FindArchiveStart(installer), std::optional<u64>(carrier.size()));
  }
}

// Every refusal names its reason and leaves the carrier as it was. The last stub, (1 << 20) -
// block.size() + 1 bytes, makes the block end one byte past the first 1048576.
TEST(MessageBlockTest, PlacesWhereTheInstallerWouldNotFindItAreRefused) {
  std::vector<u8> block = SmallBlock();
  const std::string stop = std::string("w.ex") + "e\xA8";
  const std::string marker = std::string("**") + "*messages**";
  struct Case {
    const char* name;
    std::vector<u8> stub;
    const char* why;
  } cases[] = {
      {"no stub", {}, "need a stub"},
      {"stop sequence in the stub", std::vector<u8>(stop.begin(), stop.end()), "stop sequence"},
      {"marker in the stub", std::vector<u8>(marker.begin(), marker.end()), "of its own"},
      {"ends beyond 1 MB", std::vector<u8>((1 << 20) - block.size() + 1, 'S'), "first 1048576"},
  };
  for (Case& c : cases) {
    std::vector<u8> carrier = c.stub;
    std::string error;
    EXPECT_FALSE(AppendMessageBlock(carrier, block, error)) << c.name;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(carrier, c.stub) << c.name;
  }
}

}  // namespace
