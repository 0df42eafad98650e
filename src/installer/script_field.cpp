// Splitting a value into its comma-separated fields with the script's quoting rules.
#include "installer/script_line.h"

#include "fs/text_case.h"

size_t SplitScriptField(std::u16string_view value, size_t position, std::u16string& field) {
  field.clear();
  const size_t end = value.size();
  if (position >= end) return end;
  auto store = [&field](char16_t c) {
    if (field.size() < kScriptFieldLimit - 1) field += c;
  };
  // Two quotes that are the whole field are an empty quoted field, not one stored quote.
  if (value.substr(position, 2) == u"\"\"" && (position + 2 == end || value[position + 2] == u','))
    position += 2;
  // A quote opens a section only when a partner follows somewhere later in the value.
  const size_t lastQuote = value.rfind(u'"');
  bool quoted = false;
  while (position < end) {
    char16_t c = value[position];
    if (c == u'"') {
      if (position + 1 < end && value[position + 1] == u'"') {
        store(u'"');
        position += 2;
        continue;
      }
      if (quoted || lastQuote > position) {
        quoted = !quoted;
        position++;
        continue;
      }
    } else if (c == u',' && !quoted) {
      position++;
      while (position < end && IsBlank(value[position])) position++;
      return position;
    }
    store(c);
    position++;
  }
  return end;
}

void SplitScriptFields(std::u16string_view value, ScriptFields& fields) {
  size_t position = 0;
  for (auto& field : fields) position = SplitScriptField(value, position, field);
}
