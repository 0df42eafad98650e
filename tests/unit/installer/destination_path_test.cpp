// Path's destination, the remembered folder and its store.
#include "installer/destination_path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "installer/script_pass.h"
#include "platform/path.h"
#include "platform/program_files.h"
#include "recording_host.h"

namespace {

using Calls = std::vector<std::u16string>;

// Runs script passes against a RecordingHost that records each call as a text, so the expected box
// call can be compared as a string.
class DestinationTest : public ScriptTest {
 protected:
  // Runs pass 0 over one Path line; the box call, or nothing.
  Calls path(std::u16string_view value) {
    // The calls are cleared first so only this pass's calls are returned; kPassDialog runs the one
    // Path line.
    host.calls.clear();
    RunScriptPass(host, u"Path=" + std::u16string(value), kPassDialog);
    return host.calls;
  }
  // A trailing backslash is added if missing, so a relative value can be appended directly, e.g.
  // "App" becomes pf + "App".
  static std::u16string ProgramFiles() {
    std::u16string pf = os::ProgramFilesFolder();
    if (!pf.empty() && pf.back() != u'\\') pf += u'\\';
    return pf;
  }
  // The recorded form is "box:" then the shown folder, '|' and the default; with no remembered
  // folder both are d.
  static Calls Box(const std::u16string& d) { return {u"box:" + d + u"|" + d}; }
  RecordingHost host;
};

TEST_F(DestinationTest, ProgramFilesFolderIsKnown) {
  std::u16string pf = os::ProgramFilesFolder();
  ASSERT_FALSE(pf.empty());
  // The folder must be rooted, either at a separator or after a drive letter.
  EXPECT_TRUE(pf[0] == u'\\' || (pf.size() > 2 && pf[1] == u':')) << std::string(pf.begin(), pf.end());
}

TEST_F(DestinationTest, PathForms) {
  const std::u16string pf = ProgramFiles();
  const std::u16string long1023 = u"C:\\" + std::u16string(1020, u'n');
  struct Case {
    std::u16string value;
    Calls calls;
  } cases[] = {
      {u"C:\\App", Box(u"C:\\App")},
      {u"App", Box(pf + u"App")},
      {u"My Apps\\Tool", Box(pf + u"My Apps\\Tool")},
      {u".\\App", Box(u"App")},
      {u".\\", {}},
      {u"\\Apps", Box(u"\\Apps")},
      {u"\"C:\\My App\"", Box(u"C:\\My App")},
      {u"\"App\"", Box(pf + u"App")},
      {u"C:\\a\"b", Box(u"C:\\a\"b")},  // only a last quote goes
      {long1023, Box(long1023)},
      {u"\"" + long1023, Box(long1023)},
      {long1023 + u"n", {}},
      // Relative and too long once inside the program-files folder: ignored, not installed
      // into the program-files folder itself.
      {std::u16string(1022 - pf.size(), u'r'), Box(pf + std::u16string(1022 - pf.size(), u'r'))},
      {std::u16string(1023 - pf.size(), u'r'), {}},
  };
  // Traced from the rows: a rooted value is used as it is and a relative one is joined to pf. A
  // ".\" prefix is removed, and ".\" alone gives nothing. Enclosing quotes go, but a quote inside
  // the text stays. 1023 units pass and 1024 are ignored, with a leading quote not counted. A
  // relative value passes when pf plus the value is 1022 units and is ignored at 1023.
  for (const auto& c : cases) {
    // Settings are reset so a DefaultPath from an earlier row cannot leak in; rows with no call
    // must also leave DefaultPath empty.
    ResetScriptSettings();
    Calls calls = path(c.value);
    EXPECT_EQ(calls, c.calls) << std::string(c.value.begin(), c.value.end());
    if (c.calls.empty()) {
      EXPECT_EQ(Settings().DefaultPath, u"");
    }
  }
}

TEST_F(DestinationTest, EnvironmentNamesExpandBeforeTheTests) {
  // Expansion comes before the rooted-or-relative test. The expanded value starts with a drive and
  // is used as it is; an unset name stays literal, so its text is relative and gets joined to the
  // program-files folder.
  ASSERT_TRUE(os::SetEnvironmentValue(u"TOVU_SCRIPT_PF", u"C:\\Program Files"));
  EXPECT_EQ(path(u"%TOVU_SCRIPT_PF%\\App"), Box(u"C:\\Program Files\\App"));
  EXPECT_EQ(Settings().DefaultPath, u"C:\\Program Files\\App");
  ResetScriptSettings();
  EXPECT_EQ(path(u"%TOVU_SCRIPT_NOT_SET%\\App"),
            Box(ProgramFiles() + u"%TOVU_SCRIPT_NOT_SET%\\App"));
}

TEST_F(DestinationTest, CommandLineDestinationWins) {
  // With the destination taken from the command line, the pass shows no box and leaves DefaultPath
  // empty.
  host.fromCommandLine = true;
  EXPECT_EQ(path(u"C:\\App"), Calls{});
  EXPECT_EQ(Settings().DefaultPath, u"");
}

TEST_F(DestinationTest, SlashRootsWhereTheSystemHasThem) {
  // A value starting with '/' counts as rooted only where RootIsSeparator() holds; elsewhere it is
  // joined to the program-files folder.
  Calls expected = os::RootIsSeparator() ? Box(u"/srv/app") : Box(ProgramFiles() + u"/srv/app");
  EXPECT_EQ(path(u"/srv/app"), expected);
}

TEST_F(DestinationTest, ValueNames) {
  struct Case {
    std::u16string path;
    bool named;
    std::u16string name;
  } cases[] = {
      {u"C:\\Program Files\\App", true, u"C%%Program Files"},
      {u"D:\\Apps\\App", true, u"D%%Apps"},
      {u"\\Apps", true, u""},
      {u"C:", true, u"C"},
      {u"/opt/App", true, u"%opt"},
      {u"C:\\x\\50%off", true, u"C%%x%50"},  // the path's own "%" counts
      {u"C:\\Apps\\", true, u"C%%Apps"},
      {u"App", false, u""},
      {u"", false, u""},
      {std::u16string(u"C:\\a\0b", 6), false, u""},
  };
  // The rows fit this rule: every ':', '\' and '/' becomes '%', then everything from the last '%'
  // on is dropped, so "C:\Apps\" gives "C%%Apps". A path with no '%' in that form, or with an
  // embedded zero, gives false.
  for (const auto& c : cases) {
    std::u16string name = u"unchanged";
    EXPECT_EQ(RememberedValueName(c.path, name), c.named);
    if (c.named) {
      EXPECT_EQ(name, c.name);
    }
  }
}

TEST_F(DestinationTest, RememberedParentIsSharedByInstallers) {
  // A user once chose D:\Apps\App for the installer whose Path gave C:\Program Files\App.
  Settings().DefaultPath = u"C:\\Program Files\\App";
  // The chosen path is stored under the name built from DefaultPath's parent. A later Path with
  // the same parent shows the remembered parent with its own last component, while the default and
  // DefaultPath keep the script's value.
  ASSERT_TRUE(SaveRememberedPath(u"D:\\Apps\\App"));
  ResetScriptSettings();
  EXPECT_EQ(path(u"C:\\Program Files\\Other"), Calls{u"box:D:\\Apps\\Other|C:\\Program Files\\Other"});
  EXPECT_EQ(Settings().DefaultPath, u"C:\\Program Files\\Other");
  // Another parent folder has no memory.
  ResetScriptSettings();
  EXPECT_EQ(path(u"C:\\Tools\\Other"), Box(u"C:\\Tools\\Other"));
  // The command line's destination leaves the memory unused.
  ResetScriptSettings();
  host.fromCommandLine = true;
  EXPECT_EQ(path(u"C:\\Program Files\\Other"), Calls{});
}

TEST_F(DestinationTest, SavingReplacesAndKeepsOtherEntries) {
  // Saving again for the parent C:\One replaces E:\First with G:\Third and leaves the C:\Two entry
  // alone.
  Settings().DefaultPath = u"C:\\One\\App";
  ASSERT_TRUE(SaveRememberedPath(u"E:\\First\\App"));
  Settings().DefaultPath = u"C:\\Two\\App";
  ASSERT_TRUE(SaveRememberedPath(u"F:\\Second\\App"));
  Settings().DefaultPath = u"C:\\One\\App";
  ASSERT_TRUE(SaveRememberedPath(u"G:\\Third\\App"));

  std::u16string d = u"C:\\One\\X";
  Settings().DefaultPath = d;
  // The lookup goes by Settings().DefaultPath, and d receives the remembered parent joined with
  // DefaultPath's last component.
  EXPECT_TRUE(LoadRememberedPath(d));
  EXPECT_EQ(d, u"G:\\Third\\X");
  d = Settings().DefaultPath = u"C:\\Two\\Y";
  EXPECT_TRUE(LoadRememberedPath(d));
  EXPECT_EQ(d, u"F:\\Second\\Y");
}

TEST_F(DestinationTest, NamesAndPathsWithSeparatorsOfTheStoreSurvive) {
  // "=", a line end and a backslash in both the name and the path must not reach another
  // entry of the store.
  const std::u16string oddParent = u"C:\\a=b\nc\\d", oddChosen = u"H:\\x=y\r\nz\\App";
  Settings().DefaultPath = oddParent + u"\\App";
  ASSERT_TRUE(SaveRememberedPath(oddChosen));
  Settings().DefaultPath = u"C:\\a\\App";
  ASSERT_TRUE(SaveRememberedPath(u"J:\\plain\\App"));

  std::u16string d;
  Settings().DefaultPath = oddParent + u"\\Next";
  ASSERT_TRUE(LoadRememberedPath(d));
  EXPECT_EQ(d, u"H:\\x=y\r\nz\\Next");
  Settings().DefaultPath = u"C:\\a\\Next";
  ASSERT_TRUE(LoadRememberedPath(d));
  EXPECT_EQ(d, u"J:\\plain\\Next");
}

TEST_F(DestinationTest, UnusableMemoryLeavesTheDestination) {
  struct Case {
    std::u16string defaultPath, chosen;
    bool saved;
  } cases[] = {
      {u"", u"D:\\X\\App", false},          // no Path in the script
      {u"App", u"D:\\X\\App", false},       // no separator: not remembered
      {u"C:\\P\\App", u"NoSeparator", true},  // remembered, but nothing to replace in it
      // The remembered parent and the new last component together need 1024 or more.
      {u"C:\\Q\\" + std::u16string(1000, u'q'), u"D:\\" + std::u16string(1000, u'w') + u"\\A", true},
      {u"C:\\R\\App", u"D:\\" + std::u16string(1021, u'w'), false},  // 1024: too long
  };
  // Traced from the rows: an empty DefaultPath, or one with no separator, is not saved. A chosen
  // path with no separator is saved but cannot be loaded. A remembered parent of 1003 units joined
  // with a 1000-unit last component needs 2004 units and cannot be loaded. A chosen path of 1024
  // units is not saved.
  for (const auto& c : cases) {
    ResetScriptSettings();
    Settings().DefaultPath = c.defaultPath;
    EXPECT_EQ(SaveRememberedPath(c.chosen), c.saved);
    // A failed load must leave d unchanged.
    std::u16string d = u"kept";
    EXPECT_FALSE(LoadRememberedPath(d));
    EXPECT_EQ(d, u"kept");
  }
}

TEST_F(DestinationTest, PosixStoreKeepsForeignLinesAndIsOneLinePerName) {
  // The file store is checked only where the root is a separator; elsewhere the test skips.
  if (!os::RootIsSeparator()) GTEST_SKIP() << "the registry is the store here";
  std::filesystem::path file = configDir() / "tovu" / "Tovu Test Store";
  std::filesystem::create_directories(file.parent_path());
  {
    std::ofstream f(file, std::ios::binary);
    // The file is seeded with a line that is not an entry, an old entry for C%%One, and a line
    // whose name holds a backslash.
    f << "not an entry\nC%%One=/old\nbad\\q=x\n";
  }
  Settings().DefaultPath = u"C:\\One\\App";
  ASSERT_TRUE(SaveRememberedPath(u"\\srv\\new\\App"));
  std::ifstream f(file, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The save drops the old C%%One line, keeps the other two lines in order and adds the new entry
  // at the end with '/' separators. The load turns them back into '\'.
  EXPECT_EQ(content, "not an entry\nbad\\q=x\nC%%One=/srv/new/App\n");
  std::u16string d;
  ASSERT_TRUE(LoadRememberedPath(d));
  EXPECT_EQ(d, u"\\srv\\new\\App");
  // Nothing is left behind from the temporary file.
  size_t files = 0;
  // Only the store file may remain in its folder, so no temporary file from the save is left
  // behind.
  for (auto& e : std::filesystem::directory_iterator(file.parent_path())) files += e.exists();
  EXPECT_EQ(files, 1u);
}

}  // namespace
