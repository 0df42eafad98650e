// Shared helpers of the POSIX back-end: path form conversion and error-code mapping.
#pragma once
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <string_view>

#include "base/types.h"

namespace os {
// Core paths are UTF-16 with '\' separators; the host wants UTF-8 with '/'.
std::string ToHostPath(std::u16string_view path);
std::u16string FromHostPath(std::string_view path);
// UTF-16 to UTF-8 as it stands (unpaired surrogates become U+FFFD); no separator mapping.
std::string Utf16ToUtf8(std::u16string_view text);

// File times (100 ns units since 1601) and the host's timespec; null leaves a time alone.
constexpr u64 kUnitsPerSecond = 10000000;
constexpr i64 kSecondsTo1970 = 11644473600;
struct timespec FileTimeToTimespec(const u64* fileTime);

// errno values map to the Windows codes the core tests (2 file not found, 3 path not found, ...).
u32 ErrnoToSystemError(int e);
int SystemErrorToErrno(u32 code);
// Records errno `e` of a failed call on `hostPath` as the last error. A missing name is
// "file not found" (2) when its folder exists and "path not found" (3) when it does not,
// as Windows tells them apart.
void SetErrorFromErrno(int e, const std::string& hostPath);
// The host path of a name pair: the UTF-16 form when not empty, else the 8-bit form from
// the ANSI code page.
std::string HostPathOf(const char* name, const char16_t* nameW);
}  // namespace os
