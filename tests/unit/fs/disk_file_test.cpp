/*
 * Exercises DiskFile through real files in a fresh ScratchDir for each test. It covers creating,
 * opening, reading, writing and seeking with 64-bit positions, and the static table of open files
 * that OpenFilesCount and CloseAll work on. It checks that files the object created are deleted on
 * destruction or CloseAll, while opened ones are only closed, and how errors surface through
 * errorKind, RecordingUi messages and process exit codes. FlakyFile overrides the system read,
 * write and device hooks so failures can be injected. Death tests run a fatal path in a child
 * process and then check on disk what survived.
 */
#include "fs/disk_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/error_state.h"
#include "base/message_ids.h"
#include "fs/file_system.h"
#include "fs/find_file.h"
#include "platform/os.h"
#include "support/recording_ui.h"
#include "unit/fs/scratch_dir.h"

namespace {

// Converts each UTF-16 unit to one char by plain conversion, which keeps the text only for ASCII
// names; the tests use it to make or compare the 8-bit form of a scratch path.
std::string Ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// P turns a relative name into a full path under the test's own scratch folder, and Exists checks
// such a name through the wide form only.
class DiskFileTest : public testing::Test {
 protected:
  ScratchDir dir;
  std::u16string P(const std::u16string& rel) const { return dir.path(rel); }
  bool Exists(const std::u16string& rel) const { return FileExists(nullptr, P(rel).c_str()); }
};

// The second half opens the same file again by its 8-bit name alone, to show that reading does not
// depend on the wide name having been set.
TEST_F(DiskFileTest, CreateWriteReadBack) {
  {
    DiskFile f;
    ASSERT_TRUE(f.Create(nullptr, P(u"out.bin").c_str()));
    EXPECT_TRUE(f.createdHere);
    EXPECT_EQ(std::string(f.name), Ascii(P(u"out.bin")));  // 8-bit form made from the wide one
    EXPECT_TRUE(f.Write("hello world", 11));
    EXPECT_TRUE(f.lastWasWrite);
    // Writing advances the position by the byte count: 0 + 11 = 11.
    EXPECT_EQ(f.Tell(), 11);
    EXPECT_EQ(f.FileLength(), 11);
    EXPECT_EQ(f.Tell(), 11);  // FileLength puts the position back
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(f.closeCount, 1u);
  }
  EXPECT_EQ(dir.read(u"out.bin"), "hello world");

  DiskFile f;
  // The narrow name is given and the wide pointer is null, so nameW stays empty.
  ASSERT_TRUE(f.Open(Ascii(P(u"out.bin")).c_str(), nullptr));
  EXPECT_FALSE(f.createdHere);
  EXPECT_EQ(f.nameW[0], 0);  // opened by the 8-bit name only
  char buf[32] = {};
  EXPECT_EQ(f.Read(buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(f.ReadByte(), u8(' '));
  // Origin 2 counts from the end: 11 - 2 = 9.
  f.Seek(-2, 2);
  EXPECT_EQ(f.Tell(), 9);
  // Only 2 bytes lie between position 9 and the end at 11, so a 32-byte request returns 2, and the
  // next one returns 0.
  EXPECT_EQ(f.Read(buf, 32), 2);
  EXPECT_EQ(f.Read(buf, 32), 0);
  // At end of file ReadByte yields 0 rather than an error.
  EXPECT_EQ(f.ReadByte(), 0);
  // Origin 1 is relative to the current position: 11 - 3 = 8.
  f.Seek(-3, 1);
  EXPECT_EQ(f.Tell(), 8);
  EXPECT_FALSE(f.IsDevice());
}

TEST_F(DiskFileTest, PositionsAreSixtyFourBit) {
  DiskFile f;
  ASSERT_TRUE(f.Create(nullptr, P(u"big").c_str()));
  // 5 << 30 is 5368709120, above 2^32 = 4294967296, so a 32-bit position would wrap.
  const i64 kFar = 5LL << 30;  // beyond 32 bits; nothing is written
  EXPECT_TRUE(f.TrySeek(kFar, 0));
  EXPECT_EQ(f.Tell(), kFar);
  // A relative seek from kFar by -kFar + 10 lands at 10, which checks the arithmetic in 64 bits.
  EXPECT_TRUE(f.TrySeek(-kFar + 10, 1));
  EXPECT_EQ(f.Tell(), 10);
  // The test expects Prealloc to leave the position at 0 and the length at 4096, whatever the
  // position was before.
  f.Prealloc(4096);
  EXPECT_EQ(f.Tell(), 0);
  EXPECT_EQ(f.FileLength(), 4096);
  EXPECT_TRUE(f.TrySeek(100, 0));
  // Truncate cuts the file at the current position, so the length becomes 100.
  EXPECT_TRUE(f.Truncate());
  EXPECT_EQ(f.FileLength(), 100);
  EXPECT_TRUE(f.Close());
}

// Both objects enter the shared open-file table (count 2). Leaving the scope removes the
// half-written created file, keeps the opened one unchanged, and empties the table.
TEST_F(DiskFileTest, DestructionDeletesCreatedButOnlyClosesOpened) {
  dir.write(u"existing", "keep");
  {
    DiskFile created, opened;
    ASSERT_TRUE(created.Create(nullptr, P(u"half").c_str()));
    ASSERT_TRUE(created.Write("part", 4));
    ASSERT_TRUE(opened.Open(nullptr, P(u"existing").c_str()));
    EXPECT_EQ(DiskFile::OpenFilesCount(), 2);
  }
  EXPECT_FALSE(Exists(u"half"));
  EXPECT_EQ(dir.read(u"existing"), "keep");
  EXPECT_EQ(DiskFile::OpenFilesCount(), 0);
}

// With mayDelete false, Delete fails and leaves the file on disk, yet the object ends up closed.
// The second call still removes the file, so Delete can work from the stored name after the handle
// is gone.
TEST_F(DiskFileTest, DeleteHonoursMayDelete) {
  DiskFile f;
  ASSERT_TRUE(f.Create(nullptr, P(u"x").c_str()));
  f.mayDelete = false;
  EXPECT_FALSE(f.Delete());
  EXPECT_FALSE(f.isOpen());
  EXPECT_TRUE(Exists(u"x"));
  f.mayDelete = true;
  EXPECT_TRUE(f.Delete());
  EXPECT_FALSE(Exists(u"x"));
}

// A zero-length write reports success but neither marks the object as last written nor changes the
// length.
TEST_F(DiskFileTest, ZeroByteWriteTouchesNothing) {
  DiskFile f;
  ASSERT_TRUE(f.Create(nullptr, P(u"z").c_str()));
  EXPECT_TRUE(f.Write("x", 0));
  EXPECT_FALSE(f.lastWasWrite);
  EXPECT_EQ(f.FileLength(), 0);
  EXPECT_TRUE(f.Close());
}

// With reportErrors off and nothing open, the calls return plain values instead of ending the
// program: Tell gives -1, TrySeek and Close succeed, Close still counts in closeCount, and Read
// gives -1 with kReadError.
TEST_F(DiskFileTest, ClosedObjectAnswersQuietly) {
  DiskFile f;
  f.reportErrors = false;
  EXPECT_EQ(f.Tell(), -1);
  EXPECT_TRUE(f.TrySeek(10, 0));
  EXPECT_TRUE(f.Close());  // nothing open
  EXPECT_EQ(f.closeCount, 1u);
  EXPECT_FALSE(f.IsDevice());
  EXPECT_EQ(f.Read(nullptr, 0), -1);
  EXPECT_EQ(f.errorKind, FileErrorKind::kReadError);
}

// A missing file sets kNotFound, while a missing folder on the way leaves kNone. Opening a folder
// fails as well, and no failed attempt leaves an entry in the open-file table.
TEST_F(DiskFileTest, OpenFailuresSetTheErrorKind) {
  DiskFile f;
  EXPECT_FALSE(f.Open(nullptr, P(u"missing").c_str()));
  EXPECT_EQ(f.errorKind, FileErrorKind::kNotFound);
  EXPECT_FALSE(f.Open(nullptr, P(u"nodir\\missing").c_str()));
  EXPECT_EQ(f.errorKind, FileErrorKind::kNone);  // path not found is not "file not found"
  EXPECT_FALSE(f.Open(nullptr, dir.root().c_str()));  // a folder is no file
  EXPECT_EQ(DiskFile::OpenFilesCount(), 0);
}

// A failed open is logged as kCannotOpen with the wide name, yet the global exit code stays 0, so
// failing to open is not remembered as an error code.
TEST_F(DiskFileTest, OpenOrReportLogsWithoutACode) {
  RecordingUi ui;
  DiskFile f;
  EXPECT_FALSE(f.OpenOrReport(nullptr, P(u"missing").c_str()));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], (LoggedMessage{msg::kCannotOpen, P(u"missing")}));
  EXPECT_EQ(Errors().exitCode, 0);
  EXPECT_FALSE(f.OpenOrReport(Ascii(P(u"narrow")).c_str(), nullptr));
  EXPECT_EQ(ui.messages[1].arg, P(u"narrow"));  // the 8-bit name shown converted
}

// A failed create both logs kCannotCreate and records exitcode::kCreate, which the death test
// below shows ending the process with 9.
TEST_F(DiskFileTest, CreateOrReportRecordsNineAndChecksThePathLength) {
  RecordingUi ui;
  DiskFile f;
  EXPECT_FALSE(f.CreateOrReport(nullptr, P(u"nodir\\short").c_str()));
  EXPECT_EQ(Errors().exitCode, exitcode::kCreate);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].id, msg::kCannotCreate);
  EXPECT_EQ(std::u16string(f.nameW), P(u"nodir\\short"));  // names stored also on failure
  EXPECT_TRUE(f.createdHere);

  // 300 units relative to a deep current folder, in a folder that does not exist.
  std::u16string deep = u"d";
  // Each round appends a separator and 20 copies of one letter, a through h, so the folder name is
  // 1 + 8 * 21 = 169 units.
  for (int i = 0; i < 8; i++) deep += u"\\" + std::u16string(20, char16_t(u'a' + i));
  CreateAllFolders(nullptr, P(deep).c_str(), false);  // false: the outer folders existed
  ASSERT_TRUE(IsFolderAttr(GetAttributes(nullptr, P(deep).c_str())));
  // Makes the deep folder current until the scope ends, so the 300-unit relative name below
  // resolves beneath it and the whole path exceeds the limit that the second message reports as
  // "260".
  CurrentDirScope here(dir.host(deep));
  // The name is 150 + 1 + 149 = 300 units, and its first folder does not exist, so creation fails.
  std::u16string name = std::u16string(150, u'x') + u"\\" + std::u16string(149, u'y');
  ui.messages.clear();
  EXPECT_FALSE(f.CreateOrReport(nullptr, name.c_str()));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0], (LoggedMessage{msg::kCannotCreate, name}));
  EXPECT_EQ(ui.messages[1], (LoggedMessage{msg::kPathTooLong, u"260"}));
}

// While the read-only bit is set, neither Create nor this Open call succeeds. After
// ClearAttributes, Create replaces the old content with an empty file.
TEST_F(DiskFileTest, ReadOnlyFileIsReplacedOnlyAfterClearingIt) {
  if (os::IsEmulatedWindows()) {
    GTEST_SKIP() << "Wine maps read-only to permission bits, which root passes";
  }
  dir.write(u"ro", "old");
  ASSERT_TRUE(SetAttributes(nullptr, P(u"ro").c_str(), kAttrReadOnly));
  DiskFile f;
  EXPECT_FALSE(f.Create(nullptr, P(u"ro").c_str()));
  EXPECT_FALSE(f.Open(nullptr, P(u"ro").c_str(), false, true));
  ClearAttributes(nullptr, P(u"ro").c_str());
  ASSERT_TRUE(f.Create(nullptr, P(u"ro").c_str()));
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(dir.read(u"ro"), "");
}

// Null pointers and unset ArchiveTime values leave the matching file time unchanged. The modified
// time, including its sub-second remainder, comes back exactly through FindSingle.
TEST_F(DiskFileTest, SetTimesLeavesUnsetTimesAlone) {
  DiskFile f;
  ASSERT_TRUE(f.Create(nullptr, P(u"t").c_str()));
  ArchiveTime modified = TimeFromDos(0x52CF5A8F);  // 2021-06-15 11:20:30
  modified.remainder = 7654321;
  ArchiveTime accessed = TimeFromDos(0x52D00000);
  f.SetTimes(&modified, nullptr, &accessed);
  ArchiveTime unset;
  f.SetTimes(&unset, &unset, nullptr);  // changes nothing
  EXPECT_TRUE(f.Close());
  FindData fd;
  ASSERT_TRUE(FindSingle(nullptr, P(u"t").c_str(), fd));
  EXPECT_EQ(fd.rawModified, TimeToFileTime(modified));
  EXPECT_EQ(fd.rawAccessed, TimeToFileTime(accessed));
  EXPECT_TRUE(fd.modified == modified);
}

// SavedPosition puts the position back when its scope ends, unless the file was closed meanwhile;
// reopening inside the scope does not count as still open.
TEST_F(DiskFileTest, SavedPositionRestoresUnlessClosed) {
  dir.write(u"s", "0123456789");
  DiskFile f;
  ASSERT_TRUE(f.Open(nullptr, P(u"s").c_str()));
  f.Seek(3, 0);
  {
    SavedPosition keep(f);
    f.Seek(8, 0);
  }
  EXPECT_EQ(f.Tell(), 3);
  {
    SavedPosition keep(f);
    f.Close();
    ASSERT_TRUE(f.Open(nullptr, P(u"s").c_str()));
    f.Seek(5, 0);
  }
  EXPECT_EQ(f.Tell(), 5);  // closed in between: left alone
}

// CloseAll deletes the file created here, only closes the opened one, and switches off
// reportErrors on the objects it closed.
TEST_F(DiskFileTest, CloseAllDeletesOutputAndClosesTheRest) {
  dir.write(u"archive", "data");
  DiskFile out, archive;
  ASSERT_TRUE(out.Create(nullptr, P(u"out").c_str()));
  ASSERT_TRUE(out.Write("half", 4));
  ASSERT_TRUE(archive.Open(nullptr, P(u"archive").c_str()));
  EXPECT_TRUE(DiskFile::CloseAll());
  EXPECT_FALSE(out.isOpen());
  EXPECT_FALSE(archive.isOpen());
  EXPECT_FALSE(out.reportErrors);
  EXPECT_FALSE(Exists(u"out"));
  EXPECT_TRUE(Exists(u"archive"));
  EXPECT_EQ(DiskFile::OpenFilesCount(), 0);
}

// All kOpenFilesSlots + 1 opens succeed, but the table keeps only kOpenFilesSlots of them. The
// object left out still reads normally, and destroying all objects empties the table.
TEST_F(DiskFileTest, TableHoldsTwoHundredFiftySixFiles) {
  dir.write(u"shared", "x");
  std::vector<std::unique_ptr<DiskFile>> files;
  for (int i = 0; i < DiskFile::kOpenFilesSlots + 1; i++) {
    files.push_back(std::make_unique<DiskFile>());
    ASSERT_TRUE(files.back()->Open(nullptr, P(u"shared").c_str()));
  }
  EXPECT_EQ(DiskFile::OpenFilesCount(), DiskFile::kOpenFilesSlots);  // the last one is not kept
  EXPECT_EQ(files.back()->ReadByte(), u8('x'));
  files.clear();
  EXPECT_EQ(DiskFile::OpenFilesCount(), 0);
}

// A file whose system calls fail on demand: a full disk, a pipe that refuses large reads.
class FlakyFile : public DiskFile {
 public:
  int writeFailures = 0;   // how many writes fail
  u32 partial = 0;         // bytes a failing write still puts down
  // When set, reads are faked without touching the file, and IsDevice reports true.
  bool device = false;
  // Records the size of every system read request, in order.
  std::vector<u32> readSizes;

 protected:
  // While failures remain, the hook writes only the first `partial` bytes through the real hook
  // and then reports failure, imitating a disk that fills up mid-write.
  bool systemWrite(const void* buffer, u32 size, u32& done) override {
    if (writeFailures > 0) {
      writeFailures--;
      DiskFile::systemWrite(buffer, partial, done);
      return false;
    }
    return DiskFile::systemWrite(buffer, size, done);
  }
  // In device mode, requests above 20000 bytes are refused, and smaller ones are filled with 'p'
  // and reported complete. Otherwise the hook reads the real file.
  bool systemRead(void* buffer, u32 size, u32& done) override {
    readSizes.push_back(size);
    if (device && size > 20000) return false;
    if (device) {
      std::memset(buffer, 'p', size);
      done = size;
      return true;
    }
    return DiskFile::systemRead(buffer, size, done);
  }
  bool systemIsDevice() override { return device || DiskFile::systemIsDevice(); }
};

// retryWrites = 1 makes the UI choose Retry once. The file ends as "head-body" rather than
// "head-bodbody", so the retry writes all 4 bytes again from the position where the failed write
// began.
TEST_F(DiskFileTest, WriteRetryRepeatsTheWholeWrite) {
  RecordingUi ui;
  ui.retryWrites = 1;
  FlakyFile f;
  ASSERT_TRUE(f.Create(nullptr, P(u"retry").c_str()));
  ASSERT_TRUE(f.Write("head-", 5));
  f.writeFailures = 1;
  f.partial = 3;  // "bod" lands before the failure; the retry goes back over it
  EXPECT_TRUE(f.Write("body", 4));
  EXPECT_EQ(ui.retryAsks, 1);
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(dir.read(u"retry"), "head-body");
}

// With reportErrors off, a failed write neither asks the UI to retry nor marks the object as last
// written; it only returns false.
TEST_F(DiskFileTest, WriteFailureWithoutReportsJustFails) {
  RecordingUi ui;
  FlakyFile f;
  ASSERT_TRUE(f.Create(nullptr, P(u"quiet").c_str()));
  f.reportErrors = false;
  f.writeFailures = 1;
  EXPECT_FALSE(f.Write("x", 1));
  EXPECT_EQ(ui.retryAsks, 0);
  EXPECT_FALSE(f.lastWasWrite);
}

// The 65536-byte request is refused, and exactly one smaller retry of 20000 bytes follows, whose
// count Read returns.
TEST_F(DiskFileTest, RefusedLargeDeviceReadIsRetriedOnceSmaller) {
  FlakyFile f;
  ASSERT_TRUE(f.Create(nullptr, P(u"pipe").c_str()));
  f.device = true;
  std::vector<char> buf(65536);
  EXPECT_EQ(f.Read(buf.data(), 65536), 20000);
  EXPECT_EQ(f.readSizes, (std::vector<u32>{65536, 20000}));
  EXPECT_TRUE(f.IsDevice());
}

// With the handle closed underneath, Read returns -1 with kReadError, Close returns false, and the
// entry still leaves the open-file table.
TEST_F(DiskFileTest, ReadErrorWithoutReportsReturnsMinusOne) {
  dir.write(u"r", "abc");
  DiskFile f;
  ASSERT_TRUE(f.Open(nullptr, P(u"r").c_str()));
  f.reportErrors = false;
  ASSERT_TRUE(os::FileClose(f.handle));  // the handle goes away behind the object's back
  char b[4];
  EXPECT_EQ(f.Read(b, 3), -1);
  EXPECT_EQ(f.errorKind, FileErrorKind::kReadError);
  EXPECT_FALSE(f.Close());  // the system refuses: reported only through the result
  EXPECT_EQ(DiskFile::OpenFilesCount(), 0);
}

using DiskFileDeathTest = DiskFileTest;

// The child ends through failWith(exitcode::kCreate) with code 9 instead of leaving the block.
// Even so, the file it created is gone and the archive it only opened keeps its content.
TEST_F(DiskFileDeathTest, FatalEndDeletesHalfWrittenOutput) {
  dir.write(u"archive", "keep me");
  EXPECT_EXIT(
      {
        DiskFile archive;
        DiskFile out;
        archive.Open(nullptr, P(u"archive").c_str());
        out.Create(nullptr, P(u"half-written").c_str());
        out.Write("partial data", 12);
        failWith(exitcode::kCreate);
      },
      testing::ExitedWithCode(9), "");
  EXPECT_FALSE(Exists(u"half-written"));
  EXPECT_EQ(dir.read(u"archive"), "keep me");
}

// The default UI cancels the retry, which ends the process with code 5, and the file created in
// the child does not remain.
TEST_F(DiskFileDeathTest, CancelledWriteRetryEndsWithFive) {
  EXPECT_EXIT(
      {
        FlakyFile f;
        f.Create(nullptr, P(u"full").c_str());
        f.writeFailures = 1;
        f.Write("x", 1);  // the default UI answers Cancel
      },
      testing::ExitedWithCode(5), "");
  EXPECT_FALSE(Exists(u"full"));
}

// With reportErrors left on, a read from a handle closed underneath ends the process with code 2.
TEST_F(DiskFileDeathTest, ReadErrorIsFatalWithTwo) {
  dir.write(u"r", "abc");
  EXPECT_EXIT(
      {
        DiskFile f;
        f.Open(nullptr, P(u"r").c_str());
        os::FileClose(f.handle);
        char b[4];
        f.Read(b, 3);
      },
      testing::ExitedWithCode(2), "");
}

// Closing a handle the system already closed is fatal with code 2 when errors are reported.
TEST_F(DiskFileDeathTest, CloseErrorIsFatalWithTwo) {
  dir.write(u"c", "abc");
  EXPECT_EXIT(
      {
        DiskFile f;
        f.Open(nullptr, P(u"c").c_str());
        os::FileClose(f.handle);
        f.Close();
      },
      testing::ExitedWithCode(2), "");
}

// Seeking 100 bytes before the start of a 3-byte file is fatal with code 2.
TEST_F(DiskFileDeathTest, SeekErrorIsFatalWithTwo) {
  dir.write(u"k", "abc");
  EXPECT_EXIT(
      {
        DiskFile f;
        f.Open(nullptr, P(u"k").c_str());
        f.Seek(-100, 0);
      },
      testing::ExitedWithCode(2), "");
}

}  // namespace
