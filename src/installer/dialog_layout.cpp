#include "installer/dialog_layout.h"

#include <limits>

namespace {

std::u16string_view LastComponent(std::u16string_view path) {
  size_t at = path.find_last_of(u"\\/");
  return at == std::u16string_view::npos ? path : path.substr(at + 1);
}

}  // namespace

int EffectiveDpi(int reported) { return reported > 0 ? reported : 96; }

int ScaleByDpi(int value, int dpi) {
  return static_cast<int>(static_cast<long long>(value) * EffectiveDpi(dpi) / 96);
}

bool IsHighDpiScale(int scaledX100, int scaledY100) {
  return scaledX100 > 124 || scaledY100 > 124;
}

int ScaledPictureHeight(int width, int sourceWidth, int sourceHeight, int limit) {
  if (sourceWidth <= 0) return limit;
  long long height = static_cast<long long>(width) * sourceHeight / sourceWidth;
  return height > limit ? limit : static_cast<int>(height);
}

u32 GrownDialogHeight(u32 clientHeight, u32 windowHeight) {
  if (clientHeight == 0 || windowHeight < clientHeight) return windowHeight;
  // The client area grows by 110/78, enough to show the information window and Cancel.
  u32 grown = clientHeight * 1000u / 78u * 110u / 1000u - 1u;
  return grown + (windowHeight - clientHeight);
}

ChildPlacement PlaceResizedChild(int left, int top, int right, int bottom, int windowLeft,
                                 int windowTop, int frameWidth, int frameHeight, int percentX,
                                 int percentY) {
  // Signed arithmetic truncating toward zero, the half frame width included.
  ChildPlacement p;
  p.x = (left - frameWidth / 2 - windowLeft) * percentX / 100;
  p.y = (top - windowTop - frameHeight) * percentY / 100;
  p.width = (right - left + 1) * percentX / 100;
  p.height = (bottom - top + 1) * percentY / 100;
  return p;
}

int ProgressPercent(u64 done, u64 total) {
  if (total == 0) return 0;
  if (done > total) return 100;
  // Sizes beyond 2^57 lose their low bits, which the percentage never shows.
  while (done > std::numeric_limits<u64>::max() / 100) {
    done >>= 7;
    total >>= 7;
  }
  return static_cast<int>(done * 100 / total);
}

std::u16string BrowsedDestination(std::u16string_view chosen, std::u16string_view defaultPath) {
  std::u16string result(chosen);
  std::u16string_view name = LastComponent(defaultPath);
  if (name.empty() || chosen.empty() || LastComponent(chosen) == name) return result;
  // A drive root such as "D:\" already ends with its separator.
  if (result.back() != u'\\' && result.back() != u'/') result += u'\\';
  result += name;
  return result;
}
