// The passes: which command acts in which pass, the option commands, Text and License.
#include "installer/script_pass.h"

#include <gtest/gtest.h>

#include "installer/script_settings.h"
#include "recording_host.h"

namespace {

using Calls = std::vector<std::u16string>;

// The fixture's recording host collects one string per host call, written as "command:fields".
class ScriptPassTest : public ScriptTest {
 protected:
  // Only the recorded calls are cleared here, so settings written by earlier runs in the same test
  // carry over into later ones.
  Calls run(std::u16string_view script, int pass) {
    host.calls.clear();
    RunScriptPass(host, script, pass);
    return host.calls;
  }
  RecordingHost host;
};

// Command names match in any letter case, but a space before or after the name makes no command.
// The value is everything after the first '='. Lines starting with ';' or '//' and unknown names
// such as "Titles" do nothing.
TEST_F(ScriptPassTest, NamesMatchWithoutCaseButAsWritten) {
  struct Case {
    std::u16string script;
    Calls calls;
  } cases[] = {
      {u"Title=x", {u"title:x"}},
      {u"title=x", {u"title:x"}},
      {u"TITLE=x", {u"title:x"}},
      {u"Title =x", {}},
      {u" Title=x", {}},
      {u"Title", {u"title:"}},
      {u"Title=a=b", {u"title:a=b"}},
      {u"; Title=x\n// comment\nTitles=y\n\nTitle=z", {u"title:z"}},
      {u"Title=1\r\nTitle=2\nTitle=3", {u"title:1", u"title:2", u"title:3"}},
      // A CR alone swallows the next character: the second line reads "itle=b".
      {u"Title=a\rTitle=b", {u"title:a"}},
      {u"Title=a\rxTitle=b", {u"title:a", u"title:b"}},
  };
  // The script is narrowed unit by unit for the failure message, which is enough for these ASCII
  // cases.
  for (const auto& c : cases)
    EXPECT_EQ(run(c.script, kPassDialog), c.calls) << std::string(c.script.begin(), c.script.end());
}

// One script goes through every pass, and each pass reacts only to its own commands. For example,
// the first "Setup=<>" gives no setup call, while "Presetup=<>" reaches the host unchanged. Pass
// numbers 8 and -1 give nothing.
TEST_F(ScriptPassTest, EachCommandActsInItsPass) {
  const std::u16string script =
      u"Delete=*.tmp\n"
      u"Title=T\n"
      u"Path=C:\\App\n"
      u"Setup=setup.exe /q\n"
      u"Setup=<>\n"
      u"Presetup=<>\n"
      u"TempMode=Go on?@Caption\n"
      u"Shortcut=D, \"app.exe\", , \"My App\", \"App\"\n"
      u"License=Terms\n{\nbe nice\n}\n"
      u"SavePath\n"
      u"Overwrite=2\n";
  struct Case {
    int pass;
    Calls calls;
  } cases[] = {
      {kPassOptions, {}},
      {kPassDialog, {u"title:T", u"box:C:\\App|C:\\App"}},
      {kPassLicense, {u"license:Terms"}},
      {kPassTempFolder, {u"temp:Go on?@Caption|Go on?@Caption|||||"}},
      {kPassPresetup, {u"presetup:<>"}},
      {kPassDelete, {u"delete:*.tmp"}},
      {kPassShortcut, {u"shortcut:D|app.exe||My App|App|"}},
      {kPassSetup, {u"setup:setup.exe /q"}},
      {8, {}},
      {-1, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(script, c.pass), c.calls) << c.pass;
  // The License block is stored with each line ended by CRLF, and its caption goes to the host
  // only in the license pass.
  EXPECT_EQ(Settings().LicenseText, u"be nice\r\n");
  EXPECT_TRUE(Settings().UseTempFolder);
  EXPECT_EQ(Settings().SilentMode, 2);  // TempMode in pass 7 starts the dialog by itself
  // "Overwrite=2" leaves both update flags off.
  EXPECT_FALSE(Settings().UpdateNewer || Settings().FreshenExisting);
}

// With no script, `InfoText` stays without a value, which is different from the empty string that
// "Text=" gives.
TEST_F(ScriptPassTest, EmptyScriptDoesNothing) {
  for (int pass = 0; pass < 8; pass++) EXPECT_EQ(run(u"", pass), Calls{});
  EXPECT_FALSE(Settings().InfoText.has_value());
}

// Each case starts from reset settings and must give the same mode in the options pass and the
// setup pass. A mode of 1 is kept against later Silent lines ("Silent=1\nSilent" stays 1), but
// other modes can be overwritten ("Silent=3\nSilent=0" gives 0). Leading digits count ("7x" gives
// 7), and no digits means 2.
TEST_F(ScriptPassTest, SilentSequences) {
  struct Case {
    std::u16string script;
    int mode;
  } cases[] = {
      {u"Silent=1\nSilent", 1},
      {u"Silent=1\nSilent=0", 1},
      {u"Silent", 2},
      {u"Silent=", 2},
      {u"Silent=0", 0},
      {u"Silent=7x", 7},
      {u"Silent=x", 2},
      {u"Silent=3\nSilent=0", 0},
      {u"silent=4", 4},
      {u"", 0},
  };
  for (const auto& c : cases) {
    for (int pass : {kPassOptions, kPassSetup}) {
      ResetScriptSettings();
      RunScriptPass(host, c.script, pass);
      EXPECT_EQ(Settings().SilentMode, c.mode) << std::string(c.script.begin(), c.script.end());
    }
  }
}

// A mode set before the pass, 1 or 5 here, survives both "Silent=2" and TempMode, while TempMode
// still turns on the temp folder.
TEST_F(ScriptPassTest, SilentModeOneStaysAcrossPasses) {
  Settings().SilentMode = 1;  // from the command line
  RunScriptPass(host, u"Silent=2\nTempMode", kPassOptions);
  EXPECT_EQ(Settings().SilentMode, 1);
  ResetScriptSettings();
  Settings().SilentMode = 5;
  RunScriptPass(host, u"TempMode", kPassOptions);
  EXPECT_EQ(Settings().SilentMode, 5);
  EXPECT_TRUE(Settings().UseTempFolder);
}

// Only the first letter of the value counts, in either case: U sets `UpdateNewer` and F sets
// `FreshenExisting`. A bare "Update" clears both. None of these commands calls the host.
TEST_F(ScriptPassTest, UpdateSequences) {
  struct Case {
    std::u16string script;
    bool newer, freshen;
  } cases[] = {
      {u"Update=U\nUpdate=F", true, true},
      {u"Update=u", true, false},
      {u"Update=f", false, true},
      {u"Update=U\nUpdate=F\nUpdate", false, false},
      {u"Update=Ux", true, false},
      {u"Update=x", false, false},
      {u"Overwrite=2\nOverwrite=0", false, false},
  };
  for (const auto& c : cases) {
    ResetScriptSettings();
    EXPECT_EQ(run(c.script, kPassDialog), Calls{});
    EXPECT_EQ(Settings().UpdateNewer, c.newer);
    EXPECT_EQ(Settings().FreshenExisting, c.freshen);
  }
}

TEST_F(ScriptPassTest, SetupEmptyBracketsRunNothingPresetupPassesThem) {
  // Only the exact "<>" is skipped: "< >" and an empty value still reach the host.
  EXPECT_EQ(run(u"Setup=<>\nSetup=< >\nSetup=", kPassSetup), (Calls{u"setup:< >", u"setup:"}));
  EXPECT_EQ(run(u"Presetup=<>", kPassPresetup), Calls{u"presetup:<>"});
}

// Pieces are joined with "<br>". Block lines lose their trailing spaces and get CRLF. So "Text=a",
// then a block with "b", then "Text=c" gives "a<br>b\r\n<br>c".
TEST_F(ScriptPassTest, TextPiecesJoin) {
  struct Case {
    std::u16string script;
    std::optional<std::u16string> info;
  } cases[] = {
      {u"Text=a\nText=b", u"a<br>b"},
      {u"Text=\nText=b", u"<br>b"},
      {u"Text=", u""},
      {u"Title=x", std::nullopt},
      {u"Text\n{\nline one   \nline two\n}\n", u"line one\r\nline two\r\n"},
      {u"Text=a\nText\n{\nb\n}\nText=c", u"a<br>b\r\n<br>c"},
      // Without "}" the block takes the rest of the script.
      {u"Text\n{\nTitle=x", u"Title=x\r\n"},
  };
  for (const auto& c : cases) {
    ResetScriptSettings();
    RunScriptPass(host, c.script, kPassDialog);
    EXPECT_EQ(Settings().InfoText, c.info) << std::string(c.script.begin(), c.script.end());
  }
}

TEST_F(ScriptPassTest, BlockLinesAreCommandsInOtherPasses) {
  const std::u16string script = u"License\n{\nTitle=x\nText=t\n}\nText\n{\nSetup=a.exe\n}";
  // Pass 0 reads Text's block but not License's: Title=x and Text=t act.
  EXPECT_EQ(run(script, kPassDialog), Calls{u"title:x"});
  // "Text=t" from inside License's block acts as a command here, so its piece comes before the
  // Text block's line, joined by "<br>".
  EXPECT_EQ(Settings().InfoText, u"t<br>Setup=a.exe\r\n");
  EXPECT_FALSE(Settings().LicenseText.has_value());
  // Pass 3 reads License's block; Text's lines are commands there (Setup has no effect).
  EXPECT_EQ(run(script, kPassLicense), Calls{});
  EXPECT_EQ(Settings().LicenseText, u"Title=x\r\nText=t\r\n");
  // Pass 4 reads no block at all.
  EXPECT_EQ(run(script, kPassSetup), Calls{u"setup:a.exe"});
}

// A bare "License" makes no host call, and the later block replaces the earlier text rather than
// adding to it.
TEST_F(ScriptPassTest, LicenseCaptionOnlyWithAValue) {
  EXPECT_EQ(run(u"License\n{\nA\n}\nLicense=Second\n{\nB\n}", kPassLicense),
            Calls{u"license:Second"});
  EXPECT_EQ(Settings().LicenseText, u"B\r\n");
}

// After the overlong run of dots is cut, the rest still starts a line, so "Title=x" acts.
TEST_F(ScriptPassTest, CutLineRestIsReadAsALine) {
  std::u16string script = std::u16string(4096, u'.') + u"Title=x";
  EXPECT_EQ(run(script, kPassDialog), Calls{u"title:x"});
}

// The host gets the raw value followed by six comma-separated fields with their quotes removed.
// The quoted "Install, then?" keeps its comma as one field, and a bare TempMode gives only empty
// fields.
TEST_F(ScriptPassTest, TempModeFieldsReachTheHost) {
  EXPECT_EQ(run(u"TempMode=\"Install, then?\",Setup", kPassTempFolder),
            Calls{u"temp:\"Install, then?\",Setup|Install, then?|Setup||||"});
  EXPECT_EQ(run(u"TempMode", kPassTempFolder), Calls{u"temp:||||||"});
}

}  // namespace
