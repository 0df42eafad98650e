/*
 * Tests how shortcuts are built from a script's six fields: place letter, target with optional
 * arguments, subfolder, description, name and icon. `SplitShortcutTarget` gets a file-existence
 * probe and `ShortcutPlaceOf` maps letters to places; the fixture passes a resolver that sends
 * every place to a scratch subfolder. Its members first create `dest` with `app.exe` and
 * `view.exe`, then make `dest` the current folder, so relative targets resolve there. Content
 * checks depend on the platform's link extension: desktop entries are read key by key, other links
 * only by their header bytes. The last test moves `HOME` and the XDG variables into the scratch
 * tree to check the system folders.
 */
#include "installer/shortcut.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/shell_link.h"
#include "unit/fs/scratch_dir.h"

namespace {

using Fields = std::array<std::u16string, 6>;

// Units outside ASCII become '?', so failure messages stay printable.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

// The tests decide between reading desktop-entry lines and checking a binary header by the
// platform's link extension.
bool DesktopEntries() { return std::u16string(os::ShellLinkExtension()) == u"desktop"; }

// A quoted name ends at its closing quote, and the rest, with its leading space, is the arguments.
// An unclosed quote takes the whole field. Without quotes, the probe is tried on prefixes, and the
// longest existing one wins: with "a" and "a b" present, "a b c" splits into "a b" and "c".
// Arguments after a split lose leading spaces. If no prefix exists, the whole field is the target.
TEST(Shortcut, TargetAndArguments) {
  struct Case {
    std::u16string field1;
    std::set<std::u16string> files;
    std::u16string target, arguments;
  } cases[] = {
      {u"app.exe", {}, u"app.exe", u""},
      {u"\"app.exe\" -x", {}, u"app.exe", u" -x"},
      {u"\"C:\\My Apps\\app.exe\"", {}, u"C:\\My Apps\\app.exe", u""},
      {u"\"unclosed name", {}, u"unclosed name", u""},
      {u"C:\\Prog\\view.exe readme.txt", {u"C:\\Prog\\view.exe"}, u"C:\\Prog\\view.exe",
       u"readme.txt"},
      {u"view.exe   notes.txt", {u"view.exe"}, u"view.exe", u"notes.txt"},
      {u"tool.exe/s", {u"tool.exe"}, u"tool.exe", u"/s"},
      {u"a b c", {u"a", u"a b"}, u"a b", u"c"},  // the last split wins
      {u"a b c", {u"a", u"a b c"}, u"a b c", u""},  // the whole field names a file
      {u"My Program.exe", {}, u"My Program.exe", u""},
  };
  for (const auto& c : cases) {
    ShortcutTarget t = SplitShortcutTarget(
        c.field1, [&](std::u16string_view n) { return c.files.count(std::u16string(n)) > 0; });
    EXPECT_EQ(t.target, c.target) << Narrow(c.field1);
    EXPECT_EQ(t.arguments, c.arguments) << Narrow(c.field1);
  }
}

// Place letters match in either case, and any other letter, or none, means the desktop.
TEST(Shortcut, PlacesNamesAndWorkingFolder) {
  using P = os::ShortcutPlace;
  EXPECT_EQ(ShortcutPlaceOf(u"P"), P::kPrograms);
  EXPECT_EQ(ShortcutPlaceOf(u"s"), P::kStartMenu);
  EXPECT_EQ(ShortcutPlaceOf(u"T"), P::kStartup);
  EXPECT_EQ(ShortcutPlaceOf(u"D"), P::kDesktop);
  EXPECT_EQ(ShortcutPlaceOf(u"x"), P::kDesktop);
  EXPECT_EQ(ShortcutPlaceOf(u""), P::kDesktop);

  struct Case {
    std::u16string field4, field1, extension, name;
  } cases[] = {
      {u"App", u"app.exe", u"lnk", u"App.lnk"},
      {u"", u"app.exe", u"lnk", u"app.exe.lnk"},
      {u"Tools\\My.LNK", u"", u"lnk", u"My.LNK"},
      {u"", u"C:\\x\\run.exe", u"desktop", u"run.exe.desktop"},
      {u"a/b", u"", u"lnk", u"b.lnk"},
      {u"C:name", u"", u"lnk", u"name.lnk"},
      {u"..\\..\\evil", u"", u"desktop", u"evil.desktop"},
  };
  // The link name is the last component of field 4 after either slash or a drive colon, plus the
  // extension unless it is already there in any case ("My.LNK"). With field 4 empty, the file name
  // of field 1 is used.
  for (const auto& c : cases) EXPECT_EQ(ShortcutLinkName(c.field4, c.field1, c.extension), c.name);

  // The folder part is returned without its trailing backslash, or empty when there is none.
  EXPECT_EQ(WorkingFolderOf(u"C:\\Apps\\app.exe"), u"C:\\Apps");
  EXPECT_EQ(WorkingFolderOf(u"app.exe"), u"");
}

class ShortcutTest : public testing::Test {
 protected:
  // Runs after both members below are built, so `dest` already exists and is the current folder.
  void SetUp() override {
    dir.write(u"dest\\app.exe", "x");
    dir.write(u"dest\\view.exe", "x");
  }
  // Every place maps to a folder of the scratch tree.
  std::u16string FolderOf(os::ShortcutPlace place) const {
    switch (place) {
      case os::ShortcutPlace::kPrograms: return dir.path(u"programs");
      case os::ShortcutPlace::kStartMenu: return dir.path(u"start");
      case os::ShortcutPlace::kStartup: return dir.path(u"startup");
      default: return dir.path(u"desktop");
    }
  }
  // Passing `FolderOf` as the resolver keeps every link inside the scratch tree.
  bool Create(const Fields& f) {
    return CreateShortcutFromScript(f, [this](os::ShortcutPlace p) { return FolderOf(p); });
  }
  std::u16string Link(const std::u16string& relative) const {
    return relative + u"." + os::ShellLinkExtension();
  }
  // The Exec, Name ... lines of a desktop entry, or the first bytes of a shell link.
  std::string Content(const std::u16string& relative) const { return dir.read(Link(relative)); }
  // Finds "\nkey=" and returns the rest of that line, or "(none)". A key on the very first line is
  // never matched. For "Name", the value starts at the newline plus 6, that is, past "\n", "Name"
  // and "=".
  static std::string Line(const std::string& text, const std::string& key) {
    size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return "(none)";
    size_t end = text.find('\n', at + 1);
    return text.substr(at + key.size() + 2, end - at - key.size() - 2);
  }
  std::string Host(const std::u16string& relative) const { return dir.host(relative).string(); }

  ScratchDir dir;
  std::filesystem::path MadeDest() const {
    std::filesystem::create_directories(dir.host(u"dest"));
    return dir.host(u"dest");
  }
  // Must stay declared after `dir`, because `MadeDest` uses it; the folder is created first so
  // there is a folder to change into.
  CurrentDirScope cwd{MadeDest()};
};

// The relative "app.exe" resolves against the current folder `dest`, which also becomes the Path
// line. An empty icon field writes no Icon line.
TEST_F(ShortcutTest, DesktopLinkWithNameAndDescription) {
  ASSERT_TRUE(Create({u"D", u"app.exe", u"", u"My App", u"App", u""}));
  std::string text = Content(u"desktop\\App");
  ASSERT_FALSE(text.empty());
  if (!DesktopEntries()) {
    EXPECT_EQ(text.substr(0, 4), std::string("L\0\0\0", 4));  // a shell link's header
    return;
  }
  EXPECT_EQ(Line(text, "Name"), "App");
  EXPECT_EQ(Line(text, "Comment"), "My App");
  EXPECT_EQ(Line(text, "Exec"), "\"" + Host(u"dest\\app.exe") + "\"");
  EXPECT_EQ(Line(text, "Path"), Host(u"dest"));
  EXPECT_EQ(Line(text, "Icon"), "(none)");
  EXPECT_EQ(Line(text, "Type"), "Application");
}

// `view.exe` exists in `dest`, so the split happens at the space, and the argument is quoted as a
// word of its own. The icon also resolves into `dest`.
TEST_F(ShortcutTest, ExistingProgramWithFileNameArgument) {
  ASSERT_TRUE(Create({u"S", u"view.exe notes.txt", u"", u"", u"Notes", u"app.exe"}));
  EXPECT_TRUE(std::filesystem::exists(dir.host(Link(u"start\\Notes"))));
  if (!DesktopEntries()) return;
  std::string text = Content(u"start\\Notes");
  EXPECT_EQ(Line(text, "Exec"), "\"" + Host(u"dest\\view.exe") + "\" \"notes.txt\"");
  EXPECT_EQ(Line(text, "Icon"), Host(u"dest\\app.exe"));
  EXPECT_EQ(Line(text, "Comment"), "(none)");
}

// Missing place folders and nested subfolders are created, and a trailing backslash is accepted.
// The lowercase 't' still means startup.
TEST_F(ShortcutTest, SubfolderIsCreated) {
  ASSERT_FALSE(std::filesystem::exists(dir.host(u"programs")));
  ASSERT_TRUE(Create({u"P", u"app.exe", u"Tools", u"", u"", u""}));
  EXPECT_TRUE(std::filesystem::exists(dir.host(Link(u"programs\\Tools\\app.exe"))));
  ASSERT_TRUE(Create({u"t", u"app.exe", u"Group\\Inner\\", u"", u"Run", u""}));
  EXPECT_TRUE(std::filesystem::exists(dir.host(Link(u"startup\\Group\\Inner\\Run"))));
}

// Relative climbs, rooted paths and drive paths all return false and create nothing, not even the
// desktop folder.
TEST_F(ShortcutTest, SubfolderThatClimbsMakesNoLink) {
  for (const std::u16string& sub :
       {std::u16string(u"..\\..\\evil"), std::u16string(u"../x"), std::u16string(u"\\abs"),
        std::u16string(u"C:\\Windows"), std::u16string(u"a\\..\\..\\b")}) {
    EXPECT_FALSE(Create({u"D", u"app.exe", sub, u"", u"Evil", u""})) << Narrow(sub);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.host(Link(u"Evil"))));
  EXPECT_FALSE(std::filesystem::exists(dir.host(u"desktop")));
}

// The arguments are split into words, with quotes respected. A final lone backslash is escaped
// once for Exec and once more for the string value, so it ends up as four backslashes inside
// quotes. Path is the target's folder, with '/' in place of '\' and no escaping.
TEST_F(ShortcutTest, ExecWordsCannotInjectArguments) {
  if (!DesktopEntries()) GTEST_SKIP() << "desktop entries only";
  std::filesystem::create_directories(dir.host(u"links"));
  ASSERT_TRUE(CreateShellLink(u"\\opt\\a b\"c$d`e%f\\x", dir.path(u"links\\one.desktop"),
                              u"line\nbreak", u"", u"\"one two\" %u;rm -rf ~ \\"));
  std::string text = dir.read(u"links\\one.desktop");
  // Quoted words; '"', '$', '`' and '\' escaped for Exec and again for the string value,
  // '%' doubled so no field code appears.
  EXPECT_EQ(Line(text, "Exec"),
            "\"/opt/a b\\\\\"c\\\\$d\\\\`e%%f/x\" \"one two\" \"%%u;rm\" \"-rf\" \"~\" \"\\\\\\\\\"");
  EXPECT_EQ(Line(text, "Comment"), "line\\nbreak");
  EXPECT_EQ(Line(text, "Path"), "/opt/a b\"c$d`e%f");
  EXPECT_EQ(text.find("\nbreak"), std::string::npos);
}

// The system's own places, with HOME and the XDG folders moved into the scratch tree.
TEST_F(ShortcutTest, FreedesktopPlacesFollowTheEnvironment) {
  if (!DesktopEntries()) GTEST_SKIP() << "desktop entries only";
  // `putenv` keeps the pointer it is given, so these strings are static to stay alive after the
  // call.
  static std::string vars[5];
  vars[0] = "HOME=" + Host(u"home");
  vars[1] = "XDG_DATA_HOME=" + Host(u"data");
  // A relative `XDG_CONFIG_HOME` is ignored, so autostart falls back to `HOME/.config`.
  vars[2] = "XDG_CONFIG_HOME=relative/ignored";
  vars[3] = "XDG_DESKTOP_DIR=" + Host(u"desk");
  vars[4] = "TMPDIR=" + Host(u"tmp");
  const char* names[5] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR", "TMPDIR"};
  static std::string restore[5];
  for (int i = 0; i < 5; i++) {
    const char* v = std::getenv(names[i]);
    // Without '=' the variable goes away again (an unset one must not come back empty).
    restore[i] = v ? std::string(names[i]) + "=" + v : std::string(names[i]);
    putenv(vars[i].data());
  }
  EXPECT_EQ(os::SpecialFolder(os::ShortcutPlace::kPrograms), dir.path(u"data\\applications"));
  EXPECT_EQ(os::SpecialFolder(os::ShortcutPlace::kStartMenu), dir.path(u"data\\applications"));
  EXPECT_EQ(os::SpecialFolder(os::ShortcutPlace::kStartup), dir.path(u"home\\.config\\autostart"));
  EXPECT_EQ(os::SpecialFolder(os::ShortcutPlace::kDesktop), dir.path(u"desk"));
  EXPECT_EQ(os::TempFolder(), dir.path(u"tmp\\"));
  // Without a resolver, the links go to the system folders checked above.
  EXPECT_TRUE(CreateShortcutFromScript(Fields{u"P", u"app.exe", u"Sub", u"", u"App", u""}));
  EXPECT_TRUE(CreateShortcutFromScript(Fields{u"T", u"app.exe", u"", u"", u"App", u""}));
  EXPECT_TRUE(std::filesystem::exists(dir.host(u"data\\applications\\Sub\\App.desktop")));
  EXPECT_TRUE(std::filesystem::exists(dir.host(u"home\\.config\\autostart\\App.desktop")));
  // EXPECT failures do not return early, so the environment is always restored here.
  for (int i = 0; i < 5; i++) putenv(restore[i].data());
}

}  // namespace
