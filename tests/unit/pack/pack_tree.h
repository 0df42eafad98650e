// Temporary folders with a known tree of inputs for the archive builder tests.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/types.h"
#include "lz_test_data.h"

namespace packtest {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    std::random_device rd;
    path_ = fs::path(testing::TempDir()) /
            ("tovu-pack-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // Read-only files and folders inside must not stop the clean-up.
    for (auto& p : fs::recursive_directory_iterator(path_, ec))
      fs::permissions(p.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / fs::path(name); }

 private:
  fs::path path_;
};

struct TreeItem {
  std::string name;  // UTF-8, '/' between components; a trailing '/' makes a folder
  std::vector<u8> data;
  bool readOnly = false;
};

inline void WriteFile(const fs::path& path, const std::vector<u8>& data) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// 2010-06-15 12:34:57.1234567 UTC and one second per item after it: odd seconds and 100 ns
// digits exercise the extended times.
inline fs::file_time_type ItemTime(size_t index) {
  using namespace std::chrono;
  sys_time<nanoseconds> t = sys_days{year{2010} / 6 / 15} + hours{12} + minutes{34} +
                            seconds{57 + i64(index)} + nanoseconds{123456700};
  return file_clock::from_sys(t);
}

inline std::vector<TreeItem> StandardTree() {
  using namespace lztest;
  std::vector<u8> big = Concat({Text(900000, 11), Binary(900000, 12), RandomBytes(200000, 13),
                                Text(300000, 14)});
  return {
      {"docs/readme.txt", Text(5000, 1)},
      {"docs/empty/", {}},
      {"docs/nested/deeper/data.bin", Binary(100000, 2)},
      {"Grüße/Straße.txt", Text(3000, 3)},
      {"日本語の名前.txt", Text(2000, 4)},
      {"zero.bin", {}},
      {"big.bin", big},
      {"readonly.txt", Text(777, 5), true},
      {"a b/x", {1, 2, 3}},
      {"a0", {4}},
  };
}

// Writes the items under `root`, with their times, read-only bits last.
inline void MakeTree(const fs::path& root, const std::vector<TreeItem>& items) {
  for (const TreeItem& item : items) {
    fs::path p = root / fs::path(item.name);
    if (item.name.back() == '/')
      fs::create_directories(p);
    else
      WriteFile(p, item.data);
  }
  // Folder times are set after their contents exist.
  for (size_t i = items.size(); i-- > 0;) {
    fs::path p = root / fs::path(items[i].name);
    fs::last_write_time(p, ItemTime(i));
    if (items[i].readOnly)
      fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
  }
}

}  // namespace packtest
