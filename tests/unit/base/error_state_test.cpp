#include "base/error_state.h"

#include <gtest/gtest.h>

#include "base/message_ids.h"
#include "support/recording_ui.h"

namespace {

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

TEST(ErrorStateDeathTest, FailWithEndsWithItsArgumentNotTheCombinedCode) {
  EXPECT_EXIT(
      {
        Errors().recordCode(3);
        failWith(9);
      },
      testing::ExitedWithCode(9), "");
}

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

}  // namespace
