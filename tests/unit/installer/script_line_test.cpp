// The script's line reader, value expansion, field splitting and block reader.
#include "installer/script_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/environment.h"

namespace {

struct Line {
  std::u16string name, value;
  bool hasValue, cut;
  bool operator==(const Line&) const = default;
};

// Collects every line from position 0 with the full kScriptLineLimit until the reader returns
// false. n characters cannot give more than n + 1 lines, which bounds the loop.
std::vector<Line> ReadAll(std::u16string_view script, LineMode mode = LineMode::kCommand) {
  std::vector<Line> lines;
  ScriptLine line;
  size_t position = 0;
  while (ReadScriptLine(script, position, kScriptLineLimit, mode, line)) {
    lines.push_back({line.Name, line.Value, line.HasValue, line.Cut});
    if (lines.size() > script.size() + 1) break;  // a reader that does not move on
  }
  return lines;
}

// The name keeps trailing blanks, and the value keeps later '=' signs. HasValue is false without
// '=', even for empty lines and comments. A final line end adds no empty line, but two LFs give
// two.
TEST(ScriptLine, SplitsNameAndValueAtTheFirstEquals) {
  struct Case {
    std::u16string script;
    std::vector<Line> lines;
  } cases[] = {
      {u"", {}},
      {u"Path=C:\\App", {{u"Path", u"C:\\App", true, false}}},
      {u"Title =a=b\n", {{u"Title ", u"a=b", true, false}}},
      {u"Text\r\n; note\n\nSilent=", {{u"Text", u"", false, false},
                                       {u"; note", u"", false, false},
                                       {u"", u"", false, false},
                                       {u"Silent", u"", true, false}}},
      // CR without LF takes the next character with it.
      {u"Title=a\rTitle=b", {{u"Title", u"a", true, false}, {u"itle", u"b", true, false}}},
      {u"a\r", {{u"a", u"", false, false}}},
      {u"\n\n", {{u"", u"", false, false}, {u"", u"", false, false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.script), c.lines);
}

// The first 4096 characters (name, '=' and value) form a cut line. The remaining 5000 − 4096 = 904
// come as a line of their own, without '=' since it fell in the first part, and reading then
// resumes normally.
TEST(ScriptLine, LongLineContinuesAsTheNextLine) {
  std::u16string script(5000, u'x');
  script[10] = u'=';
  script += u"\nTitle=t";
  auto lines = ReadAll(script);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].name.size() + 1 + lines[0].value.size(), 4096u);
  EXPECT_TRUE(lines[0].cut);
  EXPECT_EQ(lines[1].name.size(), 904u);
  EXPECT_FALSE(lines[1].hasValue);
  EXPECT_FALSE(lines[1].cut);
  EXPECT_EQ(lines[2], (Line{u"Title", u"t", true, false}));
}

// A line of exactly 4096 characters is still marked cut when a line end follows, and that line end
// then yields an empty line.
TEST(ScriptLine, LineOfExactlyTheLimitLeavesAnEmptyLine) {
  std::u16string script(4096, u'y');
  auto lines = ReadAll(script + u"\nz");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].cut);
  EXPECT_EQ(lines[1], (Line{u"", u"", false, false}));
  EXPECT_EQ(lines[2].name, u"z");
  // At the end of the script nothing follows, so nothing was cut.
  auto alone = ReadAll(script);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_FALSE(alone[0].cut);
}

// Even with a zero limit one character is taken, so a loop over the reader cannot stall.
TEST(ScriptLine, ZeroLimitStillMovesForward) {
  ScriptLine line;
  size_t position = 0;
  ASSERT_TRUE(ReadScriptLine(u"ab", position, 0, LineMode::kCommand, line));
  EXPECT_EQ(position, 1u);
  EXPECT_EQ(line.Name, u"a");
}

// Block mode keeps the whole line as Name, with '=' and %...% untouched. Command mode splits and
// expands the same text.
TEST(ScriptLine, BlockModeKeepsEqualsAndPercent) {
  ASSERT_TRUE(os::SetEnvironmentValue(u"TOVU_SCRIPT_WORD", u"word"));
  auto lines = ReadAll(u"a=%TOVU_SCRIPT_WORD%", LineMode::kBlock);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (Line{u"a=%TOVU_SCRIPT_WORD%", u"", false, false}));
  auto command = ReadAll(u"a=%TOVU_SCRIPT_WORD%");
  EXPECT_EQ(command[0].value, u"word");
}

// Only defined names are replaced. An undefined name, a lone '%' and "%%" stay as written, and
// adjacent names expand one after the other.
TEST(ScriptLine, ExpandsDefinedNamesAndKeepsTheOthers) {
  ASSERT_TRUE(os::SetEnvironmentValue(u"TOVU_SCRIPT_DIR", u"C:\\Apps"));
  struct Case {
    std::u16string value, expanded;
  } cases[] = {
      {u"%TOVU_SCRIPT_DIR%\\App", u"C:\\Apps\\App"},
      {u"x%TOVU_SCRIPT_UNDEFINED%y", u"x%TOVU_SCRIPT_UNDEFINED%y"},
      {u"100%", u"100%"},
      {u"%%", u"%%"},
      {u"no names", u"no names"},
      {u"%TOVU_SCRIPT_DIR%%TOVU_SCRIPT_DIR%", u"C:\\AppsC:\\Apps"},
  };
  for (const auto& c : cases) {
    std::u16string v = c.value;
    ExpandScriptValue(v);
    EXPECT_EQ(v, c.expanded);
  }
}

// twice expands to 8190 characters, so it stays unexpanded even though each name alone fits.
TEST(ScriptLine, ExpansionThatDoesNotFitKeepsTheValue) {
  // 4095 characters fit the 4096-character buffer with its terminator; 4096 do not.
  ASSERT_TRUE(os::SetEnvironmentValue(u"TOVU_SCRIPT_FITS", std::u16string(4095, u'f')));
  ASSERT_TRUE(os::SetEnvironmentValue(u"TOVU_SCRIPT_LONG", std::u16string(4096, u'g')));
  std::u16string fits = u"%TOVU_SCRIPT_FITS%", longer = u"%TOVU_SCRIPT_LONG%",
                 twice = u"%TOVU_SCRIPT_FITS%%TOVU_SCRIPT_FITS%";
  ExpandScriptValue(fits);
  ExpandScriptValue(longer);
  ExpandScriptValue(twice);
  EXPECT_EQ(fits, std::u16string(4095, u'f'));
  EXPECT_EQ(longer, u"%TOVU_SCRIPT_LONG%");
  EXPECT_EQ(twice, u"%TOVU_SCRIPT_FITS%%TOVU_SCRIPT_FITS%");
}

// Commas separate fields, and leading blanks and tabs are trimmed while trailing ones stay. Quoted
// fields may hold commas, doubled quotes give one quote even outside quotes, and an unclosed quote
// stays as written. Every slot not filled comes back empty, despite the stale fill.
TEST(ScriptField, SplitsWithQuotesAndDoubledQuotes) {
  struct Case {
    std::u16string value;
    ScriptFields fields;
  } cases[] = {
      {u"D, \"a,b\", \"\"", {u"D", u"a,b", u"", u"", u"", u""}},
      {u"x\"\"y", {u"x\"y"}},
      {u"say \"hi", {u"say \"hi"}},
      {u"a ,\t b", {u"a ", u"b"}},
      {u"\"\",x", {u"", u"x"}},
      {u"\"a\"\"b\",c", {u"a\"b", u"c"}},
      {u"\"\"\"q\"", {u"\"q"}},
      {u"P,app.exe,Tools", {u"P", u"app.exe", u"Tools"}},
      {u"1,2,3,4,5,6,7,8", {u"1", u"2", u"3", u"4", u"5", u"6"}},  // the rest is ignored
      {u"", {}},
      {u",,", {u"", u"", u""}},
      {u"a, ", {u"a", u""}},
  };
  for (const auto& c : cases) {
    ScriptFields fields;
    fields.fill(u"stale");
    SplitScriptFields(c.value, fields);
    EXPECT_EQ(fields, c.fields) << std::string(c.value.begin(), c.value.end());
  }
}

// The return value is where the next field starts: past the comma and its blanks (4 for "a,  b"),
// or the end of the value. A start beyond the end gives the end and an empty field.
TEST(ScriptField, PositionsStepThroughTheValue) {
  std::u16string_view value = u"a,  b";
  std::u16string field;
  size_t next = SplitScriptField(value, 0, field);
  EXPECT_EQ(field, u"a");
  EXPECT_EQ(next, 4u);
  EXPECT_EQ(SplitScriptField(value, next, field), value.size());
  EXPECT_EQ(field, u"b");
  EXPECT_EQ(SplitScriptField(value, 99, field), value.size());
  EXPECT_EQ(field, u"");
}

struct BlockCase {
  std::u16string script, block, rest;  // rest: the first line after the block
};

// Reads a block from the start, then the next block-mode line to show where the block left the
// position. An empty rest means nothing was left to read.
void CheckBlock(const BlockCase& c) {
  size_t position = 0;
  EXPECT_EQ(ReadScriptBlock(c.script, position), c.block);
  ScriptLine line;
  bool more = ReadScriptLine(c.script, position, kScriptLineLimit, LineMode::kBlock, line);
  EXPECT_EQ(more ? line.Name : u"", c.rest);
}

// Lines run up to one starting with '}', each ending in CR LF with trailing spaces dropped but a
// tab kept. Leading '{' lines are skipped only while nothing was collected, and the rest of the
// '}' line is discarded. Without '}' the block runs to the end, and %PATH% is not expanded.
TEST(ScriptBlock, ReadsLinesBetweenTheBraces) {
  BlockCase cases[] = {
      {u"{\r\nline one   \r\nline two\r\n}\r\nnext", u"line one\r\nline two\r\n", u"next"},
      {u"{\n{\nx\n}", u"x\r\n", u""},                 // "{" skipped while the block is empty
      {u"x\n{\n}", u"x\r\n{\r\n", u""},
      {u"\n{\n}", u"\r\n{\r\n", u""},                 // an empty line makes it non-empty
      {u"a=b %PATH%\t \n}junk\nafter", u"a=b %PATH%\t\r\n", u"after"},
      {u"no end\nat all", u"no end\r\nat all\r\n", u""},
      {u"{\n}", u"", u""},
      {u"", u"", u""},
  };
  for (const auto& c : cases) CheckBlock(c);
}

// 4095 characters plus the blank fill the 4096 limit. The cut piece gets no CR LF, so the blank
// joins it to "rest", whose trailing blanks are dropped.
TEST(ScriptBlock, CutLineGetsNoLineEndAndKeepsItsBlanks) {
  std::u16string part(4095, u'p');
  std::u16string script = part + u" " + u"rest  \n}";
  size_t position = 0;
  EXPECT_EQ(ReadScriptBlock(script, position), part + u" rest\r\n");
}

// In both runs the first line that does not fit is consumed and lost. With 4093 that is "after",
// so the next read meets '}'.
TEST(ScriptBlock, StopsAtTheBufferAndLosesTheLineThatDoesNotFit) {
  // 15 lines of 4094 characters take 61440 characters with their line ends; without the
  // last CR LF that is 61438, so one more line may hold 65531 - 61438 = 4093 characters.
  // After that line (65535 characters) even "after" no longer fits.
  std::u16string lines;
  for (int i = 0; i < 15; i++) lines += std::u16string(4094, u'a') + u"\n";
  for (size_t extra : {size_t(4093), size_t(4094)}) {
    std::u16string script = lines + std::u16string(extra, u'b') + u"\nafter\n}";
    size_t position = 0;
    std::u16string block = ReadScriptBlock(script, position);
    if (extra == 4093) {
      EXPECT_EQ(block.size(), 65535u);
      EXPECT_EQ(block.substr(block.size() - 3), u"b\r\n");
    } else {
      EXPECT_EQ(block.size(), 61440u);
    }
    ScriptLine line;
    ASSERT_TRUE(ReadScriptLine(script, position, kScriptLineLimit, LineMode::kBlock, line));
    // The line that did not fit is gone; reading goes on after it.
    EXPECT_EQ(line.Name, extra == 4093 ? u"}" : u"after") << extra;
  }
}

// Each 5000-character line arrives as pieces of 4096 and 904. The block stays under
// kScriptBlockSize yet falls short of it by less than one piece plus a line end.
TEST(ScriptBlock, NeverExceedsItsBufferWithCutLines) {
  // Long physical lines arrive in 4096-character pieces without line ends.
  std::u16string script;
  for (int i = 0; i < 40; i++) script += std::u16string(5000, u'c') + u"\n";
  size_t position = 0;
  std::u16string block = ReadScriptBlock(script, position);
  EXPECT_LE(block.size(), kScriptBlockSize - 1);
  EXPECT_GT(block.size(), kScriptBlockSize - 4096 - 2);
}

}  // namespace
