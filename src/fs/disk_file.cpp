/*
 * Implements DiskFile over the platform file calls. Each successful Open or Create records the
 * object in a fixed table of open files, and every registration also adds CloseAll as a fatal-exit
 * hook. Close removes the entry. CloseAll turns reports off, then deletes the files created here
 * and closes the rest. With reportErrors set, failures go to the report and retry functions;
 * without it, Read, Write and Tell return failure values and Seek does nothing on failure.
 * closeCount lets SavedPosition detect a close between its construction and its destruction.
 */
#include "fs/disk_file.h"

#include "base/error_state.h"
#include "fs/file_system.h"
#include "fs/path_name.h"
#include "fs/text.h"
#include "platform/os.h"

namespace {

// When all 256 slots are taken, Register records nothing, and CloseAll never reaches that file.
DiskFile* g_openFiles[DiskFile::kOpenFilesSlots];
// While this is nonzero, a failed close keeps its slot, so CloseAll can count the failure.
int g_closingAll = 0;

void CloseAllAtFatalExit() { DiskFile::CloseAll(); }

void Register(DiskFile* f) {
  AddFatalExitHook(CloseAllAtFatalExit);
  for (DiskFile*& slot : g_openFiles) {
    if (slot == nullptr) {
      slot = f;
      return;
    }
  }
}

// Every slot holding this object is cleared, duplicates included.
void Unregister(const DiskFile* f) {
  for (DiskFile*& slot : g_openFiles)
    if (slot == f) slot = nullptr;
}

}  // namespace

DiskFile::~DiskFile() {
  if (isOpen()) {
    if (createdHere)
      Delete();
    else
      Close();
  }
  // Never leave a dangling slot, even after a close that failed during CloseAll.
  Unregister(this);
}

void DiskFile::storeNames(const char* newName, const char16_t* newNameW) {
  // The arguments may be this object's own fields (reopening by the stored names).
  char16_t wide[1024];
  CopyBounded(wide, newNameW ? newNameW : u"", 1024);
  // A non-empty narrow argument is used as given; otherwise the narrow form is derived from the
  // wide one.
  if (newName != nullptr && newName[0] != 0) {
    if (newName != name) CopyBounded(name, newName, sizeof name);
  } else {
    NarrowNameOf(wide, name, sizeof name);
  }
  CopyBounded(nameW, wide, 1024);
}

bool DiskFile::Open(const char* newName, const char16_t* newNameW, bool shareWriteArg,
                    bool forUpdate) {
  // Closing here raises closeCount, so any SavedPosition made on the earlier file will not seek
  // afterwards.
  if (isOpen()) Close();
  errorKind = FileErrorKind::kNone;
  // A file that was opened, not created, is only ever closed by the destructor and by CloseAll,
  // never deleted.
  createdHere = false;
  os::FileHandle h = os::FileOpen(newName, newNameW, forUpdate, shareWriteArg || shareForWrite,
                                  !noSequentialHint);
  if (h == os::kNoFile) {
    // Only a missing file is told apart; other failures leave errorKind at kNone.
    if (os::LastError() == os::kErrorFileNotFound) errorKind = FileErrorKind::kNotFound;
    return false;
  }
  handle = h;
  storeNames(newName, newNameW);
  Register(this);
  return true;
}

bool DiskFile::OpenOrReport(const char* newName, const char16_t* newNameW) {
  if (Open(newName, newNameW, false, false)) return true;
  reportOpenError(DisplayName(newName, newNameW));
  return false;
}

bool DiskFile::Create(const char* newName, const char16_t* newNameW, bool shareRead) {
  if (isOpen()) Close();
  os::FileHandle h = os::FileCreate(newName, newNameW, shareRead || shareForWrite);
  // storeNames may run conversion calls that change the last error, so the error is captured here
  // and restored below.
  u32 error = os::LastError();
  // This is set even when creation fails, along with the names, so the reports can show which name
  // failed.
  createdHere = true;
  storeNames(newName, newNameW);
  os::SetLastError(error);  // the reports after a failure read it
  if (h == os::kNoFile) return false;
  handle = h;
  Register(this);
  return true;
}

bool DiskFile::CreateOrReport(const char* newName, const char16_t* newNameW, bool shareRead) {
  if (Create(newName, newNameW, shareRead)) return true;
  Errors().recordCode(exitcode::kCreate);
  reportCreateError(DisplayName(newName, newNameW));
  return false;
}

bool DiskFile::Close() {
  bool ok = true;
  if (isOpen()) {
    ok = os::FileClose(handle);
    // Outside CloseAll the slot is freed even when the close fails; inside CloseAll it stays, and
    // CloseAll records the failure.
    if (ok || g_closingAll == 0) Unregister(this);
    handle = os::kNoFile;
  }
  // closeCount rises even when nothing was open.
  closeCount++;
  if (!ok && reportErrors) reportCloseError(DisplayName(name, nameW));
  return ok;
}

bool DiskFile::Delete() {
  if (isOpen()) Close();
  // With mayDelete clear, the file is closed but kept, and false is returned.
  if (!mayDelete) return false;
  return DeleteByName(name, nameW);
}

bool DiskFile::systemRead(void* buffer, u32 size, u32& done) {
  return os::FileRead(handle, buffer, size, done);
}

bool DiskFile::systemWrite(const void* buffer, u32 size, u32& done) {
  return os::FileWrite(handle, buffer, size, done);
}

bool DiskFile::systemIsDevice() { return os::FileIsDevice(handle); }

int DiskFile::Read(void* buffer, u32 size) {
  // The clamp keeps the byte count within the positive range of the int result.
  if (size > 0x7FFFFFFFu) size = 0x7FFFFFFFu;
  u32 done = 0;
  if (isOpen() && systemRead(buffer, size, done)) return int(done);
  // Some devices refuse large reads; one smaller try.
  if (IsDevice() && size > kDeviceReadSize) return Read(buffer, kDeviceReadSize);
  errorKind = FileErrorKind::kReadError;
  if (!reportErrors) return -1;
  std::u16string_view shown = DisplayName(name, nameW);
  if (!askRetryRead(shown)) reportReadError(shown, true);
  return -1;
}

u8 DiskFile::ReadByte() {
  u8 b = 0;
  return Read(&b, 1) == 1 ? b : 0;
}

bool DiskFile::Write(const void* buffer, u32 size) {
  if (size == 0) return true;
  // The loop repeats until a write succeeds, reports are off, or the user declines to retry.
  for (;;) {
    u32 done = 0;
    if (isOpen() && systemWrite(buffer, size, done)) break;
    if (!reportErrors) return false;
    std::u16string_view shown = DisplayName(name, nameW);
    if (!askRetryWrite(shown)) {
      reportWriteError(shown, true);
      return false;
    }
    // After a partial write the position moves back by the bytes written, so the retry writes the
    // whole buffer again from the same place.
    if (done > 0 && done < size) Seek(-i64(done), 1);
  }
  lastWasWrite = true;
  return true;
}

bool DiskFile::TrySeek(i64 offset, int method) {
  if (!isOpen()) return true;
  // A negative relative offset is made absolute first. For example, at position 100 an offset of
  // -30 with method 1 becomes a seek to 70 from the start.
  if (offset < 0 && (method == 1 || method == 2)) {
    i64 base = method == 1 ? Tell() : FileLength();
    if (base < 0) return false;
    offset += base;
    method = 0;
  }
  i64 position;
  return os::FileSeek(handle, offset, method, position);
}

void DiskFile::Seek(i64 offset, int method) {
  if (!TrySeek(offset, method) && reportErrors) reportSeekError(DisplayName(name, nameW));
}

i64 DiskFile::Tell() {
  i64 position;
  if (isOpen() && os::FileSeek(handle, 0, 1, position)) return position;
  if (reportErrors) reportSeekError(DisplayName(name, nameW));
  return -1;
}

i64 DiskFile::FileLength() {
  // The saved position is restored when keep goes out of scope, after Tell has read the end
  // offset.
  SavedPosition keep(*this);
  Seek(0, 2);
  return Tell();
}

bool DiskFile::Truncate() { return isOpen() && os::FileTruncate(handle); }

void DiskFile::Prealloc(i64 size) {
  // Seeking to the size and truncating there sets the file length; if the seek fails, nothing
  // changes.
  if (TrySeek(size, 0)) {
    Truncate();
    Seek(0, 0);
  }
}

void DiskFile::SetTimes(const ArchiveTime* modified, const ArchiveTime* created,
                        const ArchiveTime* accessed) {
  if (!isOpen()) return;
  u64 raw[3];
  const u64* use[3] = {};
  // The order created, accessed, modified is the argument order of os::FileSetTimes. A time whose
  // conversion gives 0 is passed as absent.
  const ArchiveTime* given[3] = {created, accessed, modified};
  for (int i = 0; i < 3; i++) {
    if (given[i] == nullptr || !given[i]->isSet()) continue;
    raw[i] = TimeToFileTime(*given[i]);
    if (raw[i] != 0) use[i] = &raw[i];
  }
  if (use[0] || use[1] || use[2]) os::FileSetTimes(handle, use[0], use[1], use[2]);
}

bool DiskFile::IsDevice() { return isOpen() && systemIsDevice(); }

bool DiskFile::CloseAll() {
  g_closingAll++;
  bool all = true;
  for (DiskFile*& slot : g_openFiles) {
    DiskFile* f = slot;
    if (f == nullptr) continue;
    // Reports are turned off so that a failing close during a fatal exit makes no further reports.
    f->reportErrors = false;
    // A file that cannot be closed or deleted keeps its slot and makes the result false.
    bool ok = f->createdHere ? f->Delete() : f->Close();
    if (ok)
      slot = nullptr;
    else
      all = false;
  }
  g_closingAll--;
  return all;
}

int DiskFile::OpenFilesCount() {
  int n = 0;
  for (const DiskFile* f : g_openFiles) n += f != nullptr;
  return n;
}
