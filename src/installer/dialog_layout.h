// The arithmetic of the installer's windows: DPI scaling of pictures, the start dialog's
// growth when the installation starts, the progress bar's position and the destination
// proposed after browsing.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"

// The DPI to scale with: the screen's, or 96 when it could not be read.
int EffectiveDpi(int reported);
// value × dpi / 96, truncated.
int ScaleByDpi(int value, int dpi);
// From 120 DPI (125 %) on, given ScaleX(100) and ScaleY(100).
bool IsHighDpiScale(int scaledX100, int scaledY100);
// The height of a picture stretched to `width`, proportions kept unless `limit` cuts it.
int ScaledPictureHeight(int width, int sourceWidth, int sourceHeight, int limit);

// The start dialog's outer height once the information window and Cancel are shown; the
// window height unchanged for an empty client area.
u32 GrownDialogHeight(u32 clientHeight, u32 windowHeight);

// Where a dialog's child goes when the catalogue resizes the dialog by `percentX` and
// `percentY`: from its screen rectangle, the dialog window's top-left corner and the
// frame widths W and H (window minus client size plus 1, H less the dialog frame).
struct ChildPlacement {
  int x, y, width, height;
};
ChildPlacement PlaceResizedChild(int left, int top, int right, int bottom, int windowLeft,
                                 int windowTop, int frameWidth, int frameHeight, int percentX,
                                 int percentY);

// done × 100 / total without overflow; 100 when done exceeds total, 0 when total is 0.
int ProgressPercent(u64 done, u64 total);

// The folder chosen in the folder chooser, with the last component of the script's
// DefaultPath appended unless it already ends with it, so that picking a parent folder
// keeps the program's own folder name.
std::u16string BrowsedDestination(std::u16string_view chosen, std::u16string_view defaultPath);
