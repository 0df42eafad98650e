// ExtractOptions: the settings of one extraction run, filled by the installer before the
// driver starts. The archive reader uses the password (asked for encrypted headers) and the
// command letter; the rest drives entry selection and restoration.
#pragma once
#include "crypt/key_cache.h"
#include "fs/string_list.h"

enum class UpdateMode { kNone, kFresh, kUpdate };

struct ExtractOptions {
  ExtractOptions() = default;
  ExtractOptions(const ExtractOptions&) = delete;
  ExtractOptions& operator=(const ExtractOptions&) = delete;
  ~ExtractOptions() { wipePassword(); }

  char command = 'X';
  char16_t password[kPasswordUnits] = {};
  char destinationPrefix[1024] = {};
  char16_t destinationPrefixW[1024] = {};
  UpdateMode updateMode = UpdateMode::kNone;
  bool restoreSecurity = true;
  bool restoreModified = true, restoreCreated = true, restoreAccessed = true;
  StringList masks;         // empty means the single mask "*"
  StringList archiveNames;  // the carriers to extract

  void wipePassword() {
    volatile char16_t* p = password;
    for (size_t i = 0; i < kPasswordUnits; i++) p[i] = 0;
  }
};
