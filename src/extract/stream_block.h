// The "STM" service block: one alternate data stream of the entry just written, its name
// in the service data (UTF-16, starting with ':'), its content in the data area. Writing it
// leaves the host's read-only bit and times as they were.
#pragma once
#include "archive/archive.h"

// Writes the current service block's stream to the named host. A name that does not fit or
// does not start with ':' records code 3; a stream that cannot be created records code 9
// with the "Cannot create" report. The extraction goes on in every case.
void applyStreamBlock(Archive& archive, const char* name, const char16_t* nameW);
