// Names of the volumes after the first, derived exactly as the installer derives them when it
// looks for the next volume: the extension becomes "vyk" (from none, "", "exe" or "sfx"),
// then old numbering counts the extension (setup.v00, setup.v01 ...) and new numbering counts
// the volume number in the name (setup.part1.exe, setup.part2.vyk ...). Paths use '/'; only
// the name part after the last '/' changes.
#pragma once
#include <string>
#include <string_view>

std::string NextVolumeName(std::string_view path, bool oldNumbering);

// Position in `name` of the last digit of its volume number, or of the character counted as
// such (the installer increments whatever stands there).
size_t VolumeNumberPart(std::string_view name);

// Whether new numbering has a real number to count in `path`: the installer would otherwise
// increment a letter of the name.
bool HasVolumeNumber(std::string_view path);
