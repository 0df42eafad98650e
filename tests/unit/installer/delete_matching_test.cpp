/*
 * Tests deletion by mask in the current folder. IsSafeDeleteMask accepts only relative masks that
 * stay inside the folder. StopsAtRoot refuses wildcard masks in a drive, share or POSIX root.
 * RestartDeleteName and FreeRestartDeleteName build names for files to be removed later, and
 * DeleteMatching deletes matching files and folders. The fixture builds dest with plain files, a
 * read-only file, a matching folder holding a file, and a file outside dest that must survive.
 * Each deletion test first makes dest the current folder through CurrentDirScope.
 */
#include "installer/delete_matching.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "unit/fs/scratch_dir.h"

namespace {

TEST(DeleteMatching, MasksThatLeaveTheFolderMatchNothing) {
  struct Case {
    std::u16string mask;
    bool safe;
  } cases[] = {
      {u"*.tmp", true},         {u"old.txt", true},        {u"sub\\*.log", true},
      {u"sub/x.txt", true},     {u"a..b", true},           {u".hidden", true},
      {u"", false},             {u"..", false},            {u"..\\*", false},
      {u"../*", false},         {u"sub\\..\\..\\x", false}, {u"\\etc\\passwd", false},
      {u"/etc/passwd", false},  {u"C:\\Windows\\*", false}, {u"C:x", false},
      {u"\\\\server\\share\\x", false}, {u"a\\\\b", false}, {u"a\\.\\b", false},
      {u"...", false},          {u".. ", false},           {u"file:stream", false},
      {u"sub\\", false},        {u"a\nb", false},
  };
  // Per the rows, a mask is refused when it is empty, has a '..', '.' or empty component, is
  // absolute, drive-relative or a share path, is only dots or ends in a blank, contains ':' or a
  // control character, or ends in a separator.
  for (const auto& c : cases)
    EXPECT_EQ(IsSafeDeleteMask(c.mask), c.safe) << std::string(c.mask.begin(), c.mask.end());
}

TEST(DeleteMatching, StopsAtRootFolder) {
  struct Case {
    std::u16string folder, mask;
    bool stops;
  } cases[] = {
      {u"C:\\", u"*.tmp", true},
      {u"C:\\", u"old.tmp", false},  // no wildcard: no stop
      {u"C:\\Apps", u"*.tmp", false},
      {u"\\\\server\\share\\", u"*", true},
      {u"\\\\server\\share\\dir", u"?", false},
      {u"\\", u"*.tmp", true},  // the POSIX root
      {u"\\ab", u"*", true},    // shorter than four characters
      {u"\\tmp", u"*", false},
  };
  // Only wildcard masks stop, and a folder shorter than four characters, such as "\ab", counts as
  // a root while "\tmp" does not.
  for (const auto& c : cases)
    EXPECT_EQ(StopsAtRoot(c.folder, c.mask), c.stops)
        << std::string(c.folder.begin(), c.folder.end());
}

TEST(DeleteMatching, RestartNames) {
  // The form is the full name, a dot, the number, then ".tmp".
  EXPECT_EQ(RestartDeleteName(u"C:\\App\\name", 0), u"C:\\App\\name.0.tmp");
  EXPECT_EQ(RestartDeleteName(u"C:\\App\\lib.dll", 12), u"C:\\App\\lib.dll.12.tmp");
}

TEST(DeleteMatching, FileThatCannotBeDeletedGoesToTheFirstFreeName) {
  ScratchDir dir;
  dir.write(u"lib.dll", "x");
  // Numbers are tried from 0 upward and the first name that does not exist is returned, so with .0
  // and .1 taken the result is .2. A name too long to take the suffix gives an empty result.
  EXPECT_EQ(FreeRestartDeleteName(dir.path(u"lib.dll")), dir.path(u"lib.dll.0.tmp"));
  dir.write(u"lib.dll.0.tmp", "an earlier one");
  dir.write(u"lib.dll.1.tmp", "another");
  EXPECT_EQ(FreeRestartDeleteName(dir.path(u"lib.dll")), dir.path(u"lib.dll.2.tmp"));
  EXPECT_EQ(FreeRestartDeleteName(std::u16string(1020, u'a')), u"");
}

class DeleteMatchingTest : public testing::Test {
 protected:
  void SetUp() override {
    // create_directories makes dest, sub.tmp and inner in one call.
    std::filesystem::create_directories(dir.host(u"dest\\sub.tmp\\inner"));
    dir.write(u"dest\\sub.tmp\\inner\\f.txt", "x");
    for (const char16_t* name : {u"a.tmp", u"b.TMP", u"keep.txt", u"ro.tmp"})
      dir.write(std::u16string(u"dest\\") + name, "x");
    // The file is left read-only for the owner, yet DeleteMatching must still remove it;
    // ScratchDir's destructor adds the rights back before cleaning up.
    std::filesystem::permissions(dir.host(u"dest\\ro.tmp"), std::filesystem::perms::owner_read);
    dir.write(u"outside.tmp", "must stay");
  }
  bool Exists(const std::u16string& name) const { return std::filesystem::exists(dir.host(name)); }

  ScratchDir dir;
};

TEST_F(DeleteMatchingTest, DeletesFilesAndFoldersThatMatch) {
  CurrentDirScope cwd(dir.host(u"dest"));
  // Four names in dest match *.tmp in any case: a.tmp, b.TMP, ro.tmp and the folder sub.tmp.
  // keep.txt and the file outside dest stay.
  EXPECT_EQ(DeleteMatching(u"*.tmp"), 4u);
  EXPECT_FALSE(Exists(u"dest\\a.tmp"));
  EXPECT_FALSE(Exists(u"dest\\ro.tmp"));
  EXPECT_FALSE(Exists(u"dest\\sub.tmp"));
  EXPECT_TRUE(Exists(u"dest\\keep.txt"));
  EXPECT_TRUE(Exists(u"outside.tmp"));
  EXPECT_EQ(DeleteMatching(u"keep.txt"), 1u);
  EXPECT_FALSE(Exists(u"dest\\keep.txt"));
  // A mask that matches nothing returns 0.
  EXPECT_EQ(DeleteMatching(u"nothing.*"), 0u);
}

TEST_F(DeleteMatchingTest, MaskWithSubfolder) {
  dir.write(u"dest\\sub.tmp\\inner\\g.log", "x");
  CurrentDirScope cwd(dir.host(u"dest"));
  // The mask reaches into a subfolder, and only the .log file there goes; f.txt next to it stays.
  EXPECT_EQ(DeleteMatching(u"sub.tmp\\inner\\*.log"), 1u);
  EXPECT_FALSE(Exists(u"dest\\sub.tmp\\inner\\g.log"));
  EXPECT_TRUE(Exists(u"dest\\sub.tmp\\inner\\f.txt"));
}

TEST_F(DeleteMatchingTest, HostileMasksDeleteNothing) {
  CurrentDirScope cwd(dir.host(u"dest"));
  // The full path of the outside file is also tried as a mask, since absolute masks must be
  // refused too.
  const std::u16string outside = dir.path(u"outside.tmp");
  for (const std::u16string& mask :
       {std::u16string(u"..\\*.tmp"), std::u16string(u"../outside.tmp"), outside,
        std::u16string(u"sub.tmp\\..\\..\\*.tmp"), std::u16string(u"..")})
    EXPECT_EQ(DeleteMatching(mask), 0u);
  EXPECT_TRUE(Exists(u"outside.tmp"));
  // dest's own a.tmp still exists, so none of these masks fell back to deleting in the current
  // folder.
  EXPECT_TRUE(Exists(u"dest\\a.tmp"));
}

}  // namespace
