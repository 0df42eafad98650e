/*
 * Turns one command-line path into InputEntry records and orders them for the archive.
 * CollectInput picks the name the path is stored under, or an empty name for a folder's contents,
 * and hands it to Walker. Walker::add stats each path, records it and descends through
 * addFolderContents, which builds child names as prefix plus component. Any file system error
 * stops the walk with false and a logged reason. SortInputs runs once all paths are collected: it
 * rejects repeated names, then reorders entries so every folder follows its contents.
 */
#include "pack/input_tree.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "pack/entry_time.h"

namespace fs = std::filesystem;

namespace {

// Deeper than any name the installer can extract (1023 units); stops runaway walks.
constexpr int kMaxDepth = 512;

std::string Describe(const fs::path& p, const std::error_code& ec) {
  return "'" + p.string() + "': " + ec.message();
}

u64 FileTimeOf(fs::file_time_type t) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::file_clock::to_sys(t).time_since_epoch())
                .count();
  // Whole 100 ns units, the unit of InputEntry::fileTime, counted from the Unix epoch.
  i64 units = ns / 100;
  // A time before the 1601 origin would make the sum negative; such times are stored as 0.
  if (units < -i64(kUnixEpochFileTime)) return 0;
  return u64(i64(kUnixEpochFileTime) + units);
}

// The component as it goes into the archive name. '\' would split it on extraction.
bool ComponentName(const fs::path& p, std::string& out, PackLog& log) {
  out = p.filename().string();
  if (out.find('\\') != std::string::npos) {
    log.error("'" + p.string() + "': a '\\' in a name would become a folder separator");
    return false;
  }
  return true;
}

class Walker {
 public:
  Walker(std::vector<InputEntry>& entries, PackLog& log) : entries_(entries), log_(log) {}

  bool add(const fs::path& source, const std::string& name, bool followLink, int depth);

 private:
  bool addFolderContents(const fs::path& folder, const std::string& prefix, int depth);

  std::vector<InputEntry>& entries_;
  PackLog& log_;
};

bool Walker::add(const fs::path& source, const std::string& name, bool followLink, int depth) {
  std::error_code ec;
  // symlink_status reports the link itself, so links are caught here before status follows them
  // below.
  fs::file_status st = fs::symlink_status(source, ec);
  if (ec) {
    log_.report(exitcode::kOpen, Describe(source, ec));
    return false;
  }
  if (fs::is_symlink(st)) {
    fs::file_status target = fs::status(source, ec);
    if (ec || !fs::exists(target)) {
      log_.warning("skipped '" + source.string() + "': a broken symbolic link");
      return true;
    }
    // followLink is true only for the path named in CollectInput; links to folders met inside the
    // walk get false and are skipped.
    if (fs::is_directory(target) && !followLink) {
      log_.warning("skipped '" + source.string() + "': a symbolic link to a folder");
      return true;
    }
    st = target;
  }
  if (!fs::is_regular_file(st) && !fs::is_directory(st)) {
    log_.warning("skipped '" + source.string() + "': not a file or folder");
    return true;
  }

  InputEntry e;
  e.name = name;
  e.source = source;
  e.directory = fs::is_directory(st);
  // Read-only means only that the owner's write bit is clear; group and other bits are ignored.
  e.readOnly = (st.permissions() & fs::perms::owner_write) == fs::perms::none;
  fs::file_time_type mtime = fs::last_write_time(source, ec);
  if (ec) {
    log_.report(exitcode::kOpen, Describe(source, ec));
    return false;
  }
  e.fileTime = FileTimeOf(mtime);
  if (!e.directory) {
    e.size = fs::file_size(source, ec);
    if (ec) {
      log_.report(exitcode::kOpen, Describe(source, ec));
      return false;
    }
  }
  // Saved before the move below leaves e in a moved-from state.
  bool directory = e.directory;
  // An empty name is the contents-only root, which gets no entry of its own; only its children are
  // recorded.
  if (!name.empty()) entries_.push_back(std::move(e));
  if (!directory) return true;
  if (depth >= kMaxDepth) {
    log_.error("'" + source.string() + "': folders nested too deeply");
    return false;
  }
  // The contents-only root passes an empty prefix, so its children get bare names; otherwise "dir"
  // gives children like "dir\file".
  return addFolderContents(source, name.empty() ? name : name + "\\", depth + 1);
}

bool Walker::addFolderContents(const fs::path& folder, const std::string& prefix, int depth) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    log_.report(exitcode::kOpen, Describe(folder, ec));
    return false;
  }
  // A failed increment leaves the iterator equal to the end, so the loop stops and the check below
  // reports it.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::string component;
    if (!ComponentName(it->path(), component, log_)) return false;
    if (!add(it->path(), prefix + component, false, depth)) return false;
  }
  if (ec) {
    log_.report(exitcode::kOpen, Describe(folder, ec));
    return false;
  }
  return true;
}

// "." and paths ending in "/." (or the root) stand for the folder's contents.
bool NamesContents(const std::string& path) {
  if (path == "." || path == "/") return true;
  // "a/." and "/." match; "a." does not, since the last two bytes must be "/.".
  return path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0;
}

}  // namespace

bool CollectInput(const std::string& path, std::vector<InputEntry>& entries, PackLog& log) {
  if (path.empty()) {
    log.error("an empty input path");
    return false;
  }
  fs::path source(path);
  Walker walker(entries, log);
  if (NamesContents(path)) {
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
      log.report(exitcode::kOpen, "'" + path + "': not a folder");
      return false;
    }
    return walker.add(source, "", true, 0);
  }
  // "dir/" names dir; "..", "../x/.." are named after the folder they resolve to.
  fs::path normal = source.lexically_normal();
  // "dir/" normalizes to a path with an empty filename; its parent path is "dir".
  if (!normal.has_filename()) normal = normal.parent_path();
  fs::path named = normal;
  if (named.filename() == ".." || named.filename() == "." || named.filename().empty()) {
    std::error_code ec;
    // weakly_canonical resolves ".." against the real file system, so "../x/.." gets the name of
    // the folder it reaches.
    named = fs::weakly_canonical(source, ec);
    if (ec) {
      log.report(exitcode::kOpen, Describe(source, ec));
      return false;
    }
  }
  std::string name;
  if (!ComponentName(named, name, log)) return false;
  if (name.empty() || name == "..") {
    log.error("'" + path + "': no name to record it under; name its contents with '" + path +
              "/.'");
    return false;
  }
  return walker.add(source, name, true, 0);
}

bool InputNameLess(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; i++) {
    if (a[i] == b[i]) continue;
    // The separator beats every other byte, so "a\b" sorts before "a!b" even though '!' is the
    // smaller byte.
    if (a[i] == '\\') return true;
    if (b[i] == '\\') return false;
    return u8(a[i]) < u8(b[i]);
  }
  return a.size() < b.size();
}

bool InputEntryLess(const InputEntry& a, const InputEntry& b) {
  // Ranks: the separator -1, bytes 0..255, a folder's end 256 (above any UTF-8 byte).
  auto rank = [](const InputEntry& e, size_t i) {
    if (i < e.name.size()) return e.name[i] == '\\' ? -1 : int(u8(e.name[i]));
    // Past a name's end, a folder reads as a separator (-1) then 256. Folder "a" ranks a,-1,256
    // and file "a\b" ranks a,-1,b, so the file comes first.
    return i == e.name.size() ? -1 : 256;
  };
  size_t na = a.name.size() + (a.directory ? 2 : 0), nb = b.name.size() + (b.directory ? 2 : 0);
  for (size_t i = 0; i < std::min(na, nb); i++) {
    int x = rank(a, i), y = rank(b, i);
    if (x != y) return x < y;
  }
  // When one sequence is a prefix of the other, the shorter comes first.
  return na < nb;
}

bool SortInputs(std::vector<InputEntry>& entries, PackLog& log) {
  std::vector<const InputEntry*> byName;
  byName.reserve(entries.size());
  for (const InputEntry& e : entries) byName.push_back(&e);
  // Sorting pointers finds duplicates as neighbours without reordering entries; names alone are
  // compared, so a file and a folder of the same name also clash.
  std::stable_sort(byName.begin(), byName.end(), [](const InputEntry* a, const InputEntry* b) {
    return InputNameLess(a->name, b->name);
  });
  for (size_t i = 1; i < byName.size(); i++) {
    if (byName[i]->name == byName[i - 1]->name) {
      log.error("'" + byName[i]->name + "' is given twice ('" + byName[i - 1]->source.string() +
                "' and '" + byName[i]->source.string() + "')");
      return false;
    }
  }
  std::stable_sort(entries.begin(), entries.end(), InputEntryLess);
  return true;
}
