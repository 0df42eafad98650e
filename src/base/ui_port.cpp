/*
 * Default behaviour of the port: every report is dropped, askReplace answers 'Y', the other
 * questions answer false, and showEntryStatus keeps going. Ui() returns the installed front end.
 */
#include "base/ui_port.h"

bool UserInterface::showEntryStatus(std::u16string_view, bool) { return true; }
void UserInterface::showProgress(u64, u64) {}
void UserInterface::logMessage(int, std::u16string_view) {}
void UserInterface::countError(int, std::u16string_view) {}
void UserInterface::pumpMessages() {}
char UserInterface::askReplace(std::u16string_view, u64, u32, bool) { return 'Y'; }
bool UserInterface::askPassword(PasswordKind, std::u16string_view, std::u16string&) {
  return false;
}
bool UserInterface::askNextVolume(std::u16string&) { return false; }
void UserInterface::announceVolume(char, std::u16string_view) {}
bool UserInterface::askRetryWrite(std::u16string_view) { return false; }
bool UserInterface::askYesNo(std::u16string_view, std::u16string_view) { return false; }
void UserInterface::FinishBeforeExit() {}

namespace {
UserInterface g_silent;
// Starts at the silent instance, so Ui() is never null, even before SetUserInterface is called.
UserInterface* g_ui = &g_silent;
}  // namespace

UserInterface& Ui() { return *g_ui; }
void SetUserInterface(UserInterface* ui) { g_ui = ui ? ui : &g_silent; }
