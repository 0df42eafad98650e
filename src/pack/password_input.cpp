/*
 * Reads a password from a file or from a terminal line without echo, each into a local byte buffer
 * that is wiped before returning. The bytes then go to PasswordText::setUtf8, which decodes strict
 * UTF-8 into a fixed array of UTF-16 units. On any failure the PasswordText is left wiped.
 */
#include "pack/password_input.h"

#include <cstdio>
#include <cstring>

#include "crypt/wipe.h"
#include "pack/utf8_text.h"
#include "platform/os.h"

namespace {

// Long enough for 127 characters of four UTF-8 bytes each, a line end and a byte-order mark.
constexpr size_t kInputBytes = 1024;

// Strict UTF-8: no overlong forms, no surrogates, nothing above 10FFFFh.
bool DecodeUtf8(const u8* p, size_t size, char16_t* out, size_t capacity, size_t& units) {
  // Overflow stops decoding at once and is signalled by units = capacity + 1 with a true result.
  // With capacity 127, the 128th ASCII byte gives 128, so setUtf8 reports too long even when later
  // bytes are invalid.
  units = 0;
  size_t i = 0;
  while (i < size) {
    u32 cp;
    if (!NextUtf8CodePoint(p, size, i, cp)) return false;
    // Code points from 10000h up take two units: 1F600h becomes D83D DE00.
    size_t n = cp >= 0x10000 ? 2 : 1;
    if (units + n > capacity) {
      units = capacity + 1;  // too long
      return true;
    }
    if (n == 2) {
      out[units++] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
      out[units++] = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out[units++] = char16_t(cp);
    }
  }
  return true;
}

}  // namespace

void PasswordText::wipe() {
  SecureWipe(units_, sizeof units_);
  length_ = 0;
}

bool PasswordText::setUtf8(const char* text, size_t size, std::string& error) {
  // Wiped first, so a failed call never leaves an earlier password in place.
  wipe();
  if (size == 0) {
    error = "the password is empty";
    return false;
  }
  if (std::memchr(text, 0, size) != nullptr) {
    error = "the password contains a zero byte";
    return false;
  }
  size_t units = 0;
  if (!DecodeUtf8(reinterpret_cast<const u8*>(text), size, units_, kMaxPasswordLength, units)) {
    wipe();
    error = "the password is not valid UTF-8";
    return false;
  }
  if (units > kMaxPasswordLength) {
    wipe();
    error = "the password is longer than 127 characters";
    return false;
  }
  length_ = units;
  return true;
}

bool ReadPasswordFile(const char* path, PasswordText& out, std::string& error) {
  out.wipe();
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    error = std::string("cannot open the password file ") + path;
    return false;
  }
  // Unbuffered: the bytes go straight into our buffer and nowhere else.
  std::setvbuf(f, nullptr, _IONBF, 0);
  char buffer[kInputBytes + 1];
  // Reads one byte more than allowed, so an over-long file shows as size > kInputBytes instead of
  // being cut short silently.
  size_t size = std::fread(buffer, 1, sizeof buffer, f);
  const bool readError = std::ferror(f) != 0;
  std::fclose(f);
  bool ok = false;
  if (readError) {
    error = std::string("cannot read the password file ") + path;
  } else if (size > kInputBytes) {
    error = std::string("the password file is too long: ") + path;
  } else {
    const char* text = buffer;
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
      text += 3;
      size -= 3;
    }
    // Only one line end is removed: "pw\n\n" keeps "pw\n", and a lone trailing "\r" stays.
    if (size > 0 && text[size - 1] == '\n') {
      size--;
      if (size > 0 && text[size - 1] == '\r') size--;
    }
    ok = out.setUtf8(text, size, error);
    // Only the path is added, never the text.
    if (!ok) error += std::string(" (password file ") + path + ")";
  }
  SecureWipe(buffer, sizeof buffer);
  return ok;
}

bool PromptPassword(PasswordText& out, bool confirm, std::string& error) {
  out.wipe();
  char line[kInputBytes];
  size_t length = 0;
  std::fputs("Password: ", stderr);
  std::fflush(stderr);
  bool ok = os::ReadLineWithoutEcho(line, sizeof line, &length);
  if (!ok) error = "no password was read";
  if (ok) ok = out.setUtf8(line, length, error);
  if (ok && confirm) {
    std::fputs("Repeat password: ", stderr);
    std::fflush(stderr);
    PasswordText again;
    // The second answer overwrites the first in line. The comparison is between the decoded UTF-16
    // units, and the destructor of again wipes it.
    ok = os::ReadLineWithoutEcho(line, sizeof line, &length);
    if (!ok) error = "no password was read";
    if (ok) ok = again.setUtf8(line, length, error);
    if (ok && again.view() != out.view()) {
      ok = false;
      error = "the passwords do not match";
    }
  }
  SecureWipe(line, sizeof line);
  if (!ok) out.wipe();
  return ok;
}
