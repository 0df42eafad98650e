// Runs the Extractor on an archive in a scratch folder, into its "dest" folder, as the
// installer would; returns the exit code. Random bytes for payloads that must not shrink.
#pragma once
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "base/error_state.h"
#include "extract/extractor.h"
#include "platform/os.h"
#include "platform/streams.h"
#include "unit/fs/scratch_dir.h"

inline int ExtractInto(const ScratchDir& scratch, const std::u16string& archive,
                       std::u16string_view password = {}) {
  std::filesystem::create_directories(scratch.host(u"dest"));
  CurrentDirScope cd(scratch.host(u"dest"));
  ExtractOptions options;
  std::u16string name = scratch.path(archive);
  options.archiveNames.add(nullptr, name.c_str());
  for (size_t i = 0; i < password.size(); i++) options.password[i] = password[i];
  Errors().reset();
  {
    Extractor x;
    x.runExtraction(options);
  }
  return Errors().exitCode;
}

// The stream `name` of dest\host, or "<none>".
inline std::string ExtractedStream(const ScratchDir& scratch, const std::u16string& host,
                                   std::u16string_view name) {
  std::string data;
  std::u16string path = scratch.path(u"dest\\" + host);
  return os::ReadStream(nullptr, path.c_str(), name, data) ? data : "<none>";
}

// Whether the scratch folder's file system keeps streams (user extended attributes).
inline bool KeepsStreams(const ScratchDir& scratch) {
  scratch.write(u"probe", "x");
  std::u16string probe = scratch.path(u"probe");
  const u8 byte = 1;
  return os::WriteStream(nullptr, probe.c_str(), u"probe", &byte, 1) ||
         os::LastError() != os::kErrorNotSupported;
}

inline std::string RandomText(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}
