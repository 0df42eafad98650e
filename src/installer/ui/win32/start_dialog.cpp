/*
 * Drives an installation from inside one modal dialog. run() publishes the object in g_dialog so
 * the static Procedure can reach it, initialize() prepares the installation and fills the
 * destination box, and install() runs the extraction synchronously inside the button handler.
 * While that runs, the callbacks update the status line, the progress bar and the rich-edit
 * information window, and call pumpOneMessage() so the window keeps answering. DialogWindow is
 * cleared on cancel or close, and FinishBeforeExit() pumps until that happens. A typed password
 * stays in g_typedPassword across prompts until WipeTypedPassword().
 */
#include "installer/ui/win32/start_dialog.h"

#include <commctrl.h>
#include <richedit.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "base/error_state.h"
#include "base/message_ids.h"
#include "installer/dialog_layout.h"
#include "installer/script_settings.h"
#include "installer/ui/win32/layout_dpi.h"
#include "installer/ui/win32/prompts.h"
#include "locale/string_table.h"

namespace {

// The install and cancel buttons reuse IDOK and IDCANCEL, so Enter and Escape reach them through
// the standard dialog handling.
enum Control {
  kInstall = IDOK,
  kCancel = IDCANCEL,
  kStatus = 101,
  kDestination = 102,
  kBrowse = 103,
  kInfoWindow = 104,
  kProgress = 106,
  kPicture = 108,
  kSecondLabel = 111,
  kFirstLabel = 112,
};

constexpr wchar_t kDialogName[] = L"STARTDLG";
// Both limits are buffer sizes in UTF-16 units including a terminator, so Text() keeps at most
// limit - 1 units.
constexpr size_t kStatusLimit = 1536;
constexpr size_t kPathLimit = 1024;

// Set only for the duration of run(), because Procedure has no per-window data of its own; while
// it is null every message gets the default handling.
StartDialog* g_dialog = nullptr;
std::u16string g_typedPassword;

// char16_t and wchar_t are both 16-bit UTF-16 on Windows, so the buffer goes straight to the wide
// APIs.
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
// Cuts as a C buffer of `limit` units would: with limit 1024, a 2000-unit text keeps 1023 units,
// and a 10-unit text stays whole.
std::u16string Text(std::u16string_view s, size_t limit) {
  return std::u16string(s.substr(0, s.size() < limit ? s.size() : limit - 1));
}

// The string is shrunk to the count GetDlgItemTextW returns, so an empty control or a failed read
// gives an empty string.
std::u16string ControlText(HWND dialog, int control, int limit) {
  std::u16string text(size_t(limit), u'\0');
  int n = GetDlgItemTextW(dialog, control, reinterpret_cast<wchar_t*>(&text[0]), limit);
  text.resize(n > 0 ? size_t(n) : 0);
  return text;
}

void Show(HWND dialog, int control, bool visible) {
  ShowWindow(GetDlgItem(dialog, control), visible ? SW_SHOW : SW_HIDE);
}

// Returns what follows the last backslash, slash or colon, so "C:\a\b.rar" gives "b.rar"; a path
// with none of them comes back whole.
std::u16string_view NamePart(std::u16string_view path) {
  size_t at = path.find_last_of(u"\\/:");
  return at == std::u16string_view::npos ? path : path.substr(at + 1);
}

}  // namespace

// Each unit is overwritten first, because clear() keeps the buffer and would leave the characters
// in memory.
void WipeTypedPassword() {
  for (auto& c : g_typedPassword) c = 0;
  g_typedPassword.clear();
}

// installation_ gets this object as its front end, so the Installation calls back into the methods
// below.
StartDialog::StartDialog(CommandLineOptions& options, const StubResources& resources)
    : options_(options), resources_(resources), installation_(options, *this) {}

void StartDialog::run() {
  g_dialog = this;
  DialogBoxParamW(resources_.instance, kDialogName, nullptr, Procedure, 0);
  g_dialog = nullptr;
  viewer_.Release();
  // dialog_ is set only in initialize(), so null here means WM_INITDIALOG never ran and no window
  // was made.
  bool shown = dialog_ != nullptr;
  // Both handles are cleared so that later callbacks do not send messages to a destroyed window.
  dialog_ = DialogWindow = nullptr;
  if (shown) return;
  // No window could be made (no desktop to show it on): a silent run goes on without one,
  // any other run ends as cancelled, since nobody could confirm it.
  if (!installation_.prepare()) return;
  if (Settings().SilentMode != 0)
    installation_.perform();
  else
    installation_.cancel();
}

// Unhandled messages return FALSE so the default dialog handling applies; returning TRUE for
// WM_INITDIALOG lets the system set the initial focus.
INT_PTR CALLBACK StartDialog::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  DialogHook(dialog, message, kDialogName);
  StartDialog* self = g_dialog;
  if (self == nullptr) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      self->initialize(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kInstall: self->install(); return TRUE;
        case kCancel: self->cancel(); return TRUE;
        case kBrowse: self->browse(); return TRUE;
      }
      break;
  }
  return FALSE;
}

void StartDialog::initialize(HWND dialog) {
  // Set before prepare(), because prepare() can show texts and the license, which use dialog_ for
  // their owner and their title.
  dialog_ = DialogWindow = dialog;
  if (resources_.icon)
    SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(resources_.icon));
  if (resources_.picture)
    SendDlgItemMessageW(dialog, kPicture, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(resources_.picture));
  ScaleDialogPictures(dialog, resources_.picture);
  // Raises the rich-edit limit above its small default, so a long log of errors is not cut off.
  SendDlgItemMessageW(dialog, kInfoWindow, EM_EXLIMITTEXT, 0, 0x400000);
  HWND box = GetDlgItem(dialog, kDestination);
  // The editable part of a combo box is an EDIT child; autocomplete goes to it when it exists,
  // otherwise to the control itself.
  HWND edit = FindWindowExW(box, nullptr, L"EDIT", nullptr);
  SHAutoComplete(edit ? edit : box, SHACF_FILESYSTEM);
  InfoWindowUsed = false;

  ScriptSettings& s = Settings();
  if (!installation_.prepare()) {
    // The license refused, the temporary folder declined, or no executable to read.
    DialogWindow = nullptr;
    // Result 1 with dialog_ still set makes run() treat the dialog as shown, so it does not call
    // prepare() a second time.
    EndDialog(dialog, 1);
    return;
  }
  SetDlgItemTextW(dialog, kDestination, W(installation_.destination()));
  if (!s.DefaultPath.empty())
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(s.DefaultPath)));
  // SilentMode 2 locks only the box; Browse stays usable unless destinationEditable() also
  // refuses.
  if (s.SilentMode == 2) EnableWindow(box, FALSE);
  if (!installation_.destinationEditable()) {
    EnableWindow(box, FALSE);
    EnableWindow(GetDlgItem(dialog, kBrowse), FALSE);
  }
  // SilentMode 1 sends the click synchronously, so install() runs during initialization while the
  // window is not yet shown; any other nonzero mode posts it, so the dialog appears first and then
  // starts by itself.
  if (s.SilentMode == 1)
    SendMessageW(dialog, WM_COMMAND, kInstall, 0);
  else if (s.SilentMode != 0)
    PostMessageW(dialog, WM_COMMAND, kInstall, 0);
}

// The same button ID is Install before a run and Close after a run with errors; FinishedWithErrors
// tells the two apart.
void StartDialog::install() {
  HWND dialog = dialog_;
  // Read before the controls are hidden below.
  std::u16string destination = ControlText(dialog, kDestination, int(kPathLimit));
  if (FinishedWithErrors) {
    DialogWindow = nullptr;
    // Ended is set by FinishBeforeExit(); closing at that point marks the run as cancelled.
    if (Ended) Settings().Cancelled = true;
    EndDialog(dialog, 1);
    return;
  }
  // Guards against re-entry: the pumping inside perform() can deliver another click on this
  // button.
  if (Running) return;
  // Errors already shown, for example during prepare(), are kept; otherwise the window is cleared.
  if (ShownErrorCount == 0) SetDlgItemTextW(dialog, kInfoWindow, L"");
  if (IsWindowVisible(dialog)) SetFocus(GetDlgItem(dialog, kInfoWindow));
  // destination() returns a reference, so this stores the typed path for perform().
  installation_.destination() = destination;

  Running = true;
  Show(dialog, kBrowse, false);
  Show(dialog, kDestination, false);
  Show(dialog, kInstall, false);
  Show(dialog, kProgress, true);
  Show(dialog, kStatus, true);
  Show(dialog, kFirstLabel, false);
  Show(dialog, kSecondLabel, false);
  grow();
  SetDlgItemTextW(dialog, kStatus, L"");

  // Synchronous: it returns only when extraction ends or is cancelled, and the callbacks pump
  // messages in the meantime.
  installation_.perform();

  EnableWindow(GetDlgItem(dialog, kInstall), TRUE);
  Running = false;
  ScriptSettings& s = Settings();
  // With errors the dialog stays open: the button turns into Close, and FinishedWithErrors makes
  // the next click end the dialog. A cancelled run, or SilentMode 1, ends straight away.
  if (ShownErrorCount > 0 && !s.Cancelled && s.SilentMode != 1) {
    FinishedWithErrors = true;
    SetDlgItemTextW(dialog, kInstall, W(std::u16string(LoadText(msg::kClose))));
    int code = Errors().exitCode;
    // The message is chosen by exit code: a create failure, a CRC failure, or the generic text for
    // anything else.
    int text = code == exitcode::kCreate ? msg::kCreateErrors
               : code == exitcode::kCrc  ? msg::kCorruptFiles
                                         : msg::kErrorsEncountered;
    MessageBoxW(dialog, W(std::u16string(LoadText(text))),
                W(std::u16string(LoadText(msg::kError))), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  EndDialog(dialog, 1);
}

void StartDialog::cancel() {
  // Clearing it first stops the loop in FinishBeforeExit() and leaves later prompts without an
  // owner.
  DialogWindow = nullptr;
  installation_.cancel();
  // During a run that has shown errors, the dialog is left open so they can still be read.
  if (Running && ShownErrorCount > 0) return;
  EndDialog(dialog_, 0);
}

void StartDialog::browse() {
  std::u16string title(LoadText(msg::kSelectDestination));
  BROWSEINFOW info{};
  info.hwndOwner = dialog_;
  info.lpszTitle = W(title);
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  // The returned ID list belongs to the caller, so it is freed whether or not the path lookup
  // succeeds.
  LPITEMIDLIST item = SHBrowseForFolderW(&info);
  if (item == nullptr) return;
  wchar_t chosen[MAX_PATH + 1] = {};
  bool found = SHGetPathFromIDListW(item, chosen) != FALSE;
  CoTaskMemFree(item);
  // A folder with no file-system path leaves the box unchanged.
  if (!found || chosen[0] == 0) return;
  // The result is cut to kPathLimit - 1 units before it replaces the box text.
  std::u16string result =
      BrowsedDestination(reinterpret_cast<const char16_t*>(chosen), Settings().DefaultPath);
  SetDlgItemTextW(dialog_, kDestination, W(Text(result, kPathLimit)));
}

void StartDialog::grow() {
  if (grown_) return;
  // Set before the rectangle queries, so a failed query is not retried and install() and
  // FinishBeforeExit() grow the dialog at most once between them.
  grown_ = true;
  RECT window{}, client{};
  if (!GetWindowRect(dialog_, &window) || !GetClientRect(dialog_, &client)) return;
  u32 windowHeight = u32(window.bottom - window.top);
  u32 height = GrownDialogHeight(u32(client.bottom - client.top), windowHeight);
  // Only the height changes; the position and the width are kept.
  MoveWindow(dialog_, window.left, window.top, window.right - window.left, int(height), TRUE);
}

void StartDialog::AppendInfoLine(bool highlighted, std::u16string_view text) {
  HWND info = GetDlgItem(dialog_, kInfoWindow);
  if (info == nullptr) return;
  // The first line clears any text the resource put in the window, and makes the window visible.
  if (!InfoWindowUsed) {
    ShowWindow(info, SW_SHOW);
    SetWindowTextW(info, L"");
    InfoWindowUsed = true;
  }
  // A start and end past the last character collapse the selection to the end of the text, so the
  // insert appends.
  SendMessageW(info, EM_SETSEL, 100000000, 100000000);
  CHARFORMATW format{};
  format.cbSize = sizeof format;
  // Starts from the default format, so only bold and colour differ from it.
  SendMessageW(info, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  if (highlighted) {
    format.dwMask = CFM_COLOR | CFM_BOLD;
    format.dwEffects = CFE_BOLD;
    format.crTextColor = RGB(160, 0, 0);
  } else {
    // For a plain line only bold is applied, taken from the default format, so the line does not
    // inherit bold from an earlier highlight.
    format.dwMask = CFM_BOLD;
  }
  SendMessageW(info, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  std::u16string line(text);
  SendMessageW(info, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(W(line)));
  SendMessageW(info, EM_SETSEL, 100000000, 100000000);
  // CFE_AUTOCOLOR without CFE_BOLD resets colour and weight before the line break, so the next
  // line does not start red and bold.
  if (highlighted) {
    format.dwMask = CFM_COLOR | CFM_BOLD;
    format.dwEffects = CFE_AUTOCOLOR;
    SendMessageW(info, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  }
  SendMessageW(info, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"\r\n"));
}

void StartDialog::pumpOneMessage() {
  MSG message;
  // At most one waiting message is handled per call, and nothing happens when none is waiting, so
  // frequent calls stay cheap.
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) return;
  if (GetMessageW(&message, nullptr, 0, 0) <= 0) return;
  // Tab and Enter work as in any dialog while the run keeps the modal loop waiting.
  if (dialog_ != nullptr && IsDialogMessageW(dialog_, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

bool StartDialog::showEntryStatus(std::u16string_view name, bool skipping) {
  std::u16string line =
      FormatText(LoadText(skipping ? msg::kSkipping : msg::kProcessing), name);
  if (dialog_) SetDlgItemTextW(dialog_, kStatus, W(Text(line, kStatusLimit)));
  pumpOneMessage();
  // False once the run is cancelled; a Cancel click is dispatched by the pump just before this
  // check.
  return !Settings().Cancelled;
}

void StartDialog::showProgress(u64 done, u64 total) {
  if (dialog_)
    SendDlgItemMessageW(dialog_, kProgress, PBM_SETPOS, WPARAM(ProgressPercent(done, total)), 0);
  pumpOneMessage();
}

void StartDialog::logMessage(int messageId, std::u16string_view arg) {
  // Nothing is logged after cancelling, and a message id whose text is empty is dropped.
  if (Settings().Cancelled || LoadText(messageId).empty()) return;
  // The last error is saved because the window calls can change it, and the caller may still read
  // it afterwards.
  DWORD lastError = GetLastError();
  countError(messageId, arg);
  SetLastError(lastError);
}

void StartDialog::countError(int messageId, std::u16string_view arg) {
  // Id 0 counts an error that was reported elsewhere, without adding a line.
  if (messageId == 0) {
    ShownErrorCount++;
    return;
  }
  std::u16string_view format = LoadText(messageId);
  if (format.empty()) return;
  // Shown highlighted and cut to 3071 units; an id with an empty format is not counted.
  AppendInfoLine(true, Text(FormatText(format, arg), 3072));
  ShownErrorCount++;
}

void StartDialog::pumpMessages() {
  // Right after start the window needs no attention; the block search calls this a lot.
  DWORD now = GetTickCount();
  if (!pumpStarted_) {
    pumpStarted_ = true;
    pumpStart_ = now;
  }
  // Unsigned subtraction stays correct when GetTickCount wraps. Nothing is pumped during the first
  // 50 ms after the first call; after that, every call pumps.
  if (now - pumpStart_ < 50) return;
  if (Settings().Cancelled) failWith(exitcode::kUserBreak);
  pumpOneMessage();
}

char StartDialog::askReplace(std::u16string_view path, u64, u32, bool) {
  // Never asks: it clears the existing file's attributes and always answers 'Y', so every file is
  // replaced without a prompt.
  std::u16string name(path);
  SetFileAttributesW(W(name), 0);
  return 'Y';
}

bool StartDialog::askPassword(PasswordKind kind, std::u16string_view name,
                              std::u16string& password) {
  password.clear();
  // Sources in order: the command-line password, then one typed earlier in this run, and only then
  // the dialog. Each is cut to 127 units.
  if (!options_.Password.empty()) {
    password = Text(options_.Password, 128);
    return true;
  }
  HWND owner = DialogWindow;
  // For the archive password, a hidden dialog is not used as the owner.
  if (kind == PasswordKind::kArchive && owner && !IsWindowVisible(owner)) owner = nullptr;
  if (g_typedPassword.empty()) {
    std::u16string typed;
    if (!RunPasswordDialog(resources_.instance, owner, Text(name, kPathLimit), typed)) {
      // Cancelling the prompt cancels the whole installation, not just this entry.
      installation_.cancel();
      return false;
    }
    g_typedPassword = Text(typed, 128);
    // Zeroes the local copy once it has been stored.
    for (auto& c : typed) c = 0;
  }
  password = g_typedPassword;
  // Storing the password in options makes later calls take the first branch. An empty password
  // returns false and leaves g_typedPassword empty, so the next call asks again.
  if (!password.empty()) options_.Password = Text(password, 128);
  return !password.empty();
}

bool StartDialog::askNextVolume(std::u16string& volumeName) {
  // The name is cut to 1023 units, and volumeName changes only when the user confirms.
  std::u16string name = Text(volumeName, kPathLimit);
  if (!RunNextVolumeDialog(resources_.instance, DialogWindow, name)) return false;
  volumeName = name;
  return true;
}

void StartDialog::announceVolume(char command, std::u16string_view volumeName) {
  // Only the 'X' and 'x' commands log a line, and the line names just the file part of the volume.
  if (command != 'X' && command != 'x') return;
  AppendInfoLine(false, Text(FormatText(LoadText(msg::kExtractingFrom), NamePart(volumeName)),
                             kStatusLimit));
}

bool StartDialog::askYesNo(std::u16string_view caption, std::u16string_view question) {
  // DialogWindow is null after a cancel, which leaves the box without an owner.
  return MessageBoxW(DialogWindow, W(std::u16string(question)), W(std::u16string(caption)),
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void StartDialog::FinishBeforeExit() {
  // Turns Cancel into Close. Unless the run is hidden or the window is gone, it keeps the dialog
  // up by pumping until install() or cancel() clears DialogWindow.
  FinishedWithErrors = true;
  if (DialogWindow)
    SetDlgItemTextW(DialogWindow, kCancel, W(std::u16string(LoadText(msg::kClose))));
  Running = false;
  Ended = true;
  // A hidden run shows nothing, not even its end.
  if (DialogWindow == nullptr || Settings().SilentMode == 1) return;
  ShowWindow(DialogWindow, SW_SHOWNORMAL);
  grow();
  // Closes by itself when nothing is worth reading: no errors, or no script and nothing in the
  // information window. The click reaches install(), which ends the dialog because
  // FinishedWithErrors is set.
  if ((!installation_.hasScript() && !InfoWindowUsed) || ShownErrorCount == 0)
    SendMessageW(DialogWindow, WM_COMMAND, kInstall, 0);
  while (DialogWindow != nullptr) {
    // WaitMessage sleeps until input arrives, so the loop does not spin.
    WaitMessage();
    pumpOneMessage();
  }
}

void StartDialog::setTitle(std::u16string_view caption) {
  // Kept so that acceptLicense() can pass it on as the fallback caption.
  title_ = caption;
  if (dialog_) SetWindowTextW(dialog_, W(title_));
}

void StartDialog::showInfoText(std::u16string_view text) { viewer_.ShowText(dialog_, text); }

bool StartDialog::acceptLicense(std::u16string_view caption, std::u16string_view text) {
  // Brought to the front because the license dialog gets no owner from here.
  if (dialog_) SetForegroundWindow(dialog_);
  return RunLicenseDialog(resources_, caption, title_, text);
}

// Returns whether the window was hidden, so the caller knows whether show() is needed afterwards.
bool StartDialog::hideIfVisible() {
  if (DialogWindow == nullptr || !IsWindowVisible(DialogWindow)) return false;
  ShowWindow(DialogWindow, SW_HIDE);
  return true;
}

void StartDialog::show() {
  if (DialogWindow) ShowWindow(DialogWindow, SW_SHOWNORMAL);
}
