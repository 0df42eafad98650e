/*
 * Checks the free functions of the file system layer against a scratch folder: existence and
 * attributes, deletion, folder creation and its result codes, folder times, searches through
 * FindFile and FindSingle, short names, moves and the system version. Most calls take an 8-bit and
 * a UTF-16 name. The tests pass one form with the other null or empty, showing that a non-empty
 * wide name is used and otherwise the narrow one. Checks the platform cannot show are guarded by
 * KeptAttributes, HasShortNames, CanSetCreationTime and IsEmulatedWindows instead of assumed.
 */
#include "fs/file_system.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fs/find_file.h"
#include "fs/path_name.h"
#include "platform/file.h"
#include "platform/fsops.h"
#include "platform/codepage.h"
#include "platform/os.h"
#include "unit/fs/scratch_dir.h"

namespace {

// Plain unit-to-char conversion, only faithful for ASCII paths.
std::string Ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class FileSystemTest : public testing::Test {
 protected:
  ScratchDir dir;
  std::u16string P(const std::u16string& rel) const { return dir.path(rel); }
};

// FileExists also reports folders, and empty names in both forms give false.
TEST_F(FileSystemTest, ExistenceAndAttributes) {
  dir.write(u"f.txt", "x");
  EXPECT_TRUE(FileExists(nullptr, P(u"f.txt").c_str()));
  EXPECT_TRUE(FileExists(Ascii(P(u"f.txt")).c_str(), nullptr));  // the 8-bit form
  EXPECT_TRUE(FileExists(nullptr, dir.root().c_str()));
  EXPECT_FALSE(FileExists(nullptr, P(u"missing").c_str()));
  EXPECT_FALSE(FileExists("", u""));

  // A missing path yields the kNoAttributes sentinel, which IsFolderAttr must not take for a
  // folder.
  EXPECT_EQ(GetAttributes(nullptr, P(u"missing").c_str()), kNoAttributes);
  EXPECT_FALSE(IsFolderAttr(kNoAttributes));  // the folder bit is set in it, yet no folder
  EXPECT_TRUE(IsFolderAttr(GetAttributes(nullptr, dir.root().c_str())));
  EXPECT_FALSE(IsFolderAttr(GetAttributes(nullptr, P(u"f.txt").c_str())));
  EXPECT_FALSE(IsLinkAttr(GetAttributes(nullptr, P(u"f.txt").c_str())));

  EXPECT_TRUE(SetAttributes(nullptr, P(u"f.txt").c_str(), kAttrReadOnly));
  EXPECT_TRUE(GetAttributes(nullptr, P(u"f.txt").c_str()) & kAttrReadOnly);
  EXPECT_FALSE(DeleteByName(nullptr, P(u"f.txt").c_str()));  // read-only files stay
  ClearAttributes(nullptr, P(u"f.txt").c_str());
  EXPECT_FALSE(GetAttributes(nullptr, P(u"f.txt").c_str()) & kAttrReadOnly);
  EXPECT_TRUE(DeleteByName(nullptr, P(u"f.txt").c_str()));
  EXPECT_FALSE(FileExists(nullptr, P(u"f.txt").c_str()));
  // A second delete of the same name fails because nothing is left.
  EXPECT_FALSE(DeleteByName(nullptr, P(u"f.txt").c_str()));
}

// Windows keeps hidden and system bits; POSIX only read-only and folder.
TEST_F(FileSystemTest, HiddenAttributeKeptWhereTheSystemHasIt) {
  // The hidden bit reads back only where KeptAttributes includes it, while read-only is kept on
  // every platform the test runs on.
  dir.write(u"h", "x");
  EXPECT_TRUE(SetAttributes(nullptr, P(u"h").c_str(), kAttrHidden));
  bool kept = (KeptAttributes() & kAttrHidden) != 0;
  EXPECT_EQ((GetAttributes(nullptr, P(u"h").c_str()) & kAttrHidden) != 0, kept);
  EXPECT_TRUE(KeptAttributes() & kAttrReadOnly);
}

// kFolderFailed covers a name already in use by a folder or a file, and kFolderBadPath covers a
// missing parent or an empty name.
TEST_F(FileSystemTest, MakeFolderResults) {
  EXPECT_EQ(MakeFolder(nullptr, P(u"new").c_str(), false, 0), kFolderMade);
  EXPECT_TRUE(IsFolderAttr(GetAttributes(nullptr, P(u"new").c_str())));
  EXPECT_EQ(MakeFolder(nullptr, P(u"new").c_str(), false, 0), kFolderFailed);  // exists
  EXPECT_EQ(MakeFolder(nullptr, P(u"no\\such\\parent").c_str(), false, 0), kFolderBadPath);
  EXPECT_EQ(MakeFolder("", u"", false, 0), kFolderBadPath);
  // An empty wide name makes the narrow one count.
  EXPECT_EQ(MakeFolder(Ascii(P(u"narrow")).c_str(), u"", false, 0), kFolderMade);
  dir.write(u"file", "x");
  EXPECT_EQ(MakeFolder(nullptr, P(u"file").c_str(), false, 0), kFolderFailed);
  // The attributes are set after the folder is made: hidden where the system keeps it,
  // else read-only (Wine keeps no read-only bit on folders, POSIX no hidden bit).
  u32 attr = (KeptAttributes() & kAttrHidden) ? kAttrHidden : kAttrReadOnly;
  // The requested attributes are already present when MakeFolder returns.
  EXPECT_EQ(MakeFolder(nullptr, P(u"attr").c_str(), true, attr), kFolderMade);
  EXPECT_TRUE(GetAttributes(nullptr, P(u"attr").c_str()) & attr);
  SetAttributes(nullptr, P(u"attr").c_str(), 0);
}

TEST_F(FileSystemTest, CreateAllFoldersEdgeCases) {
  // Makes the scratch root current, so the relative names below are created inside it.
  CurrentDirScope here(dir.host(u""));
  // Intermediate folders only; false when one already existed.
  EXPECT_TRUE(CreateAllFolders(nullptr, u"a\\b\\c.txt", true));
  EXPECT_TRUE(IsFolderAttr(GetAttributes(nullptr, u"a\\b")));
  EXPECT_FALSE(FileExists(nullptr, u"a\\b\\c.txt"));
  // The second call returns false because the folders already existed.
  EXPECT_FALSE(CreateAllFolders(nullptr, u"a\\b\\c.txt", true));
  // A trailing separator: no folder for the empty last part, none for the whole path.
  EXPECT_TRUE(CreateAllFolders("x\\y\\", nullptr, false));
  // Only the folder before the trailing separator is made.
  EXPECT_TRUE(IsFolderAttr(GetAttributes("x\\y", nullptr)));
  // Forward slashes separate nothing here: only the whole path is tried.
  EXPECT_FALSE(CreateAllFolders(nullptr, u"p/q/r", false));
  EXPECT_FALSE(FileExists(nullptr, u"p"));
  // With false as the last argument the last part is made too, whereas true in the first call made
  // the folders but not c.txt.
  EXPECT_TRUE(CreateAllFolders(nullptr, u"single", false));
  EXPECT_TRUE(IsFolderAttr(GetAttributes(nullptr, u"single")));
  // An empty narrow name makes nothing and returns false.
  EXPECT_FALSE(CreateAllFolders("", nullptr, false));
}

// The folder is made read-only before its times are set, and the test then expects the bit to be
// still there and the modified time, remainder included, to read back exactly.
TEST_F(FileSystemTest, FolderTimesAndReadOnlyFolder) {
  ASSERT_EQ(MakeFolder(nullptr, P(u"d").c_str(), false, 0), kFolderMade);
  ASSERT_TRUE(SetAttributes(nullptr, P(u"d").c_str(), kAttrReadOnly));
  ArchiveTime modified = TimeFromDos(0x52CF5A8F);  // 2021-06-15 11:20:30
  modified.remainder = 1234567;
  ArchiveTime created = TimeFromDos(0x50220000);   // 2020-01-02 00:00:00
  ArchiveTime unset;
  SetFolderTimes(nullptr, P(u"d").c_str(), &modified, &created, &unset);
  // Wine keeps no read-only bit on folders: only Windows and POSIX can show it survives.
  if (!os::IsEmulatedWindows()) {
    EXPECT_TRUE(GetAttributes(nullptr, P(u"d").c_str()) & kAttrReadOnly);
  }
  FindData fd;
  ASSERT_TRUE(FindSingle(nullptr, P(u"d").c_str(), fd));
  EXPECT_TRUE(fd.isFolder);
  EXPECT_EQ(fd.rawModified, TimeToFileTime(modified));
  EXPECT_TRUE(fd.modified == modified);
  // Creation times: settable on Windows; not on POSIX, nor by Wine on a Linux file system.
  if (os::CanSetCreationTime() && !os::IsEmulatedWindows()) {
    EXPECT_EQ(fd.rawCreated, TimeToFileTime(created));
  }
  SetAttributes(nullptr, P(u"d").c_str(), 0);
}

// Matching ignores case, since "*.txt" finds b.TXT. Each result carries the full path under the
// root in both forms, and for a.txt the size, the folder flag, a DOS time matching the modified
// time, and zero flags.
TEST_F(FileSystemTest, FindFileListsMatchesWithFullNames) {
  dir.write(u"a.txt", "12345");
  dir.write(u"b.TXT", "");
  dir.write(u"c.dat", "x");
  ASSERT_EQ(MakeFolder(nullptr, P(u"sub").c_str(), false, 0), kFolderMade);
  ASSERT_EQ(MakeFolder(nullptr, P(u"empty").c_str(), false, 0), kFolderMade);

  struct Case {
    std::u16string mask;
    std::set<std::u16string> want;
  } cases[] = {{u"*.txt", {u"a.txt", u"b.TXT"}},
               {u"*", {u"a.txt", u"b.TXT", u"c.dat", u"sub", u"empty"}},
               {u"?.dat", {u"c.dat"}},
               {u"*.none", {}}};
  // A fresh FindFile for each mask, so no state carries over between cases.
  for (const auto& c : cases) {
    FindFile find;
    std::u16string mask = P(c.mask);
    find.setMask(nullptr, mask.c_str());
    FindData fd;
    std::set<std::u16string> got;
    while (find.FindNext(fd)) {
      std::u16string full(fd.nameW);
      EXPECT_EQ(full.substr(0, dir.root().size() + 1), dir.root() + u"\\");
      EXPECT_EQ(std::string(fd.name), Ascii(full));
      got.insert(NamePart(fd.nameW));
      if (std::u16string(NamePart(fd.nameW)) == u"a.txt") {
        EXPECT_EQ(fd.size, 5u);
        EXPECT_FALSE(fd.isFolder);
        EXPECT_EQ(fd.dosTime, TimeToDos(fd.modified));
        EXPECT_TRUE(fd.modified.isSet());
        EXPECT_EQ(fd.flags, 0u);
      }
      if (std::u16string(NamePart(fd.nameW)) == u"sub") {
        EXPECT_TRUE(fd.isFolder);
      }
    }
    // Running out of matches is not an error.
    EXPECT_FALSE(fd.error);
    EXPECT_EQ(got, c.want) << Ascii(c.mask);
  }

  FindFile find;
  FindData fd;
  std::u16string emptyMask = P(u"empty\\*");
  find.setMask(nullptr, emptyMask.c_str());
  EXPECT_FALSE(find.FindNext(fd));  // only "." and "..", which are skipped
  EXPECT_FALSE(fd.error);
  std::u16string missingMask = P(u"missing\\*");
  find.setMask(nullptr, missingMask.c_str());
  EXPECT_FALSE(find.FindNext(fd));
  EXPECT_FALSE(fd.error);  // path not found is no error
  // Asking again after the end keeps returning false.
  EXPECT_FALSE(find.FindNext(fd));
  std::string narrowMask = Ascii(P(u"*.dat"));
  // A narrow mask with a null wide one searches by the 8-bit form.
  find.setMask(narrowMask.c_str(), nullptr);
  ASSERT_TRUE(find.FindNext(fd));
  EXPECT_EQ(std::u16string(NamePart(fd.nameW)), u"c.dat");
  // With no mask in either form, nothing is found.
  find.setMask(nullptr, nullptr);
  EXPECT_FALSE(find.FindNext(fd));
}

// FindSingle finds only an exact name. A wildcard, a missing file or a missing folder all give
// false with error left clear.
TEST_F(FileSystemTest, FindSingleExactNamesOnly) {
  dir.write(u"one.bin", "abc");
  FindData fd;
  EXPECT_TRUE(FindSingle(nullptr, P(u"one.bin").c_str(), fd));
  EXPECT_EQ(fd.size, 3u);
  EXPECT_FALSE(fd.isFolder);
  EXPECT_EQ(std::u16string(fd.nameW), P(u"one.bin"));
  EXPECT_FALSE(FindSingle(nullptr, P(u"one.b?n").c_str(), fd));  // never searched
  EXPECT_FALSE(fd.error);
  EXPECT_FALSE(FindSingle(nullptr, P(u"none.bin").c_str(), fd));
  EXPECT_FALSE(fd.error);
  EXPECT_FALSE(FindSingle(nullptr, P(u"nodir\\none.bin").c_str(), fd));
  EXPECT_FALSE(fd.error);
  EXPECT_TRUE(FindSingle(Ascii(P(u"one.bin")).c_str(), u"", fd));
}

// Windows gives long names an 8.3 alternate that finds the same file; POSIX has none.
TEST_F(FileSystemTest, ShortNamesWhereTheSystemHasThem) {
  dir.write(u"LongFileName.text", "x");
  FindData fd;
  ASSERT_TRUE(FindSingle(nullptr, P(u"LongFileName.text").c_str(), fd));
  // On platforms without short names this stays empty, and the test stops there.
  std::u16string shortName(fd.shortNameW);
  if (!os::HasShortNames()) {
    EXPECT_TRUE(shortName.empty());
    return;
  }
  ASSERT_FALSE(shortName.empty());
  EXPECT_NE(shortName, u"LongFileName.text");
  // An 8.3 name holds at most 8 + 1 + 3 = 12 units.
  EXPECT_LE(shortName.size(), 12u);
  FindData bySoft;
  // Looking up by the short name reports the long name in nameW and the same short name back.
  ASSERT_TRUE(FindSingle(nullptr, P(shortName).c_str(), bySoft));
  EXPECT_EQ(std::u16string(NamePart(bySoft.nameW)), u"LongFileName.text");  // the long name
  EXPECT_EQ(std::u16string(bySoft.shortNameW), shortName);
}

// MoveByName refuses an existing target and leaves it unchanged; it succeeds only to a new name,
// removing the source.
TEST_F(FileSystemTest, MoveNeverReplaces) {
  dir.write(u"from", "1");
  dir.write(u"to", "2");
  EXPECT_FALSE(MoveByName(P(u"from").c_str(), P(u"to").c_str()));
  EXPECT_EQ(dir.read(u"to"), "2");
  EXPECT_TRUE(MoveByName(P(u"from").c_str(), P(u"moved").c_str()));
  EXPECT_EQ(dir.read(u"moved"), "1");
  EXPECT_FALSE(FileExists(nullptr, P(u"from").c_str()));
}

// Only checks that some version number is reported.
TEST(SystemVersion, NeverZero) { EXPECT_NE(SystemVersion(), 0); }

}  // namespace

namespace {

// Names outside ASCII reach the system intact in both forms: UTF-16 directly, 8-bit
// through the ANSI code page.
TEST_F(FileSystemTest, UnicodeAndAnsiNamesReachTheSystem) {
  // \U0001F600 lies above U+FFFF, so UTF-16 stores it as a surrogate pair that must survive both
  // FindSingle and a FindFile search.
  std::u16string wide = u"\u00FCn\u00EFc\u00F8d\u00E9_\u65E5\u672C_\U0001F600.txt";
  dir.write(wide, "w");
  FindData fd;
  ASSERT_TRUE(FindSingle(nullptr, P(wide).c_str(), fd));
  EXPECT_EQ(std::u16string(NamePart(fd.nameW)), wide);
  FindFile find;
  std::u16string mask = P(u"*.txt");
  find.setMask(nullptr, mask.c_str());
  ASSERT_TRUE(find.FindNext(fd));
  EXPECT_EQ(std::u16string(NamePart(fd.nameW)), wide);

  // The narrow part depends on that ANSI code page, so on any other it is skipped.
  if (os::CodePageNumber(os::CodePage::kAnsi) != 1252) return;
  std::string narrow = Ascii(P(u"caf")) + "\xE9.dat";  // e acute in Windows-1252
  // The 8-bit name is converted through the ANSI code page, so the folder appears under the wide
  // name with the accented letter.
  ASSERT_EQ(MakeFolder(narrow.c_str(), nullptr, false, 0), kFolderMade);
  EXPECT_TRUE(FileExists(nullptr, P(u"caf\u00E9.dat").c_str()));
}

}  // namespace
