// A fresh folder under the system's temporary folder for one test, removed afterwards.
// Paths are handed to the code under test in its own form: UTF-16 with backslashes.
#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dir_ = std::filesystem::temp_directory_path() /
           ("tovu_fs_" + std::to_string(stamp) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    root_ = Core(dir_.u16string());
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (auto& e : std::filesystem::recursive_directory_iterator(dir_, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The folder itself, or a name inside it, with '\' separators.
  const std::u16string& root() const { return root_; }
  std::u16string path(const std::u16string& relative) const { return root_ + u"\\" + relative; }
  std::filesystem::path host(const std::u16string& relative) const {
    std::u16string r = relative;
    for (auto& c : r)
      if (c == u'\\') c = u'/';
    return dir_ / std::filesystem::path(r);
  }
  void write(const std::u16string& relative, const std::string& bytes) const;
  std::string read(const std::u16string& relative) const;

  static std::u16string Core(std::u16string s) {
    for (auto& c : s)
      if (c == u'/') c = u'\\';
    return s;
  }

 private:
  std::filesystem::path dir_;
  std::u16string root_;
};

#include <fstream>
#include <iterator>

inline void ScratchDir::write(const std::u16string& relative, const std::string& bytes) const {
  std::ofstream f(host(relative), std::ios::binary);
  f << bytes;
}

inline std::string ScratchDir::read(const std::u16string& relative) const {
  std::ifstream f(host(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Switches the current folder for one scope.
class CurrentDirScope {
 public:
  explicit CurrentDirScope(const std::filesystem::path& p) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(p);
  }
  ~CurrentDirScope() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};
