// Alternate data streams of files. Windows reaches a stream as the file "host:name" through
// the ordinary file calls; on POSIX a stream is the extended attribute "user.NAME" of the
// host, written whole, where the file system keeps such attributes.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"

namespace os {

// LastError of a stream call on a file system that keeps no streams.
constexpr u32 kErrorNotSupported = 50;

// True where a stream is opened as the file "host:name" (Windows).
bool StreamsAreFiles();

// The largest stream WriteStream stores.
u64 MaxStreamSize();

// Stores `size` bytes as the stream `streamName` (without the leading ':') of the host file
// or folder, replacing an earlier one. False with LastError set, kErrorNotSupported when the
// file system keeps no streams.
bool WriteStream(const char* host, const char16_t* hostW, std::u16string_view streamName,
                 const u8* data, size_t size);

// The content of a stream; false when there is none.
bool ReadStream(const char* host, const char16_t* hostW, std::u16string_view streamName,
                std::string& data);

}  // namespace os
