// Shows the script's text, plain or simple HTML, in the start dialog's two labels.
#pragma once
#include <windows.h>

#include <string_view>

class HtmlViewer {
 public:
  // Converts `text` and puts its two parts into labels 112 and 111 of `startDialog`.
  void ShowText(HWND startDialog, std::u16string_view text);
  // Ends what the first ShowText started.
  void Release();

 private:
  bool OleReady = false;
};
