// Where the packer gets its password: a file (--password-file) or a prompt without echo
// (--password). There is deliberately no way to pass the password itself as an argument: it
// would show in process lists. Error texts never contain the password.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"
#include "crypt/key_cache.h"

// A password as archives use it: UTF-16, 1..127 units. Wiped when it goes away.
class PasswordText {
 public:
  PasswordText() = default;
  ~PasswordText() { wipe(); }
  PasswordText(const PasswordText&) = delete;
  PasswordText& operator=(const PasswordText&) = delete;

  std::u16string_view view() const { return {units_, length_}; }
  bool empty() const { return length_ == 0; }
  void wipe();

  // Takes UTF-8 text. False (and left empty) when it is empty, not valid UTF-8, holds a zero
  // byte, or is longer than 127 UTF-16 units.
  [[nodiscard]] bool setUtf8(const char* text, size_t size, std::string& error);

 private:
  char16_t units_[kPasswordUnits] = {};
  size_t length_ = 0;
};

// The whole file is the password, UTF-8, less one trailing line end ("\n" or "\r\n") and a
// leading UTF-8 byte-order mark (which no one can type at the installer's prompt).
[[nodiscard]] bool ReadPasswordFile(const char* path, PasswordText& out, std::string& error);

// Asks on the terminal without echo; with `confirm` asks a second time and requires the same
// answer.
[[nodiscard]] bool PromptPassword(PasswordText& out, bool confirm, std::string& error);
