/*
 * Reads a file whole into out in 64 KiB chunks, failing when it cannot be opened or read, or when
 * it grows past limit bytes.
 */
#include "pack/whole_file.h"

#include <cstdio>

bool ReadWholeFile(const std::string& path, u64 limit, std::vector<u8>& out, std::string& error) {
  out.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = "cannot open '" + path + "'";
    return false;
  }
  u8 buffer[65536];
  bool ok = true;
  for (;;) {
    size_t n = std::fread(buffer, 1, sizeof buffer, f);
    out.insert(out.end(), buffer, buffer + n);
    // Checked after each chunk, so up to 64 KiB past limit may be read before refusing.
    if (out.size() > limit) {
      error = "'" + path + "' is larger than " + std::to_string(limit) + " bytes";
      ok = false;
      break;
    }
    // A short read ends the loop, and ferror tells a read error from the end of the file.
    if (n < sizeof buffer) {
      if (std::ferror(f)) {
        error = "read error in '" + path + "'";
        ok = false;
      }
      break;
    }
  }
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
}
