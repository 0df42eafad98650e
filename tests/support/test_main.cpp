// Test entry point: every test starts from a clean process-wide state.
#include <gtest/gtest.h>

#include "support/recording_ui.h"

namespace {
class ResetState : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { ResetProcessState(); }
};
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ResetState);
  return RUN_ALL_TESTS();
}
