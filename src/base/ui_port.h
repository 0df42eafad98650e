// The user-interface port: every question and report the extraction side sends to the user.
// The Win32 dialog and the terminal front end implement it; tests use a recording fake.
// The default implementation is silent and answers every question with "no".
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"

enum class PasswordKind { kFile = 1, kArchive = 2 };

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // False once the user has cancelled: the caller stops.
  virtual bool showEntryStatus(std::u16string_view name, bool skipping);
  virtual void showProgress(u64 done, u64 total);
  // An error line from string-table text `messageId` with `arg` for its placeholder; counted.
  virtual void logMessage(int messageId, std::u16string_view arg = {});
  // messageId 0: one more error counted without text. Shown even after a cancel.
  virtual void countError(int messageId = 0, std::u16string_view arg = {});
  virtual void pumpMessages();
  virtual char askReplace(std::u16string_view path, u64 size, u32 dosTime, bool creatingFile);
  // At most 127 units come back in `password`.
  virtual bool askPassword(PasswordKind kind, std::u16string_view name, std::u16string& password);
  virtual bool askNextVolume(std::u16string& volumeName);
  virtual void announceVolume(char command, std::u16string_view volumeName);
  virtual bool askRetryWrite(std::u16string_view name);
  // A question with Yes and No buttons; true for Yes.
  virtual bool askYesNo(std::u16string_view caption, std::u16string_view question);
  virtual void FinishBeforeExit();
};

UserInterface& Ui();
// nullptr restores the silent default. The port does not own the object.
void SetUserInterface(UserInterface* ui);
