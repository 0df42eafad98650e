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

// Passes every call on to another interface; a base for front ends that change a few of
// them for a while (quiet, counting) and leave the rest to the one in place.
class ForwardingUi : public UserInterface {
 public:
  explicit ForwardingUi(UserInterface& outer) : outer_(outer) {}
  bool showEntryStatus(std::u16string_view name, bool skipping) override {
    return outer_.showEntryStatus(name, skipping);
  }
  void showProgress(u64 done, u64 total) override { outer_.showProgress(done, total); }
  void logMessage(int id, std::u16string_view arg) override { outer_.logMessage(id, arg); }
  void countError(int id, std::u16string_view arg) override { outer_.countError(id, arg); }
  void pumpMessages() override { outer_.pumpMessages(); }
  char askReplace(std::u16string_view path, u64 size, u32 time, bool creating) override {
    return outer_.askReplace(path, size, time, creating);
  }
  bool askPassword(PasswordKind kind, std::u16string_view name, std::u16string& pw) override {
    return outer_.askPassword(kind, name, pw);
  }
  bool askNextVolume(std::u16string& name) override { return outer_.askNextVolume(name); }
  void announceVolume(char command, std::u16string_view name) override {
    outer_.announceVolume(command, name);
  }
  bool askRetryWrite(std::u16string_view name) override { return outer_.askRetryWrite(name); }
  bool askYesNo(std::u16string_view caption, std::u16string_view question) override {
    return outer_.askYesNo(caption, question);
  }
  void FinishBeforeExit() override { outer_.FinishBeforeExit(); }

 protected:
  UserInterface& outer_;
};

UserInterface& Ui();
// nullptr restores the silent default. The port does not own the object.
void SetUserInterface(UserInterface* ui);
