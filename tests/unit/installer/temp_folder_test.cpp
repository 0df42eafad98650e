/*
 * Tests the temporary-folder helpers: picking the first free numbered folder name, and building a
 * question and caption from a TempMode value and its comma fields. They also cover asking that
 * question through a recording UI, the settings flags the answer sets, and removing the current
 * folder only when its name marks it temporary. The fixture resets the script settings before and
 * after each test, because flags such as `Cancelled` persist between calls.
 */
#include "installer/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "installer/script_settings.h"
#include "support/recording_ui.h"
#include "unit/fs/scratch_dir.h"

namespace {

// A trailing backslash on the base folder does not change the result. A file with the name blocks
// a number just as a folder does, so 0 and 1 are taken and 2 is returned.
TEST(MakeTempFolderName, FirstFreeNumber) {
  ScratchDir dir;
  EXPECT_EQ(MakeTempFolderName(dir.root()), dir.path(u"VykSFX0"));
  EXPECT_EQ(MakeTempFolderName(dir.root() + u"\\"), dir.path(u"VykSFX0"));
  std::filesystem::create_directory(dir.host(u"VykSFX0"));
  dir.write(u"VykSFX1", "a file counts as taken too");
  EXPECT_EQ(MakeTempFolderName(dir.root()), dir.path(u"VykSFX2"));
}

// With no base, the name is placed below the system temporary folder.
TEST(MakeTempFolderName, BelowTheSystemTemporaryFolder) {
  std::u16string name = MakeTempFolderName();
  ASSERT_GT(name.size(), 7u);
  EXPECT_NE(name.find(u"\\VykSFX"), std::u16string::npos);
}

// When field 1 is empty, the question is the text before the first '@' and the caption is the
// rest, including any later '@'. A nonempty field 1 means the value had a comma, so the fields are
// used. An empty caption also falls back to the fields. "\n" and "\\" are decoded, and a lone
// trailing backslash is kept.
TEST(MakeTempQuestion, QuestionAndCaption) {
  struct Case {
    std::u16string value, field0, field1, question, caption;
  } cases[] = {
      {u"Install now?@My Setup", u"Install now?@My Setup", u"", u"Install now?", u"My Setup"},
      {u"a@b@c", u"a@b@c", u"", u"a", u"b@c"},
      // A comma in the value: the fields decide, even with an '@'.
      {u"Go on, please@x", u"Go on", u"please@x", u"Go on", u"please@x"},
      // An empty caption after '@' falls back to the fields.
      {u"Ask@", u"Ask@", u"", u"Ask@", u""},
      {u"Plain question", u"Plain question", u"", u"Plain question", u""},
      {u"Line\\nTwo \\\\ x@C", u"", u"", u"Line\nTwo \\ x", u"C"},
      {u"end\\", u"end\\", u"", u"end\\", u""},
      {u"a\\\\n@C", u"", u"", u"a\\n", u"C"},
  };
  for (const auto& c : cases) {
    TempQuestion q = MakeTempQuestion(c.value, c.field0, c.field1);
    EXPECT_EQ(q.question, c.question);
    EXPECT_EQ(q.caption, c.caption);
  }
  std::u16string longQuestion(3000, u'q');
  // The question is cut to 2048 units.
  EXPECT_EQ(MakeTempQuestion(longQuestion + u"@C", u"", u"").question.size(), 2048u);
}

class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override { ResetScriptSettings(); }
  void TearDown() override { ResetScriptSettings(); }
  RecordingUi ui;
};

// A yes answer returns true and leaves `Cancelled` unset. A no answer returns false and sets both
// `TempQuestionDeclined` and `Cancelled`.
TEST_F(TempFolderTest, QuestionAskedThroughTheUi) {
  ui.yesNoAnswer = true;
  EXPECT_TRUE(AskTempQuestion(u"Unpack?@Setup", u"Unpack?@Setup", u""));
  ASSERT_EQ(ui.yesNoQuestions.size(), 1u);
  EXPECT_EQ(ui.yesNoQuestions[0], u"Unpack?");
  EXPECT_EQ(ui.yesNoCaptions[0], u"Setup");
  EXPECT_FALSE(Settings().Cancelled);

  ui.yesNoAnswer = false;
  EXPECT_FALSE(AskTempQuestion(u"Unpack?,Setup", u"Unpack?", u"Setup"));
  EXPECT_EQ(ui.yesNoCaptions.back(), u"Setup");
  EXPECT_TRUE(Settings().TempQuestionDeclined);
  EXPECT_TRUE(Settings().Cancelled);
}

// An empty value, or silent mode from the command line, returns true without asking anything.
TEST_F(TempFolderTest, NoQuestionForEmptyValueOrSilentCommandLine) {
  EXPECT_TRUE(AskTempQuestion(u"", u"", u""));
  Settings().SilentFromCommandLine = true;
  EXPECT_TRUE(AskTempQuestion(u"Unpack?@Setup", u"", u""));
  EXPECT_TRUE(ui.yesNoQuestions.empty());
  EXPECT_FALSE(Settings().TempQuestionDeclined);
}

// The current folder is removed only when its name begins with "VykSFX" in any case and the
// question was not declined. Removal takes nested folders and read-only files too, and moves the
// current folder to the parent. The scope restores the previous current folder before existence is
// checked.
TEST_F(TempFolderTest, RemovesOnlyATemporaryFolder) {
  ScratchDir dir;
  struct Case {
    std::u16string name;
    bool declined, removed;
  } cases[] = {
      {u"VykSFX3", false, true},
      {u"vyksfx_other", false, true},
      {u"Data", false, false},
      {u"VykSF", false, false},
      {u"VykSFX4", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    Settings().TempQuestionDeclined = c.declined;
    std::filesystem::create_directories(dir.host(c.name + u"\\sub\\deeper"));
    dir.write(c.name + u"\\sub\\deeper\\f.txt", "x");
    dir.write(c.name + u"\\ro.txt", "x");
    std::filesystem::permissions(dir.host(c.name + u"\\ro.txt"),
                                 std::filesystem::perms::owner_read);
    {
      CurrentDirScope cwd(dir.host(c.name));
      EXPECT_EQ(RemoveTempFolder(), c.removed);
      if (c.removed) {
        EXPECT_EQ(std::filesystem::canonical(std::filesystem::current_path()),
                  std::filesystem::canonical(dir.host(u"")));
      }
    }
    EXPECT_EQ(std::filesystem::exists(dir.host(c.name)), !c.removed);
  }
}

}  // namespace
