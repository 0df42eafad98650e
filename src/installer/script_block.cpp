// The multi-line blocks of Text and License, read into one text of at most 65535 characters.
#include <cassert>

#include "installer/script_line.h"

namespace {
// A line may be appended while it and the block (without its last CR LF) stay within this:
// two line ends and the terminator then fill the block's buffer exactly.
constexpr size_t kBlockRoom = kScriptBlockSize - 5;

bool EndsWithLineEnd(const std::u16string& text) {
  size_t n = text.size();
  return n >= 2 && text[n - 2] == u'\r' && text[n - 1] == u'\n';
}
}  // namespace

std::u16string ReadScriptBlock(std::u16string_view script, size_t& position) {
  std::u16string block;
  ScriptLine line;
  while (ReadScriptLine(script, position, kScriptLineLimit, LineMode::kBlock, line)) {
    const std::u16string& text = line.Name;
    if (block.empty() && !text.empty() && text[0] == u'{') continue;
    if (!text.empty() && text[0] == u'}') break;
    size_t used = block.size() - (EndsWithLineEnd(block) ? 2 : 0);
    if (used + text.size() > kBlockRoom) break;  // the line is lost with the rest of the block
    if (line.Cut) {
      block += text;  // its continuation follows directly
      continue;
    }
    size_t keep = text.size();
    while (keep > 0 && text[keep - 1] == u' ') keep--;
    block.append(text, 0, keep);
    block += u"\r\n";
    assert(block.size() < kScriptBlockSize);
  }
  return block;
}
