#include "installer/ui/win32/layout_dpi.h"

#include "installer/dialog_layout.h"

namespace {

// Read once: the screen's DPI does not change for a DPI-aware process of this kind.
int ScreenDpi(int& cached, int index) {
  if (cached == 0) {
    if (HDC dc = GetDC(nullptr)) {
      cached = GetDeviceCaps(dc, index);
      ReleaseDC(nullptr, dc);
    }
  }
  return cached;
}

int g_dpiX = 0, g_dpiY = 0;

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
        if (old != nullptr && old != shared) DeleteObject(old);
      }
    }
    child = GetWindow(child, GW_HWNDNEXT);
    if (child == first) break;
  }
}

void LocalizeDialog(HWND, const wchar_t*) {}
void ApplyReadingOrder(HWND) {}

void DialogHook(HWND dialog, UINT message, const wchar_t* resourceName) {
  if (message == WM_SETFONT) ApplyReadingOrder(dialog);
  if (message == WM_INITDIALOG) LocalizeDialog(dialog, resourceName);
}
