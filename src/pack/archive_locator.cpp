/*
 * Finds an archive's start in the first bytes of a carrier the way the installer does, and checks
 * a stub before an archive is appended to it. FindArchiveStart tries offset 0 first and otherwise
 * scans from offset kSignatureSize within kSignatureScanBytes. CheckCarrier appends one signature
 * to the stub and accepts it only if that search lands exactly on the appended copy.
 */
#include "pack/archive_signature.h"
#include "pack/archive_locator.h"

#include <vector>

#include "archive/block_format.h"

namespace {

bool SignatureAt(std::span<const u8> bytes, size_t at) {
  // Testing `at` against the size first keeps the subtraction from wrapping, and fewer than
  // kSignatureSize bytes left at `at` means no match.
  if (at > bytes.size() || bytes.size() - at < kSignatureSize) return false;
  for (size_t i = 0; i < kSignatureSize; i++)
    if (bytes[at + i] != kArchiveSignature[i]) return false;
  return true;
}

}  // namespace

std::optional<u64> FindArchiveStart(std::span<const u8> head) {
  if (head.size() > kSignatureScanBytes) head = head.first(kSignatureScanBytes);
  if (SignatureAt(head, 0)) return 0;
  // Starting at kSignatureSize means offsets 1 to 6 are never tried; the loop stops once less than
  // a whole signature remains.
  for (size_t at = kSignatureSize; at + kSignatureSize <= head.size(); at++) {
    if (head[at] == kArchiveSignature[0] && SignatureAt(head, at)) return at;
  }
  return std::nullopt;
}

// An empty carrier passes, since the archive then starts at offset 0. A stub of 3 bytes fails
// because an archive at offset 3 lies in the skipped range; the largest stub accepted is 1048560
// bytes, so the appended signature still fits in the scanned range.
bool CheckCarrier(std::span<const u8> carrier, std::string& error) {
  if (carrier.empty()) return true;
  if (carrier.size() < kSignatureSize) {
    error = "the stub is shorter than 7 bytes: no archive after it would be found";
    return false;
  }
  if (carrier.size() + kSignatureSize > kSignatureScanBytes) {
    error = "the stub is longer than 1,048,560 bytes: the installer looks for its archive only "
            "within its first megabyte";
    return false;
  }
  std::vector<u8> head(carrier.begin(), carrier.end());
  head.insert(head.end(), kArchiveSignature, kArchiveSignature + kSignatureSize);
  std::optional<u64> start = FindArchiveStart(head);
  // Any other start means the stub itself holds the signature at offset 0 or earlier in the scan.
  if (!start || *start != carrier.size()) {
    error = "the stub holds the archive signature: the installer would take that for its archive";
    return false;
  }
  return true;
}
