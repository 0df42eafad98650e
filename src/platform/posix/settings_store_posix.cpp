// The remembered paths as a small text file: one "name=path" line per entry, UTF-8, paths in
// host form. Backslash, "=", CR, LF and NUL are escaped ("\\", "\=", "\r", "\n", "\0") so
// that no name or path can end a line or move the separator of another entry. Lines that do
// not parse are kept as they are when the file is rewritten.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/path_posix.h"
#include "platform/settings_store.h"

namespace os {

namespace {

constexpr const char* kDefaultStore = "remembered-paths";
constexpr size_t kMaxStoreBytes = 1 << 20;  // far above any real use; a bigger file is not ours

std::string g_storeName = kDefaultStore;

bool IsAbsolute(const char* p) { return p != nullptr && p[0] == '/'; }

// $XDG_CONFIG_HOME/tovu, or $HOME/.config/tovu; empty when neither is usable.
std::string StoreFolder() {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (IsAbsolute(xdg)) return std::string(xdg) + "/tovu";
  const char* home = getenv("HOME");
  if (IsAbsolute(home)) return std::string(home) + "/.config/tovu";
  return {};
}

std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '=': out += "\\="; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      default: out += c;
    }
  }
  return out;
}

// Splits one line at its first unescaped "=" and unescapes both sides; false when the line
// is not of that form.
bool ParseLine(std::string_view line, std::string& name, std::string& value) {
  name.clear();
  value.clear();
  std::string* side = &name;
  bool separated = false;
  for (size_t i = 0; i < line.size(); i++) {
    char c = line[i];
    if (c == '=' && !separated) {
      separated = true;
      side = &value;
      continue;
    }
    if (c != '\\') {
      *side += c;
      continue;
    }
    if (++i == line.size()) return false;
    switch (line[i]) {
      case '\\': *side += '\\'; break;
      case '=': *side += '='; break;
      case 'n': *side += '\n'; break;
      case 'r': *side += '\r'; break;
      case '0': *side += '\0'; break;
      default: return false;
    }
  }
  return separated;
}

// Reads the whole file; a missing file is empty. False when it cannot be read or is too big.
bool ReadStore(const std::string& path, std::string& content) {
  content.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kMaxStoreBytes;
  char buffer[4096];
  while (ok) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    content.append(buffer, size_t(n));
    ok = content.size() <= kMaxStoreBytes;
  }
  close(fd);
  return ok;
}

std::vector<std::string_view> Lines(std::string_view content) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    if (end > start) lines.push_back(content.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool MakeFolder(const std::string& path) {
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(size_t(n));
  }
  return true;
}

// Writes the file whole under a temporary name and renames it over the old one, so a crash
// leaves either the old or the new file, never a mix.
bool ReplaceStore(const std::string& folder, const std::string& path, std::string_view content) {
  size_t slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0) MakeFolder(folder.substr(0, slash));
  if (!MakeFolder(folder)) return false;
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = WriteAll(fd, content) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace

bool LoadStoredPath(std::u16string_view name, size_t maxUnits, std::u16string& value) {
  std::string folder = StoreFolder(), content;
  if (folder.empty() || !ReadStore(folder + "/" + g_storeName, content)) return false;
  std::string wanted = Utf16ToUtf8(name), key, text, found;
  bool present = false;
  for (std::string_view line : Lines(content)) {
    if (ParseLine(line, key, text) && key == wanted) {
      found = text;  // the last line of a name counts, as a rewrite keeps only that one
      present = true;
    }
  }
  if (!present) return false;
  std::u16string result = FromHostPath(found);
  if (result.size() >= maxUnits) return false;
  value = result;
  return true;
}

bool SaveStoredPath(std::u16string_view name, std::u16string_view value) {
  std::string folder = StoreFolder(), content;
  if (folder.empty()) return false;
  std::string path = folder + "/" + g_storeName;
  if (!ReadStore(path, content)) return false;  // never overwrite what we cannot read
  std::string wanted = Utf16ToUtf8(name), key, text, updated;
  for (std::string_view line : Lines(content)) {
    if (ParseLine(line, key, text) && key == wanted) continue;
    updated.append(line);
    updated += '\n';
  }
  updated += Escape(wanted) + "=" + Escape(ToHostPath(value)) + "\n";
  if (updated.size() > kMaxStoreBytes) return false;
  return ReplaceStore(folder, path, updated);
}

void SetStoreNameForTesting(std::u16string_view name) {
  g_storeName = name.empty() ? std::string(kDefaultStore) : Utf16ToUtf8(name);
}

bool RemoveStoreForTesting() {
  std::string folder = StoreFolder();
  if (folder.empty()) return false;
  return unlink((folder + "/" + g_storeName).c_str()) == 0 || errno == ENOENT;
}

}  // namespace os
