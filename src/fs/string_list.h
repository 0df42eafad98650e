// StringList: texts kept in both forms, 8-bit and UTF-16, appended in pairs into two
// growable arrays and read back in order.
#pragma once
#include "base/dyn_array.h"
#include "base/types.h"

class StringList {
 public:
  // A missing text (nullptr) counts as empty.
  void add(const char* text, const char16_t* textW);
  void rewind();
  // The next pair as pointers into the arrays; false (and both pointers null) when either
  // array is exhausted. The pointers stay valid until the next add or clear.
  bool next(const char*& text, const char16_t*& textW);
  void clear();
  size_t count() const { return count_; }

 private:
  DynArray<char> narrow_;
  DynArray<char16_t> wide_;
  size_t readNarrow_ = 0, readWide_ = 0, count_ = 0;
};
