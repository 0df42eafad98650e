/*
 * Puts the script's text into the start dialog's two labels, the first part into label 112 and the
 * second into 111. The first call initialises OLE and the common controls, and Release
 * uninitialises OLE only if that initialisation succeeded.
 */
#include "installer/ui/win32/html_viewer_window.h"

#include <commctrl.h>
#include <ole2.h>

#include "installer/html_viewer.h"

void HtmlViewer::ShowText(HWND startDialog, std::u16string_view text) {
  if (!OleReady) {
    OleReady = SUCCEEDED(OleInitialize(nullptr));
    InitCommonControls();
  }
  LabelTexts labels = SplitLabelTexts(DisplayText(text));
  SetDlgItemTextW(startDialog, 112, reinterpret_cast<const wchar_t*>(labels.first.c_str()));
  SetDlgItemTextW(startDialog, 111, reinterpret_cast<const wchar_t*>(labels.second.c_str()));
}

void HtmlViewer::Release() {
  if (OleReady) OleUninitialize();
  OleReady = false;
}
