// A user-interface fake that records every call and answers questions from a script.
#pragma once
#include <string>
#include <vector>

#include "base/ui_port.h"

struct LoggedMessage {
  int id;
  std::u16string arg;
  bool operator==(const LoggedMessage&) const = default;
};

class RecordingUi : public UserInterface {
 public:
  RecordingUi() { SetUserInterface(this); }
  ~RecordingUi() override { SetUserInterface(nullptr); }

  bool showEntryStatus(std::u16string_view name, bool skipping) override;
  void showProgress(u64 done, u64 total) override;
  void logMessage(int messageId, std::u16string_view arg) override;
  void countError(int messageId, std::u16string_view arg) override;
  char askReplace(std::u16string_view path, u64 size, u32 dosTime, bool creatingFile) override;
  bool askPassword(PasswordKind kind, std::u16string_view name, std::u16string& password) override;
  bool askNextVolume(std::u16string& volumeName) override;
  void announceVolume(char command, std::u16string_view volumeName) override;
  bool askRetryWrite(std::u16string_view name) override;
  bool askYesNo(std::u16string_view caption, std::u16string_view question) override;

  // Whether message `id` was logged (as an error line or a counted message).
  bool logged(int id) const;

  std::vector<LoggedMessage> messages;     // logMessage and countError lines with text
  int errorCount = 0;                      // every counted error, with or without text
  std::vector<std::u16string> statusNames; // showEntryStatus names, in order
  std::vector<std::u16string> skippedNames;
  std::vector<std::u16string> announced;   // announceVolume names
  u64 lastDone = 0, lastTotal = 0;
  int progressCalls = 0;
  bool cancelled = false;                  // showEntryStatus answers false when set

  // Scripted answers; an empty list answers "no".
  std::vector<std::u16string> passwords;
  std::vector<std::u16string> nextVolumes;
  int passwordAsks = 0, volumeAsks = 0, retryAsks = 0;
  int retryWrites = 0;                     // how many retry questions answer yes
  std::vector<std::u16string> yesNoQuestions, yesNoCaptions;  // askYesNo, in order
  bool yesNoAnswer = false;                // what every askYesNo answers
};

// Resets the error state, the UI port and other process-wide state between tests.
void ResetProcessState();
