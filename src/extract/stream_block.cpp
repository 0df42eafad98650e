#include "extract/stream_block.h"

#include <cstring>

#include "base/error_state.h"
#include "extract/service_data.h"
#include "fs/file_system.h"
#include "fs/find_file.h"
#include "fs/path_name.h"
#include "fs/safe_name.h"
#include "fs/text.h"
#include "platform/os.h"
#include "platform/streams.h"

namespace {

// The host name plus the stream name from the service data may reach this many units
// before the terminator is added.
constexpr size_t kStreamNameLimit = 1026;

size_t Length(const char16_t* s) {
  size_t n = 0;
  while (s[n]) n++;
  return n;
}

void reportStreamNotCreated(const char16_t* fullName) {
  Errors().recordCode(exitcode::kCreate);
  reportCreateError(fullName);
}

// Where streams are no files: the content goes through memory into the host's attribute.
// A file system without streams keeps none, silently; any other refusal is reported as a
// stream that cannot be created.
void writeStreamWhole(Archive& archive, const char* host, const char16_t* hostW,
                      const char16_t* streamName, const char16_t* fullName) {
  if (archive.serviceHeader().unpackedSize > os::MaxStreamSize()) {
    reportStreamNotCreated(fullName);
    return;
  }
  DynArray<u8> content;
  if (!loadServiceData(archive, &content, nullptr)) return;
  if (os::WriteStream(host, hostW, streamName, content.data(), content.size())) return;
  if (os::LastError() == os::kErrorNotSupported) return;
  reportStreamNotCreated(fullName);
}

}  // namespace

void applyStreamBlock(Archive& archive, const char* name, const char16_t* nameW) {
  const FileHeader& h = archive.serviceHeader();

  // The host's name; a single character gets ".\" so that "a:" is no drive.
  char16_t base[kNameSize + 2];
  WideNameOf(name ? name : "", nameW, base, kNameSize);
  size_t baseLength = Length(base);
  if (baseLength == 1) {
    base[2] = base[0];
    base[0] = u'.';
    base[1] = u'\\';
    base[3] = 0;
    baseLength = 3;
  }

  size_t units = h.serviceData.size() / 2;
  if (baseLength + units >= kStreamNameLimit) {
    Errors().recordCode(exitcode::kCrc);
    return;
  }
  char16_t full[kStreamNameLimit + 1];
  std::memcpy(full, base, baseLength * sizeof(char16_t));
  size_t length = baseLength;
  for (size_t i = 0; i < units; i++) {
    char16_t c = char16_t(h.serviceData[2 * i] | (h.serviceData[2 * i + 1] << 8));
    if (c == 0) break;
    full[length++] = c;
  }
  full[length] = 0;
  if (full[baseLength] != u':') {
    Errors().recordCode(exitcode::kCrc);
    return;
  }
  char16_t* streamName = full + baseLength + 1;
  const char16_t* safe = StripUnsafePrefix(streamName);
  size_t streamLength = Length(safe);
  std::memmove(streamName, safe, (streamLength + 1) * sizeof(char16_t));
  length = baseLength + 1 + streamLength;
  // Beyond what the checks above ask: a name that the file layer would cut (and then
  // delete by its cut form), and an empty name part, which on Windows names the host's
  // own data ("host::$DATA") and would overwrite it.
  if (length >= kNameSize || streamLength == 0 || streamName[0] == u':') {
    Errors().recordCode(exitcode::kCrc);
    return;
  }

  FindData host;
  bool hostFound = FindSingle(name, base, host);
  if (hostFound && (host.attributes & kAttrReadOnly))
    (void)SetAttributes(name, base, host.attributes & ~kAttrReadOnly);

  // A separator left in the name would make it a path, which no stream name is: the
  // system would refuse it, so it is refused here before any path is formed.
  bool pathLike = false;
  for (size_t i = 0; i < streamLength; i++)
    pathLike = pathLike || streamName[i] == u'\\' || streamName[i] == u'/';
  if (pathLike) {
    reportStreamNotCreated(full);
  } else if (os::StreamsAreFiles()) {
    char narrow[kNameSize];
    if (!NarrowNameOf(full, narrow, sizeof narrow)) narrow[0] = 0;
    DiskFile stream;
    if (stream.CreateOrReport(narrow, full)) {
      // An unclosed stream is deleted as the object goes.
      if (loadServiceData(archive, nullptr, &stream)) (void)stream.Close();
    }
  } else {
    writeStreamWhole(archive, name, base, streamName, full);
  }

  if (!hostFound) return;
  {
    // Writing a stream changes the host's times.
    DiskFile file;
    if (file.Open(name, base, true, true)) {
      const u64* created = host.rawCreated ? &host.rawCreated : nullptr;
      const u64* accessed = host.rawAccessed ? &host.rawAccessed : nullptr;
      const u64* modified = host.rawModified ? &host.rawModified : nullptr;
      (void)os::FileSetTimes(file.handle, created, accessed, modified);
    }
  }
  (void)SetAttributes(name, base, host.attributes);
}
