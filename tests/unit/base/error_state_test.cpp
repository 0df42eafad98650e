/*
 * Tests the error state reached through Errors() and the helpers around it. Exit codes are
 * combined by a fixed rule, and failWith and reportMemoryError end the process, which the death
 * tests check in a child process. Retry prompts and report messages go to a RecordingUi, whose
 * answers and log the tests read back. The long-path check is driven by the last-error value, and
 * fatal-exit hooks run in stages around the UI's FinishBeforeExit.
 */
#include "base/error_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/message_ids.h"
#include "platform/os.h"
#include "support/recording_ui.h"

namespace {

// Worked rows: 1 never replaces another code, but 2 replaces 1 and 9 replaces 3. 255 does not
// replace an earlier 2 or 1, yet a later 1 does not replace 255 either. With no codes recorded,
// the result is 0.
TEST(ErrorState, CombinationRule) {
  struct Case {
    std::vector<int> codes;
    int want;
  } cases[] = {
      {{1, 3, 1}, 3}, {{3, 2}, 3}, {{1, 2}, 2}, {{6, 10}, 10}, {{255, 1}, 255},
      {{2, 255}, 2},  {{9, 1}, 9}, {{1, 255}, 1}, {{3, 9}, 9},  {{}, 0},
  };
  for (const auto& c : cases) {
    ErrorState e;
    for (int code : c.codes) e.recordCode(code);
    EXPECT_EQ(e.exitCode, c.want);
  }
}

// The process ends with the code passed to failWith, even though a 3 was recorded first.
TEST(ErrorStateDeathTest, FailWithEndsWithItsArgumentNotTheCombinedCode) {
  EXPECT_EXIT(
      {
        Errors().recordCode(3);
        failWith(9);
      },
      testing::ExitedWithCode(9), "");
}

// With user break not allowed, failWith(255) returns instead of ending the process and records
// nothing.
TEST(ErrorState, UserBreakIgnoredWhenNotAllowed) {
  Errors().userBreakAllowed = false;
  failWith(255);  // returns
  EXPECT_EQ(Errors().exitCode, 0);
}

TEST(ErrorStateDeathTest, MemoryErrorEndsWithEight) {
  EXPECT_EXIT(reportMemoryError(), testing::ExitedWithCode(8), "");
}

TEST(ErrorState, WriteRetryAskedUnlessSilent) {
  RecordingUi ui;
  // The recording UI answers yes to one retry, then no. In silent mode no question is asked, so
  // only two asks are counted.
  ui.retryWrites = 1;
  EXPECT_TRUE(askRetryWrite(u"f"));
  EXPECT_FALSE(askRetryWrite(u"f"));
  Errors().silent = true;
  EXPECT_FALSE(askRetryWrite(u"f"));
  EXPECT_EQ(ui.retryAsks, 2);
}

TEST(ErrorState, NonFatalReportsLogTheirMessage) {
  RecordingUi ui;
  reportOpenError(u"a.txt");
  reportWriteError(u"b.txt", false);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0], (LoggedMessage{msg::kCannotOpen, u"a.txt"}));
  EXPECT_EQ(ui.messages[1], (LoggedMessage{msg::kWriteError, u"b.txt"}));
}

// A UI whose log calls disturb the last-error value, as a real window or terminal may.
class NoisyUi : public RecordingUi {
 public:
  // Sets the last error before logging, so any report that logs and then reads the last error
  // would see 1234.
  void logMessage(int id, std::u16string_view arg) override {
    os::SetLastError(1234);
    RecordingUi::logMessage(id, arg);
  }
};

// The name is 12 units of share prefix plus 260 units. The report must still see path-not-found
// after logging, and it adds a too-long message carrying the limit of 260.
TEST(ErrorState, ReportsKeepTheLastErrorForTheLengthCheck) {
  NoisyUi ui;
  os::SetLastError(os::kErrorPathNotFound);
  std::u16string name = u"\\\\srv\\share\\" + std::u16string(260, u'x');
  reportCreateError(name);
  EXPECT_EQ(os::LastError(), os::kErrorPathNotFound);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0], (LoggedMessage{msg::kCannotCreate, name}));
  EXPECT_EQ(ui.messages[1], (LoggedMessage{msg::kPathTooLong, u"260"}));
}

// Only path-not-found triggers the check, and only above 260 units. For example, "c:\\" plus 258
// units is 261 and triggers, while plus 257 is exactly 260 and does not. For a relative name, the
// current folder plus one separator is added, so 260 - cwd units count as 261.
TEST(ErrorState, LongPathCheckRules) {
  RecordingUi ui;
  std::u16string cwd = os::CurrentDirectory();
  ASSERT_FALSE(cwd.empty());
  struct Case {
    u32 lastError;
    std::u16string name;
    bool want;
  } cases[] = {
      {os::kErrorPathNotFound, u"c:\\" + std::u16string(258, u'x'), true},   // 261 units
      {os::kErrorPathNotFound, u"c:\\" + std::u16string(257, u'x'), false},  // exactly 260
      {os::kErrorFileNotFound, u"c:\\" + std::u16string(300, u'x'), false},  // other errors
      {os::kErrorAccessDenied, u"c:\\" + std::u16string(300, u'x'), false},
      // A relative name counts the current folder and a separator.
      {os::kErrorPathNotFound, std::u16string(260 - cwd.size(), u'r'), true},
      {os::kErrorPathNotFound, std::u16string(259 - cwd.size(), u'r'), false},
  };
  for (const auto& c : cases) {
    ui.messages.clear();
    os::SetLastError(c.lastError);
    checkLongPath(c.name);
    EXPECT_EQ(ui.logged(msg::kPathTooLong), c.want) << c.name.size() << " error " << c.lastError;
  }
}

TEST(ErrorState, ReadsAreNeverRetried) { EXPECT_FALSE(askRetryRead(u"x")); }

TEST(ErrorState, ResetRestoresTheInitialState) {
  Errors().recordCode(9);
  Errors().userBreakAllowed = false;
  Errors().silent = true;
  Errors().reset();
  EXPECT_EQ(Errors().exitCode, 0);
  EXPECT_TRUE(Errors().userBreakAllowed);
  EXPECT_FALSE(Errors().silent);
}

// Each hook and the UI's finish step writes a marker to stderr. The death test below matches the
// whole stderr output, so order and repeats both show.
class FinishingUi : public RecordingUi {
 public:
  void FinishBeforeExit() override { std::fprintf(stderr, "[finish]"); }
};

void BeforeHook() { std::fprintf(stderr, "[before]"); }
void AfterHook() { std::fprintf(stderr, "[after]"); }
void FailingHook() { failWith(exitcode::kCrc); }

// A hook added twice runs once. Hooks with the default stage run before FinishBeforeExit, and
// kAfterFinish hooks run after it. The process ends with kWrite's code, 5.
TEST(ErrorStateDeathTest, FatalEndRunsOutputCleanupThenTheUiThenTheRest) {
  EXPECT_EXIT(
      {
        FinishingUi ui;
        AddFatalExitHook(AfterHook, FatalExitStage::kAfterFinish);
        AddFatalExitHook(BeforeHook);
        AddFatalExitHook(BeforeHook);  // once only
        failWith(exitcode::kWrite);
      },
      testing::ExitedWithCode(5), "^\\[before\\]\\[finish\\]\\[after\\]$");
}

// The hook calls failWith while the fatal end is already running. The process still ends with the
// outer call's code, 3, not the hook's.
TEST(ErrorStateDeathTest, FatalEndDuringAFatalEndStopsAtOnce) {
  EXPECT_EXIT(
      {
        AddFatalExitHook(FailingHook);
        failWith(exitcode::kCreate);
      },
      testing::ExitedWithCode(3), "");
}

}  // namespace
