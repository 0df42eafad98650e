// A mixed corpus built the same way on every run: executables from /usr/bin, C headers from
// /usr/include and text from /usr/share, each file taken whole in name order until the
// share of its kind is full. Returns the files; their concatenation is the usual input.
#pragma once
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/types.h"

namespace corpus {

inline std::vector<u8> ReadWhole(const std::filesystem::path& p) {
  std::vector<u8> data;
  FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return data;
  u8 buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

// Regular files under `root` (recursively when `deep`) matching `keep`, sorted by path.
template <class Keep>
void Collect(const char* root, bool deep, size_t budget, size_t maxFile, Keep keep,
             std::vector<std::vector<u8>>& out) {
  namespace fs = std::filesystem;
  std::vector<fs::path> paths;
  std::error_code ec;
  auto add = [&](const fs::directory_entry& e) {
    std::error_code e2;
    if (e.is_regular_file(e2) && !e.is_symlink(e2) && e.file_size(e2) <= maxFile &&
        e.file_size(e2) >= 256)
      paths.push_back(e.path());
  };
  if (deep) {
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
      add(*it);
  } else {
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) add(*it);
  }
  std::sort(paths.begin(), paths.end());
  size_t total = 0;
  for (const auto& p : paths) {
    if (total >= budget) break;
    if (!keep(p)) continue;
    std::vector<u8> d = ReadWhole(p);
    if (d.empty() || total + d.size() > budget + budget / 8) continue;
    total += d.size();
    out.push_back(std::move(d));
  }
}

// About `megabytes` MB: 40% executables, 35% headers, 25% other text.
inline std::vector<std::vector<u8>> MixedFiles(size_t megabytes) {
  std::vector<std::vector<u8>> files;
  size_t mb = megabytes << 20;
  Collect("/usr/bin", false, mb * 40 / 100, 2 << 20, [](const auto&) { return true; }, files);
  Collect("/usr/include", true, mb * 35 / 100, 1 << 20,
          [](const auto& p) { return p.extension() == ".h"; }, files);
  Collect("/usr/share/perl", true, mb * 25 / 100, 1 << 20,
          [](const auto& p) { return p.extension() == ".pm" || p.extension() == ".pl"; }, files);
  return files;
}

inline std::vector<u8> Concatenate(const std::vector<std::vector<u8>>& files) {
  std::vector<u8> all;
  for (const auto& f : files) all.insert(all.end(), f.begin(), f.end());
  return all;
}

}  // namespace corpus
