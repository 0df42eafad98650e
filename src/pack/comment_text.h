// The installer script as the archive comment carries it: 8-bit ANSI text when every
// character has an ANSI form, otherwise UTF-16 (the "CMT" block's attribute bit 01h).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

struct CommentPayload {
  std::vector<u8> bytes;
  bool unicode = false;
};

// `script`: UTF-8, a leading byte-order mark is dropped. False with the reason for text that
// is not UTF-8 or holds a zero character.
[[nodiscard]] bool MakeCommentPayload(std::string_view script, CommentPayload& out,
                                      std::string& error);
