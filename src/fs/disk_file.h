// DiskFile: one operating-system file with its name in both forms, the rules for which
// failures are reported and how, and a process-wide table of open files so that a fatal
// end deletes half-written output. The object buffers nothing: reads and writes go
// straight to the system with the caller's buffer.
#pragma once
#include "base/types.h"
#include "fs/archive_time.h"
#include "platform/file.h"

enum class FileErrorKind { kNone = 0, kNotFound = 1, kReadError = 2 };

class DiskFile {
 public:
  static constexpr int kOpenFilesSlots = 256;
  static constexpr u32 kDeviceReadSize = 20000;

  DiskFile() = default;
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;
  // A file created here and still open is deleted; one opened here is closed.
  virtual ~DiskFile();

  // Opens an existing file for reading (and writing with forUpdate); others may read, and
  // write when shareForWrite (argument or field) is set.
  bool Open(const char* name, const char16_t* nameW, bool shareForWrite = false,
            bool forUpdate = false);
  // Open for reading; on failure the "Cannot open" report (no code).
  bool OpenOrReport(const char* name, const char16_t* nameW);
  // Creates or replaces the file for reading and writing.
  bool Create(const char* name, const char16_t* nameW, bool shareRead = false);
  // Create; on failure code 9, the "Cannot create" report and the path-length check.
  bool CreateOrReport(const char* name, const char16_t* nameW, bool shareRead = false);
  // True also when nothing was open. A failure with reportErrors set is fatal.
  bool Close();
  // Closes, then deletes by name when mayDelete is set.
  bool Delete();

  // Bytes read, 0 at the end, -1 on error (fatal with reportErrors set). Requests above
  // 2^31 - 1 bytes read at most that many.
  int Read(void* buffer, u32 size);
  // The next byte, 0 when nothing could be read.
  u8 ReadByte();
  // Writes everything; on failure with reportErrors set the user may retry, and a refusal
  // ends the program with code 5. False only when reportErrors is clear.
  bool Write(const void* buffer, u32 size);

  // method 0 from the start, 1 from the current position, 2 from the end. True with no
  // file open.
  [[nodiscard]] bool TrySeek(i64 offset, int method);
  // TrySeek; a failure with reportErrors set is fatal.
  void Seek(i64 offset, int method);
  // -1 (or a fatal end with reportErrors set) with no file open or on failure.
  i64 Tell();
  i64 FileLength();
  bool Truncate();
  // Reserves the final size of an output file, then goes back to the start.
  void Prealloc(i64 size);
  // Times absent or unset stay as they are.
  void SetTimes(const ArchiveTime* modified, const ArchiveTime* created,
                const ArchiveTime* accessed);
  // A character device or a pipe.
  bool IsDevice();

  bool isOpen() const { return handle != os::kNoFile; }

  // Deletes every registered file created here and closes the others, without reports.
  // failWith calls it before the process ends.
  static bool CloseAll();
  static int OpenFilesCount();

  os::FileHandle handle = os::kNoFile;
  bool lastWasWrite = false;
  bool createdHere = false;
  bool mayDelete = true;
  bool reportErrors = true;
  bool noSequentialHint = false;
  bool shareForWrite = false;
  char name[1024] = {};
  char16_t nameW[1024] = {};
  FileErrorKind errorKind = FileErrorKind::kNone;
  u32 closeCount = 0;

 protected:
  // The system calls that tests replace to play a full disk or a refusing pipe.
  virtual bool systemRead(void* buffer, u32 size, u32& done);
  virtual bool systemWrite(const void* buffer, u32 size, u32& done);
  virtual bool systemIsDevice();

 private:
  void storeNames(const char* newName, const char16_t* newNameW);
};

// Seeks back to where the file was when made, unless the file was closed meanwhile.
class SavedPosition {
 public:
  explicit SavedPosition(DiskFile& file)
      : file_(file), position_(file.Tell()), closeCount_(file.closeCount) {}
  ~SavedPosition() {
    if (file_.closeCount == closeCount_ && position_ >= 0) file_.Seek(position_, 0);
  }
  SavedPosition(const SavedPosition&) = delete;
  SavedPosition& operator=(const SavedPosition&) = delete;

 private:
  DiskFile& file_;
  i64 position_;
  u32 closeCount_;
};
