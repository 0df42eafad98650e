/*
 * Runs the modal prompts of the Win32 front end: the license, password and next-volume dialogs.
 * Each Run function builds a request object on its own stack, passes its address through
 * DialogBoxParamW and reads the outcome once the dialog has ended. Each procedure calls DialogHook
 * first, then handles initialisation and commands. The password and volume procedures keep the
 * request pointer in DWLP_USER, because later messages do not carry it.
 */
#include "installer/ui/win32/prompts.h"

#include <cderr.h>
#include <commdlg.h>
#include <richedit.h>

#include "base/message_ids.h"
#include "installer/html_viewer.h"
#include "installer/ui/win32/layout_dpi.h"
#include "installer/ui/win32/start_dialog.h"
#include "locale/string_table.h"
#include "platform/os.h"

namespace {

constexpr int kPathLimit = 1024;

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

std::u16string ControlText(HWND dialog, int control, int limit) {
  // The buffer of `limit` characters is cut to the length GetDlgItemTextW reports; a failure gives
  // an empty text.
  std::u16string text(size_t(limit), u'\0');
  int n = GetDlgItemTextW(dialog, control, reinterpret_cast<wchar_t*>(&text[0]), limit);
  text.resize(n > 0 ? size_t(n) : 0);
  return text;
}

bool HandleEnd(HWND dialog, WPARAM wParam) {
  if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return false;
  // OK ends the dialog with 1 and Cancel with 0, and every Run function treats only 1 as success.
  EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
  return true;
}

// The license dialog shows the text itself: the user accepts what is in front of them.
struct License {
  const StubResources* resources;
  std::u16string caption, text;
};

INT_PTR CALLBACK LicenseProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogHook(dialog, message, L"LICENSEDLG");
  if (message == WM_INITDIALOG) {
    const License& license = *reinterpret_cast<const License*>(lParam);
    if (license.resources->icon)
      SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(license.resources->icon));
    if (license.resources->picture)
      SendDlgItemMessageW(dialog, 102, STM_SETIMAGE, IMAGE_BITMAP,
                          reinterpret_cast<LPARAM>(license.resources->picture));
    ScaleDialogPictures(dialog, license.resources->picture);
    // Raises the rich edit's limit so that a long license is not cut at the control's default.
    SendDlgItemMessageW(dialog, 101, EM_EXLIMITTEXT, 0, 65536);
    SendDlgItemMessageW(dialog, 101, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_BTNFACE));
    if (!license.caption.empty()) SetWindowTextW(dialog, W(license.caption));
    SetDlgItemTextW(dialog, 101, W(license.text));
    SetForegroundWindow(dialog);
    // Focus on the text would select all of it.
    SetFocus(GetDlgItem(dialog, IDOK));
    // Returns FALSE because the focus was set by hand; TRUE would let the system focus the first
    // control.
    return FALSE;
  }
  if (message == WM_COMMAND && HandleEnd(dialog, wParam)) return TRUE;
  return FALSE;
}

struct PasswordPrompt {
  std::u16string name, typed;
};

INT_PTR CALLBACK PasswordProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogHook(dialog, message, L"GETPASSWORD1");
  // Read before WM_INITDIALOG stores it, so the pointer is null for any message that arrives
  // earlier.
  auto* prompt = reinterpret_cast<PasswordPrompt*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    prompt = reinterpret_cast<PasswordPrompt*>(lParam);
    SetDlgItemTextW(dialog, 102, W(prompt->name));
    SendDlgItemMessageW(dialog, 101, EM_LIMITTEXT, 127, 0);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK && prompt != nullptr) {
    // Read only on OK, and the field is emptied at once, so the typed password does not stay in
    // the control.
    prompt->typed = ControlText(dialog, 101, 128);
    SetDlgItemTextW(dialog, 101, L"");
  }
  if (message == WM_COMMAND && HandleEnd(dialog, wParam)) return TRUE;
  return FALSE;
}

std::u16string_view NamePart(std::u16string_view path) {
  // Everything after the last '\', '/' or ':': "D:\in\set.002" gives "set.002".
  size_t at = path.find_last_of(u"\\/:");
  return at == std::u16string_view::npos ? path : path.substr(at + 1);
}

// The file chooser behind "...": the volume's own name as the first filter.
void ChooseVolume(HWND dialog) {
  std::u16string current = ControlText(dialog, 101, kPathLimit);
  std::u16string title(LoadText(msg::kNextVolume));
  // The filter is made of NUL-separated pairs and ends with an extra NUL from c_str(); the first
  // pattern is the volume's exact name, then all files.
  std::u16string filter(NamePart(current));
  filter += u'\0';
  filter += NamePart(current);
  filter += u'\0';
  filter += LoadText(msg::kAllFiles);
  filter += u'\0';
  filter += u"*";
  filter += u'\0';
  std::u16string folder;
  // A bare name without a folder opens the chooser in the current folder; otherwise the chooser
  // starts from the path itself.
  if (current.find_first_of(u"\\/:") == std::u16string::npos) folder = os::CurrentDirectory();
  for (int attempt = 0; attempt < 2; attempt++) {
    // The first attempt starts with the current name in the buffer, cut so that it fits with its
    // terminator.
    wchar_t file[kPathLimit] = {};
    if (attempt == 0)
      for (size_t i = 0; i < current.size() && i + 1 < kPathLimit; i++)
        file[i] = wchar_t(current[i]);
    OPENFILENAMEW request{};
    request.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    request.hwndOwner = dialog;
    request.lpstrFilter = W(filter);
    request.lpstrFile = file;
    request.nMaxFile = kPathLimit;
    request.lpstrTitle = W(title);
    request.lpstrInitialDir = folder.empty() ? nullptr : W(folder);
    request.Flags = OFN_NOTESTFILECREATE | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (GetOpenFileNameW(&request)) {
      SetDlgItemTextW(dialog, 101, file);
      return;
    }
    // An invalid name in the buffer: open once more with an empty one.
    if (CommDlgExtendedError() != FNERR_INVALIDFILENAME) return;
  }
}

INT_PTR CALLBACK NextVolumeProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogHook(dialog, message, L"ASKNEXTVOL");
  auto* name = reinterpret_cast<std::u16string*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    SetDlgItemTextW(dialog, 101, W(*reinterpret_cast<std::u16string*>(lParam)));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  // Control 102 opens the chooser and keeps the dialog open.
  if (LOWORD(wParam) == 102) {
    ChooseVolume(dialog);
    return TRUE;
  }
  // On OK the field's text replaces the caller's name before HandleEnd closes the dialog with 1.
  if (LOWORD(wParam) == IDOK && name != nullptr) *name = ControlText(dialog, 101, kPathLimit);
  return HandleEnd(dialog, wParam);
}

}  // namespace

bool RunLicenseDialog(const StubResources& resources, std::u16string_view caption,
                      std::u16string_view title, std::u16string_view text) {
  // Both label parts go into the one text control, joined by CRLF for the rich edit.
  LabelTexts parts = SplitLabelTexts(DisplayText(text));
  License license{&resources, std::u16string(caption.empty() ? title : caption), parts.first};
  if (!parts.second.empty()) {
    if (!license.text.empty()) license.text += u"\r\n";
    license.text += parts.second;
  }
  return DialogBoxParamW(resources.instance, L"LICENSEDLG", nullptr, LicenseProcedure,
                         reinterpret_cast<LPARAM>(&license)) == 1;
}

bool RunPasswordDialog(HINSTANCE instance, HWND owner, std::u16string_view name,
                       std::u16string& typed) {
  PasswordPrompt prompt{std::u16string(name), {}};
  INT_PTR result = DialogBoxParamW(instance, L"GETPASSWORD1", owner, PasswordProcedure,
                                   reinterpret_cast<LPARAM>(&prompt));
  // Only OK hands the text over; the prompt's own copy is zeroed in either case.
  typed = result == 1 ? prompt.typed : std::u16string();
  for (auto& c : prompt.typed) c = 0;
  return result == 1;
}

bool RunNextVolumeDialog(HINSTANCE instance, HWND owner, std::u16string& name) {
  // `name` is both the proposal shown in the field and, on OK, the name chosen.
  return DialogBoxParamW(instance, L"ASKNEXTVOL", owner, NextVolumeProcedure,
                         reinterpret_cast<LPARAM>(&name)) == 1;
}
