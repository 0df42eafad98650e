// The window that a waiting action hides while a program runs. The caller decides which
// window that is; actions given none touch no window.
#pragma once

class ActionWindow {
 public:
  virtual ~ActionWindow() = default;
  // Hides the window if it is visible; true when it was.
  virtual bool hideIfVisible() = 0;
  virtual void show() = 0;
};
