/*
 * Records each UI call into public lists and counters and answers questions from scripted queues,
 * each consumed front first. ResetProcessState clears the error state, the UI port and the key
 * cache between tests.
 */
#include "support/recording_ui.h"

#include "base/error_state.h"
#include "crypt/key_cache.h"

// The skipping flag picks the list the name goes to; once cancelled is set the answer is false,
// which asks the caller to stop.
bool RecordingUi::showEntryStatus(std::u16string_view name, bool skipping) {
  (skipping ? skippedNames : statusNames).emplace_back(name);
  return !cancelled;
}
void RecordingUi::showProgress(u64 done, u64 total) {
  lastDone = done;
  lastTotal = total;
  progressCalls++;
}
void RecordingUi::logMessage(int messageId, std::u16string_view arg) {
  // After a cancel, logged lines are dropped and not counted, unlike countError, which always
  // counts.
  if (cancelled) return;
  messages.push_back({messageId, std::u16string(arg)});
  errorCount++;
}
void RecordingUi::countError(int messageId, std::u16string_view arg) {
  // An id of zero is counted without a message line.
  if (messageId != 0) messages.push_back({messageId, std::u16string(arg)});
  errorCount++;
}
char RecordingUi::askReplace(std::u16string_view, u64, u32, bool) { return 'Y'; }
bool RecordingUi::askPassword(PasswordKind, std::u16string_view, std::u16string& password) {
  passwordAsks++;
  // Each scripted password answers one question; once the queue is empty the answer is no.
  if (passwords.empty()) return false;
  password = passwords.front();
  passwords.erase(passwords.begin());
  return true;
}
bool RecordingUi::askNextVolume(std::u16string& volumeName) {
  volumeAsks++;
  if (nextVolumes.empty()) return false;
  volumeName = nextVolumes.front();
  nextVolumes.erase(nextVolumes.begin());
  return true;
}
void RecordingUi::announceVolume(char, std::u16string_view volumeName) {
  announced.emplace_back(volumeName);
}
bool RecordingUi::askRetryWrite(std::u16string_view) {
  retryAsks++;
  // With retryWrites at 2, the first two questions answer yes and later ones no.
  if (retryWrites <= 0) return false;
  retryWrites--;
  return true;
}
bool RecordingUi::askYesNo(std::u16string_view caption, std::u16string_view question) {
  yesNoCaptions.emplace_back(caption);
  yesNoQuestions.emplace_back(question);
  return yesNoAnswer;
}
bool RecordingUi::logged(int id) const {
  for (const auto& m : messages)
    if (m.id == id) return true;
  return false;
}

void ResetProcessState() {
  Errors().reset();
  SetUserInterface(nullptr);
  ResetKeyCache();
}
