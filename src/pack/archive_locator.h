// Where an installer finds its archive, as its reader looks: the signature at offset 0, or
// else the first signature that lies wholly within the 1,048,560 bytes after offset 7.
// Occurrences at offsets 1 to 6 and beyond that range are never found.
#pragma once
#include <optional>
#include <span>
#include <string>

#include "base/types.h"

// The most bytes from the start of a carrier that the search looks at.
constexpr size_t kSignatureScanBytes = 7 + 1048560;

// `head`: the first bytes of the carrier (at most kSignatureScanBytes are looked at).
std::optional<u64> FindArchiveStart(std::span<const u8> head);

// False with the reason when an archive appended to `carrier` would not be found as its
// start: the carrier holds the signature where the search meets it first, or is too long
// (or too short) for the archive to start where the search looks.
[[nodiscard]] bool CheckCarrier(std::span<const u8> carrier, std::string& error);
