/*
 * Finds the installer stub file for `--sfx`. When TOVU_STUB_DIR is set and non-empty, that folder
 * is the only place searched. Otherwise it looks beside the running executable, then in a
 * build-tree folder relative to it, and returns the first regular file found. On failure it
 * returns an empty string and sets `error`.
 */
#include "stub_locator.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "pack/utf8_text.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// Any filesystem error counts as "not a file".
bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Backslashes are turned into '/' before conversion, so `parent_path` splits Windows-style paths
// too.
fs::path OwnFolder() {
  std::u16string exe = os::ExecutablePath();
  for (char16_t& c : exe)
    if (c == u'\\') c = u'/';
  return fs::path(ToUtf8(exe)).parent_path();
}

}  // namespace

std::string FindStub(const std::string& kind, std::string& error) {
  const bool windows = kind == "windows";
  const char* name = windows ? "tovu-sfx.exe" : "tovu-sfx";
  // When the variable is set, a missing stub there is an error; the other locations are not tried.
  if (const char* dir = std::getenv("TOVU_STUB_DIR"); dir && *dir) {
    fs::path p = fs::path(dir) / name;
    if (IsFile(p)) return p.string();
    error = std::string("no ") + name + " in TOVU_STUB_DIR (" + dir + ")";
    return {};
  }
  fs::path own = OwnFolder();
  std::vector<fs::path> candidates = {own / name};
  // tovu-pack is build/<preset>/tools/tovu-pack.
  if (windows)
    candidates.push_back(own / ".." / ".." / "mingw" / "src" / "installer" / "ui" / name);
  else
    candidates.push_back(own / ".." / "src" / "installer" / "ui" / name);
  for (const fs::path& p : candidates)
    if (IsFile(p)) return p.lexically_normal().string();
  error = std::string("cannot find the ") + (windows ? "Windows" : "Linux") + " stub " + name +
          (windows ? " (build the mingw preset, or set TOVU_STUB_DIR)"
                   : " (build the installer, or set TOVU_STUB_DIR)");
  return {};
}
