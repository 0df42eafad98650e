// Names of the volumes of a multi-volume set: "setup.exe" continues with "setup.v00",
// "setup.v01"... (old numbering) or "setup.part1.exe" with "setup.part2.vyk" (new numbering).
#pragma once
#include <cstddef>

// Changes both names in place (each when not empty); buffers hold `size` units.
void nextVolumeName(char* name, char16_t* nameW, size_t size, bool oldNumbering);

// Position of the last digit of the volume number in `name`.
size_t volumeNumberPart(const char* name);
size_t volumeNumberPart(const char16_t* name);
