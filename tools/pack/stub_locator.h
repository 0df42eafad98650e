// Where --sfx finds the installer stubs: in TOVU_STUB_DIR when it is set, otherwise beside
// tovu-pack, then where the build puts them (build/<preset>/src/installer/ui/tovu-sfx for
// Linux, build/mingw/src/installer/ui/tovu-sfx.exe for Windows).
#pragma once
#include <string>

// `kind`: "windows" or "linux". Empty with `error` set when no stub is found.
std::string FindStub(const std::string& kind, std::string& error);
