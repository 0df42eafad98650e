// Shared pieces of the tovu-pack command line: usage, argument reading, messages.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"
#include "pack/pack_log.h"
#include "pack/password_input.h"

// Exit code of usage errors (as the installer's fatal error).
constexpr int kUsageError = 2;

void PrintUsage();
// "tovu-pack: TEXT" and a hint at --help on standard error; returns kUsageError.
int UsageError(std::string_view text);
// Messages of a run go to standard error as "tovu-pack: TEXT".
void PrintToStderr(PackLog& log);

bool IsHelp(std::string_view arg);

// Walks argv. Options take their value as the next argument or after '=' (--level=3).
class ArgReader {
 public:
  ArgReader(int argc, char** argv, int first) : argc_(argc), argv_(argv), i_(first) {}
  bool done() const { return i_ >= argc_; }
  std::string_view peek() const { return argv_[i_]; }
  std::string_view take() { return argv_[i_++]; }
  int index() const { return i_; }
  // When the current argument is `name` or `name=VALUE`: consumes it and its value. A missing
  // value makes `missing` true.
  bool option(std::string_view name, std::string& value, bool& missing);

 private:
  int argc_;
  char** argv_;
  int i_;
};

// SIZE with an optional K, M or G suffix (1024-based). False for anything else or 0.
bool ParseSize(std::string_view text, u64& size);

// The password options shared by the commands: at most one of them. `prompt` asks on the
// terminal (`confirm`: twice).
struct PasswordChoice {
  std::optional<std::string> file;
  bool prompt = false;
  std::optional<std::string> given;  // test/list -p
  int count() const { return int(file.has_value()) + int(prompt) + int(given.has_value()); }
};
// Fills `password` from the choice; false with the reason printed.
bool ObtainPassword(PasswordChoice& choice, bool confirm, PasswordText& password);
