// Pictures scaled for high-DPI screens, and the hook through which every dialog would get
// its translated texts and sizes.
#pragma once
#include <windows.h>

int ScaleX(int value);
int ScaleY(int value);
// From 120 DPI on.
bool IsHighDpi();
// A new bitmap `width` wide, proportions kept unless `heightLimit` cuts it.
HBITMAP ScaleBitmap(HBITMAP bitmap, int width, int heightLimit);
// Stretches every picture control's bitmap on high-DPI screens; `shared` is the process's
// picture, which is kept (main deletes it).
void ScaleDialogPictures(HWND dialog, HBITMAP shared);

// The catalogue's dialog hook: texts and sizes by dialog name, and the reading order.
// Without a catalogue in the executable they change nothing.
void LocalizeDialog(HWND dialog, const wchar_t* resourceName);
void ApplyReadingOrder(HWND dialog);
// Called first by every dialog procedure; never consumes the message.
void DialogHook(HWND dialog, UINT message, const wchar_t* resourceName);
