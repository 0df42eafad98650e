// The line reader and the expansion of values.
#include "installer/script_line.h"

#include "platform/environment.h"

bool ReadScriptLine(std::u16string_view script, size_t& position, size_t limit, LineMode mode,
                    ScriptLine& line) {
  line.Name.clear();
  line.Value.clear();
  line.HasValue = false;
  line.Cut = false;
  if (position >= script.size()) return false;
  if (limit == 0) limit = 1;  // every call must move forward
  size_t i = position, taken = 0;
  bool ended = false;
  while (i < script.size() && taken < limit) {
    char16_t c = script[i++];
    if (c == u'\n') {
      ended = true;
      break;
    }
    if (c == u'\r') {
      if (i < script.size()) i++;  // the LF of a CR LF pair, or whatever stands there
      ended = true;
      break;
    }
    taken++;
    if (mode == LineMode::kCommand && c == u'=' && !line.HasValue) {
      line.HasValue = true;
      continue;
    }
    (line.HasValue ? line.Value : line.Name) += c;
  }
  line.Cut = !ended && i < script.size();
  position = i;
  if (line.HasValue) ExpandScriptValue(line.Value);
  return true;
}

void ExpandScriptValue(std::u16string& value) {
  if (value.find(u'%') == std::u16string::npos) return;
  std::u16string expanded;
  if (os::ExpandEnvironment(value, kScriptValueLimit, expanded)) value = std::move(expanded);
}
