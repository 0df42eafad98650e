/*
 * Turns the script's simple HTML into terminal text in one left-to-right pass. Tags are dropped,
 * and those starting with br, p or /p leave a line end. The six references in kReferences are
 * replaced by their characters, and carriage returns are removed.
 */
#include "installer/ui/tty/plain_text.h"

namespace {

// Only the text is lowered, and only ASCII A to Z, so the prefix must already be lower case, as
// every prefix passed here is.
bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); i++) {
    char16_t c = s[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

struct Reference {
  std::u16string_view name;
  char16_t c;
};
constexpr Reference kReferences[] = {{u"&amp;", u'&'},  {u"&lt;", u'<'},   {u"&gt;", u'>'},
                                     {u"&quot;", u'"'}, {u"&nbsp;", u' '}, {u"&#39;", u'\''}};

}  // namespace

std::u16string PlainText(std::u16string_view html) {
  std::u16string out;
  out.reserve(html.size());
  size_t i = 0;
  while (i < html.size()) {
    char16_t c = html[i];
    if (c == u'<') {
      size_t end = html.find(u'>', i);
      // A '<' without a closing '>' ends the scan, and the rest is kept exactly as it is.
      if (end == std::u16string_view::npos) {
        out.append(html.substr(i));
        break;
      }
      std::u16string_view tag = html.substr(i + 1, end - i - 1);
      // Matched by prefix in any case, so "<BR/>", "<p class=x>" and "</P>" each give one line
      // end.
      if (StartsWithNoCase(tag, u"br") || StartsWithNoCase(tag, u"p") ||
          StartsWithNoCase(tag, u"/p"))
        out += u'\n';
      i = end + 1;
      continue;
    }
    if (c == u'&') {
      bool decoded = false;
      for (const Reference& r : kReferences) {
        if (StartsWithNoCase(html.substr(i), r.name)) {
          out += r.c;
          i += r.name.size();
          decoded = true;
          break;
        }
      }
      // An '&' that starts no known reference falls through and is copied as it is.
      if (decoded) continue;
    }
    if (c != u'\r') out += c;
    i++;
  }
  return out;
}
