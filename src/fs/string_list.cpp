/*
 * Each add appends one terminated text to each array, so both arrays hold count_ entries. next
 * walks both arrays in step with one read offset per array.
 */
#include "fs/string_list.h"

#include <string_view>

void StringList::add(const char* text, const char16_t* textW) {
  std::string_view s = text ? std::string_view(text) : std::string_view();
  std::u16string_view w = textW ? std::u16string_view(textW) : std::u16string_view();
  narrow_.append(s.data(), s.size());
  narrow_.push_back(0);
  wide_.append(w.data(), w.size());
  wide_.push_back(0);
  count_++;
}

void StringList::rewind() { readNarrow_ = readWide_ = 0; }

bool StringList::next(const char*& text, const char16_t*& textW) {
  if (readNarrow_ >= narrow_.size() || readWide_ >= wide_.size()) {
    text = nullptr;
    textW = nullptr;
    return false;
  }
  text = narrow_.data() + readNarrow_;
  textW = wide_.data() + readWide_;
  // Measuring up to the terminator that add appended keeps each offset on the start of the next
  // entry.
  readNarrow_ += std::string_view(text).size() + 1;
  readWide_ += std::u16string_view(textW).size() + 1;
  return true;
}

void StringList::clear() {
  narrow_.clear();
  wide_.clear();
  count_ = 0;
  // Resets the read offsets, which would otherwise point past the emptied arrays.
  rewind();
}
