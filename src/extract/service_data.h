// Reading the data of service blocks: the archive comment (the installer script) and the
// security data and streams that follow entries. Stored or compressed, possibly encrypted.
#pragma once
#include "archive/archive.h"
#include "base/dyn_array.h"

// Reads and checks the data of the current service block into `array` or `file`.
bool loadServiceData(Archive& archive, DynArray<u8>* array, DiskFile* file);

// The archive comment; false when there is none or it cannot be read. `wide` is optional.
bool loadComment(Archive& archive, DynArray<char>& narrow, DynArray<char16_t>* wide);

// The current "CMT" block's text in both forms; returns the narrow length (0 on failure).
size_t decodeCommentData(Archive& archive, DynArray<char>& narrow, DynArray<char16_t>* wide);
