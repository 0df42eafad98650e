/*
 * Adapts dialogs to the screen and to the message catalogue. ScaleX and ScaleY scale by the screen
 * DPI, which is read once per axis and cached in g_dpiX and g_dpiY; ScaleDialogPictures uses them
 * to replace each bitmap picture control's image with a stretched copy. DialogHook runs at the top
 * of every dialog procedure. On WM_SETFONT it applies the catalogue's right-to-left layout; on
 * WM_INITDIALOG, LocalizeDialog translates each window text and, when the catalogue scales the
 * dialog, resizes the dialog and moves its children.
 */
#include "installer/ui/win32/layout_dpi.h"

#include <string>

#include "installer/dialog_layout.h"
#include "locale/message_catalogue.h"

namespace {

// Read once: the screen's DPI does not change for a DPI-aware process of this kind.
int ScreenDpi(int& cached, int index) {
  if (cached == 0) {
    // A failed GetDC leaves the cache at 0, so the next call tries again.
    if (HDC dc = GetDC(nullptr)) {
      cached = GetDeviceCaps(dc, index);
      ReleaseDC(nullptr, dc);
    }
  }
  return cached;
}

int g_dpiX = 0, g_dpiY = 0;

constexpr int kTextLimit = 1024;

// A window's text through the catalogue, with the dialog's name as context.
void TranslateWindowText(HWND window, std::u16string_view dialogName) {
  wchar_t text[kTextLimit];
  int n = GetWindowTextW(window, text, kTextLimit);
  if (n <= 0) return;
  // GetWindowTextW returns the length without the terminator, so the view covers exactly the
  // copied characters.
  std::u16string_view source(reinterpret_cast<const char16_t*>(text), size_t(n));
  std::u16string translated =
      Catalogue().Translate(source, kTextLimit, TextKind::kDialog, dialogName);
  // Unchanged texts are not set again.
  if (translated != source)
    SetWindowTextW(window, reinterpret_cast<const wchar_t*>(translated.c_str()));
}

}  // namespace

int ScaleX(int value) { return ScaleByDpi(value, ScreenDpi(g_dpiX, LOGPIXELSX)); }
int ScaleY(int value) { return ScaleByDpi(value, ScreenDpi(g_dpiY, LOGPIXELSY)); }
bool IsHighDpi() { return IsHighDpiScale(ScaleX(100), ScaleY(100)); }

HBITMAP ScaleBitmap(HBITMAP bitmap, int width, int heightLimit) {
  BITMAP info{};
  if (GetObjectW(bitmap, sizeof info, &info) == 0) return nullptr;
  int height = ScaledPictureHeight(width, info.bmWidth, info.bmHeight, heightLimit);
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return nullptr;
  HBITMAP scaled = CreateCompatibleBitmap(screen, width, height);
  HDC source = CreateCompatibleDC(screen), target = CreateCompatibleDC(screen);
  if (scaled && source && target) {
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    HGDIOBJ oldTarget = SelectObject(target, scaled);
    StretchBlt(target, 0, 0, width, height, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // The original objects are selected back before the device contexts are deleted, so neither
    // bitmap stays selected in one.
    SelectObject(source, oldSource);
    SelectObject(target, oldTarget);
  }
  if (source) DeleteDC(source);
  if (target) DeleteDC(target);
  ReleaseDC(nullptr, screen);
  return scaled;
}

void ScaleDialogPictures(HWND dialog, HBITMAP shared) {
  if (!IsHighDpi()) return;
  HWND first = GetWindow(dialog, GW_CHILD);
  HWND child = first;
  // The walk follows sibling order from the first child. It stops at the last sibling, on a return
  // to the first child, or after 512 windows.
  for (int visited = 0; child != nullptr && visited < 512; visited++) {
    wchar_t name[16];
    bool picture = GetClassNameW(child, name, 16) > 0 && lstrcmpiW(name, L"STATIC") == 0 &&
                   (GetWindowLongW(child, GWL_STYLE) & 0x1F) == SS_BITMAP;
    auto bitmap = picture ? reinterpret_cast<HBITMAP>(
                                SendMessageW(child, STM_GETIMAGE, IMAGE_BITMAP, 0))
                          : nullptr;
    BITMAP info{};
    if (bitmap != nullptr && GetObjectW(bitmap, sizeof info, &info) != 0) {
      if (HBITMAP scaled = ScaleBitmap(bitmap, ScaleX(info.bmWidth), ScaleY(info.bmHeight))) {
        auto old = reinterpret_cast<HBITMAP>(
            SendMessageW(child, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(scaled)));
        // STM_SETIMAGE returns the previous image. That image is deleted unless it is the shared
        // process picture, which main frees.
        if (old != nullptr && old != shared) DeleteObject(old);
      }
    }
    child = GetWindow(child, GW_HWNDNEXT);
    if (child == first) break;
  }
}

void LocalizeDialog(HWND dialog, const wchar_t* resourceName) {
  const MessageCatalogue& catalogue = Catalogue();
  if (!catalogue.loaded()) return;
  std::u16string_view name = reinterpret_cast<const char16_t*>(resourceName);
  DialogSize size = catalogue.DialogScale(name);
  RECT window{}, client{};
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  // A 300x200 window with a 294x177 client area gives frameWidth 7 and frameHeight 24.
  int frameWidth = (window.right - window.left) - client.right + 1;
  int frameHeight = (window.bottom - window.top) - client.bottom + 1;
  // size.x and size.y are percentages: a client area 294 wide at 120 becomes 352 wide, plus the
  // frame.
  if (size.changed)
    SetWindowPos(dialog, nullptr, 0, 0, client.right * size.x / 100 + frameWidth,
                 client.bottom * size.y / 100 + frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
  TranslateWindowText(dialog, name);
  // From here on frameHeight excludes SM_CYDLGFRAME; the dialog's own resize above used the full
  // value.
  frameHeight -= GetSystemMetrics(SM_CYDLGFRAME);
  HWND first = GetWindow(dialog, GW_CHILD);
  HWND child = first;
  for (int visited = 0; child != nullptr && visited < 512; visited++) {
    TranslateWindowText(child, name);
    RECT r{};
    // Every child is translated, but children are moved only when the catalogue changes the
    // dialog's size.
    if (size.changed && GetWindowRect(child, &r)) {
      ChildPlacement p = PlaceResizedChild(r.left, r.top, r.right, r.bottom, window.left,
                                           window.top, frameWidth, frameHeight, size.x, size.y);
      SetWindowPos(child, nullptr, p.x, p.y, p.width, p.height,
                   SWP_NOZORDER | SWP_NOOWNERZORDER);
    }
    child = GetWindow(child, GW_HWNDNEXT);
    if (child == first) break;
  }
}

void ApplyReadingOrder(HWND dialog) {
  // Only a right-to-left catalogue changes the style; the flag is added and never removed.
  if (!Catalogue().rtl) return;
  LONG style = GetWindowLongW(dialog, GWL_EXSTYLE);
  SetWindowLongW(dialog, GWL_EXSTYLE, style | WS_EX_LAYOUTRTL);
}

void DialogHook(HWND dialog, UINT message, const wchar_t* resourceName) {
  // WM_SETFONT arrives during dialog creation, before WM_INITDIALOG, so the layout is mirrored
  // before the texts are translated.
  if (message == WM_SETFONT) ApplyReadingOrder(dialog);
  if (message == WM_INITDIALOG) LocalizeDialog(dialog, resourceName);
}
