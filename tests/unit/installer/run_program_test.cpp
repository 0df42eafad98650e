/*
 * Tests for splitting a command into program and parameters, and for RunProgram. RunProgram
 * resolves the program against the current folder, starts it through a ProgramLauncher, and may
 * wait, pause and hide an ActionWindow around the run. FakeLauncher records every launch request,
 * wait, sleep and close instead of starting anything, and FakeWindow counts hides and shows. The
 * fixture makes a scratch folder with a few files the current directory and resets the script
 * settings before and after, since UseTempFolder and SetupParameters change what RunProgram does.
 * The last test passes a launcher that overrides only sleep, so a real program starts.
 */
#include "installer/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "installer/script_settings.h"
#include "platform/process.h"
#include "unit/fs/scratch_dir.h"

namespace {

// An unquoted name ends at a blank, which is consumed, or at a '/' after its first character. A
// closing quote ends the program and is dropped, and whatever follows is the parameters. retryFile
// keeps the program as written up to that closing quote, opening quote included.
TEST(SplitProgramCommand, ProgramAndParameters) {
  struct Case {
    std::u16string command, file, parameters, retryFile;
  } cases[] = {
      {u"setup.exe /quiet", u"setup.exe", u"/quiet", u"setup.exe"},
      {u"setup.exe", u"setup.exe", u"", u"setup.exe"},
      // The blank after the closing quote stays with the parameters.
      {u"\"C:\\My Apps\\setup.exe\" /q", u"C:\\My Apps\\setup.exe", u" /q",
       u"\"C:\\My Apps\\setup.exe"},
      {u"setup.exe/s", u"setup.exe", u"/s", u"setup.exe"},
      {u"/x", u"/x", u"", u"/x"},  // a '/' first is part of the name
      {u"a  b", u"a", u" b", u"a"},
      // A quote without partner: all program, no parameters.
      {u"\"half open name", u"half open name", u"", u"\"half open name"},
      {u"x\"a b\"c d", u"x\"a b", u"c d", u"x\"a b"},
  };
  for (const auto& c : cases) {
    ProgramCommand p = SplitProgramCommand(c.command);
    EXPECT_EQ(p.file, c.file);
    EXPECT_EQ(p.parameters, c.parameters);
    EXPECT_EQ(p.retryFile, c.retryFile);
  }
}

// Records what RunProgram asks for; nothing runs.
class FakeLauncher : public ProgramLauncher {
 public:
  bool launch(const os::LaunchRequest& request, os::ProcessHandle& process) override {
    requests.push_back(request);
    // The first "failures" launches return false with kNoProcess. Later ones succeed with handle
    // 42, which the tests then expect in closes.
    bool ok = failures > 0 ? (failures--, false) : true;
    process = ok ? 42 : os::kNoProcess;
    return ok;
  }
  void waitForInputIdle(os::ProcessHandle p, u32 ms) override { idles.push_back({p, ms}); }
  void waitForProcess(os::ProcessHandle p) override { waits.push_back(p); }
  void closeProcess(os::ProcessHandle p) override { closes.push_back(p); }
  void sleep(u32 ms) override { sleeps.push_back(ms); }

  int failures = 0;  // how many launches fail first
  std::vector<os::LaunchRequest> requests;
  std::vector<std::pair<os::ProcessHandle, u32>> idles;
  std::vector<os::ProcessHandle> waits, closes;
  std::vector<u32> sleeps;
};

class FakeWindow : public ActionWindow {
 public:
  // Returns whether the window was visible before hiding it, so Presetup can show again only a
  // window it hid itself.
  bool hideIfVisible() override {
    bool was = visible;
    visible = false;
    hides++;
    return was;
  }
  void show() override {
    visible = true;
    shows++;
  }
  bool visible = true;
  int hides = 0, shows = 0;
};

class RunProgramTest : public testing::Test {
 protected:
  // driver.inf is written in both spellings, so either case in a command names an existing file
  // even on a case-sensitive file system.
  void SetUp() override {
    ResetScriptSettings();
    for (const char16_t* name : {u"setup.exe", u"driver.inf", u"DRIVER.INF", u"readme.txt"}) dir.write(name, "x");
  }
  void TearDown() override { ResetScriptSettings(); }
  std::u16string Full(const std::u16string& name) const { return dir.path(name); }

  ScratchDir dir;
  // Members initialise in declaration order, so dir exists before cwd makes it the current
  // directory that bare names like setup.exe resolve against.
  CurrentDirScope cwd{dir.host(u"")};
  FakeLauncher launcher;
  FakeWindow window;
};

// Parameters arrive both as one string and as a split argument list. There is no verb and no error
// display on a first try, and the handle is closed even though nothing waited for it.
TEST_F(RunProgramTest, SetupRunsWithFullPathAndParameters) {
  ASSERT_TRUE(RunProgram(u"setup.exe /quiet", false, &window, launcher));
  ASSERT_EQ(launcher.requests.size(), 1u);
  const os::LaunchRequest& r = launcher.requests[0];
  EXPECT_EQ(r.file, Full(u"setup.exe"));
  EXPECT_EQ(r.parameters, u"/quiet");
  EXPECT_EQ(r.arguments, std::vector<std::u16string>{u"/quiet"});
  EXPECT_EQ(r.verb, u"");
  EXPECT_FALSE(r.showErrors);
  // Setup without a temporary folder: no wait, no pause for an .exe, the window untouched.
  EXPECT_TRUE(launcher.waits.empty());
  EXPECT_TRUE(launcher.sleeps.empty());
  EXPECT_EQ(launcher.closes, std::vector<os::ProcessHandle>{42});
  EXPECT_EQ(window.hides, 0);
}

// A non-empty SetupParameters replaces the script's parameters only when the second argument is
// false. Its quoted part becomes the single argument "a b".
TEST_F(RunProgramTest, SetupParametersFromCommandLineReplaceTheScripts) {
  Settings().SetupParameters = u"/x \"a b\"";
  ASSERT_TRUE(RunProgram(u"setup.exe /quiet", false, nullptr, launcher));
  EXPECT_EQ(launcher.requests[0].parameters, u"/x \"a b\"");
  EXPECT_EQ(launcher.requests[0].arguments, (std::vector<std::u16string>{u"/x", u"a b"}));
  // Presetup keeps its own.
  ASSERT_TRUE(RunProgram(u"setup.exe /quiet", true, nullptr, launcher));
  EXPECT_EQ(launcher.requests[1].parameters, u"/quiet");
}

// An .inf in either case gets the Install verb and a 1000 ms pause without waiting. With a
// temporary folder, or as Presetup, the launcher waits up to 2000 ms for input idle and then for
// the process, hiding the window. After that a non-.exe pauses 7000 ms after Setup or 200 ms after
// Presetup, and an .exe does not pause.
TEST_F(RunProgramTest, VerbWaitsAndPauses) {
  struct Case {
    std::u16string command;
    bool before, temp;
    std::u16string file, verb;
    bool waits;
    std::vector<u32> sleeps;
    int shows;
  } cases[] = {
      {u"driver.inf", false, false, u"driver.inf", u"Install", false, {1000}, 0},
      {u"DRIVER.INF", false, false, u"DRIVER.INF", u"Install", false, {1000}, 0},
      {u"readme.txt", false, true, u"readme.txt", u"", true, {7000}, 0},
      {u"setup.exe", false, true, u"setup.exe", u"", true, {}, 0},
      {u"setup.exe", true, false, u"setup.exe", u"", true, {}, 1},
      {u"readme.txt", true, false, u"readme.txt", u"", true, {200}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command.begin(), c.command.end()));
    FakeLauncher l;
    FakeWindow w;
    // Set for each row, because the fixture resets settings only around the whole test.
    Settings().UseTempFolder = c.temp;
    ASSERT_TRUE(RunProgram(c.command, c.before, &w, l));
    ASSERT_EQ(l.requests.size(), 1u);
    // The existing file gets its full path; the name keeps its case.
    EXPECT_EQ(l.requests[0].file, Full(c.file));
    EXPECT_EQ(l.requests[0].verb, c.verb);
    EXPECT_EQ(l.waits.size(), c.waits ? 1u : 0u);
    if (c.waits) {
      ASSERT_EQ(l.idles.size(), 1u);
      EXPECT_EQ(l.idles[0].second, 2000u);
    }
    EXPECT_EQ(l.sleeps, c.sleeps);
    EXPECT_EQ(w.hides, c.waits ? 1 : 0);
    // After Setup the window stays hidden; after Presetup it comes back.
    EXPECT_EQ(w.shows, c.shows);
    EXPECT_EQ(l.closes.size(), 1u);
  }
}

TEST_F(RunProgramTest, HiddenWindowIsNotShownAgainByPresetup) {
  window.visible = false;
  ASSERT_TRUE(RunProgram(u"setup.exe", true, &window, launcher));
  EXPECT_EQ(window.shows, 0);
}

// Presetup needs a file in the current folder. Without one it returns false before any launch or
// hide. The 200 ms pause follows the written name "tool", which has no extension, even though
// tool.exe ran.
TEST_F(RunProgramTest, PresetupRunsOnlyAProgramOfTheDestination) {
  // Neither tool nor tool.exe: nothing runs.
  EXPECT_FALSE(RunProgram(u"tool", true, &window, launcher));
  EXPECT_TRUE(launcher.requests.empty());
  EXPECT_EQ(window.hides, 0);

  dir.write(u"tool.exe", "x");
  ASSERT_TRUE(RunProgram(u"tool -a", true, nullptr, launcher));
  EXPECT_EQ(launcher.requests.back().file, Full(u"tool.exe"));
  EXPECT_EQ(launcher.requests.back().parameters, u"-a");
  EXPECT_EQ(launcher.sleeps, std::vector<u32>{200});  // "tool" has no extension

  // With both files present the bare name is chosen.
  dir.write(u"tool", "x");
  ASSERT_TRUE(RunProgram(u"tool", true, nullptr, launcher));
  EXPECT_EQ(launcher.requests.back().file, Full(u"tool"));

  // Setup passes a name that is not in the destination on to the system.
  ASSERT_TRUE(RunProgram(u"notepad.exe readme.txt", false, nullptr, launcher));
  EXPECT_EQ(launcher.requests.back().file, u"notepad.exe");
}

// After a failed start one more request follows, using retryFile (quote included) with showErrors
// set. If that also fails, RunProgram returns false and skips waiting, pausing and hiding.
TEST_F(RunProgramTest, FailedStartIsTriedOnceMoreShowingErrors) {
  launcher.failures = 1;
  ASSERT_TRUE(RunProgram(u"\"setup.exe\" /q", false, nullptr, launcher));
  ASSERT_EQ(launcher.requests.size(), 2u);
  EXPECT_EQ(launcher.requests[0].file, Full(u"setup.exe"));
  EXPECT_FALSE(launcher.requests[0].showErrors);
  EXPECT_EQ(launcher.requests[1].file, u"\"setup.exe");
  EXPECT_TRUE(launcher.requests[1].showErrors);

  FakeLauncher failing;
  failing.failures = 2;
  Settings().UseTempFolder = true;
  EXPECT_FALSE(RunProgram(u"setup.exe", true, &window, failing));
  EXPECT_EQ(failing.requests.size(), 2u);
  EXPECT_TRUE(failing.waits.empty());
  EXPECT_TRUE(failing.sleeps.empty());
  EXPECT_EQ(window.hides, 0);
}

TEST_F(RunProgramTest, PresetupRetryKeepsTheResolvedProgram) {
  dir.write(u"tool.exe", "x");
  launcher.failures = 1;
  ASSERT_TRUE(RunProgram(u"tool", true, nullptr, launcher));
  ASSERT_EQ(launcher.requests.size(), 2u);
  // Not the bare "tool", which the system would look for along its search path.
  EXPECT_EQ(launcher.requests[1].file, Full(u"tool.exe"));
}

// A lone quote leaves no program. 1014 characters are refused while 1013 run, so only the shorter
// command reaches the launcher.
TEST_F(RunProgramTest, EmptyAndOverlongCommandsRunNothing) {
  EXPECT_FALSE(RunProgram(u"", false, nullptr, launcher));
  EXPECT_FALSE(RunProgram(u"\"", false, nullptr, launcher));
  std::u16string longCommand = u"setup.exe " + std::u16string(1004, u'a');
  ASSERT_EQ(longCommand.size(), 1014u);
  EXPECT_FALSE(RunProgram(longCommand, false, nullptr, launcher));
  EXPECT_TRUE(RunProgram(longCommand.substr(0, 1013), false, nullptr, launcher));
  EXPECT_EQ(launcher.requests.size(), 1u);
}

// The real launcher starts this test program again, with a filter that runs no test and an
// output file that shows it ran; the installer waits for it under the temporary folder.
class RealStartLauncher : public ProgramLauncher {
 public:
  // Records the pause instead of taking it; launching, waiting and closing stay with
  // ProgramLauncher's own code.
  void sleep(u32 ms) override { sleeps.push_back(ms); }
  std::vector<u32> sleeps;
};

// UseTempFolder makes RunProgram wait for the child, so ran.xml, written in the scratch folder
// that is the current directory, exists once RunProgram returns.
TEST_F(RunProgramTest, SystemLauncherStartsAndWaitsForARealProgram) {
  std::u16string self = os::ExecutablePath();
  ASSERT_FALSE(self.empty());
  Settings().UseTempFolder = true;
  RealStartLauncher real;
  std::u16string command = u"\"" + self + u"\" --gtest_filter=None.None --gtest_output=xml:ran.xml";
  ASSERT_TRUE(RunProgram(command, false, nullptr, real));
  EXPECT_TRUE(std::filesystem::exists(dir.host(u"ran.xml")));
}

}  // namespace
