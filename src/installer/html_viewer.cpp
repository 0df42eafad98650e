/*
 * Turns script text, plain or HTML, into the labels' display text. DisplayText first encodes plain
 * text as HTML, with a style header and "<br>" and "&nbsp;" for breaks and blanks. Both kinds of
 * text then pass through HtmlToPlain, which drops the markup again. SplitLabelTexts divides the
 * result at "__".
 */
#include "installer/html_viewer.h"

namespace {

constexpr std::u16string_view kStyleHeader =
    u"<style>body{font-family:\"Arial\";font-size:12;}</style>";

// Tags passed to StartsWithTag must be lowercase, since only the text is lowered.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// Tags are compared without regard to case.
bool StartsWithTag(std::u16string_view text, size_t at, std::u16string_view tag) {
  // at may equal the text size, which gives false.
  if (text.size() - at < tag.size()) return false;
  for (size_t i = 0; i < tag.size(); i++)
    if (Lower(text[at + i]) != tag[i]) return false;
  return true;
}

size_t FindTag(std::u16string_view text, size_t from, std::u16string_view tag) {
  for (size_t i = from; i < text.size(); i++)
    if (StartsWithTag(text, i, tag)) return i;
  return std::u16string_view::npos;
}

bool IsLineEnd(std::u16string_view text, size_t at) {
  // at may equal the size. PlainToHtml tests at i+2 only after a line end at i, so the index never
  // passes the end.
  return text.size() - at >= 2 && text[at] == u'\r' && text[at + 1] == u'\n';
}

}  // namespace

bool LooksLikeHtml(std::u16string_view text) {
  for (size_t i = 0; i + 1 < text.size(); i++) {
    if (text[i] != u'<' || text[i + 1] != u'/') continue;
    // The '>' is searched only from 2 to 19 units after the '<'.
    for (size_t j = i + 2; j <= i + 19 && j < text.size(); j++)
      if (text[j] == u'>') return true;
  }
  return false;
}

void PlainToHtml(std::u16string& text) {
  std::u16string out(kStyleHeader);
  out.reserve(kStyleHeader.size() + text.size() * 2);
  size_t i = 0;
  while (i < text.size()) {
    // A single line end is copied as is; because the output is HTML, HtmlToPlain then turns it
    // into a blank, so "a\r\nb" shows as "a b".
    if (IsLineEnd(text, i) && IsLineEnd(text, i + 2)) {
      // A run of line ends: every one after the first is a "<br>".
      i += 2;
      while (IsLineEnd(text, i)) {
        // "a\r\n\r\nb" gives "a<br>b", shown as "a\r\nb": n line ends become n-1 breaks.
        out += u"<br>";
        i += 2;
      }
      continue;
    }
    char16_t c = text[i];
    // The first blank of a run stays. Later ones become "&nbsp;", which HtmlToPlain drops as an
    // entity, so a run shows as one blank.
    if (c == u' ' && i > 0 && text[i - 1] == u' ')
      out += u"&nbsp;";
    else
      out += c;
    i++;
  }
  text.swap(out);
}

std::u16string HtmlToPlain(std::u16string_view text) {
  bool html = LooksLikeHtml(text);
  std::u16string out;
  out.reserve(text.size());
  auto endsWithBlank = [&out] { return !out.empty() && out.back() == u' '; };
  size_t i = 0;
  while (i < text.size()) {
    char16_t c = text[i];
    if (c == u'<') {
      if (StartsWithTag(text, i, u"</p>"))
        out += u"\r\n\r\n";
      else if (StartsWithTag(text, i, u"<br>"))
        out += u"\r\n";
      // A style block is skipped up to the end of "</style>" (8 units), and an unclosed one takes
      // the rest of the text.
      if (StartsWithTag(text, i, u"<style>")) {
        size_t end = FindTag(text, i, u"</style>");
        i = end == std::u16string_view::npos ? text.size() : end + 8;
      } else {
        size_t end = text.find(u'>', i);
        // A tag without '>' also consumes the rest of the text.
        i = end == std::u16string_view::npos ? text.size() : end + 1;
      }
      continue;
    }
    // In HTML, each CR or LF becomes one blank unless a blank already ends the output.
    if (html && (c == u'\r' || c == u'\n')) {
      if (!endsWithBlank()) out += u' ';
      i++;
      continue;
    }
    if (html && c == u'&') {
      // An entity is dropped only if a ';' lies within 20 units. Otherwise the '&' is kept as
      // text.
      size_t limit = text.size() - i < 20 ? text.size() - i : 20;
      size_t semicolon = text.substr(i, limit).find(u';');
      if (semicolon != std::u16string_view::npos) {
        i += semicolon + 1;
        continue;
      }
    }
    // Repeated blanks collapse in both plain and HTML text.
    if (c == u' ' && endsWithBlank()) {
      i++;
      continue;
    }
    out += c;
    i++;
  }
  return out;
}

std::u16string DisplayText(std::u16string_view text) {
  std::u16string copy(text);
  // Plain text is encoded first, so that its line breaks and blanks survive HtmlToPlain.
  if (!LooksLikeHtml(copy)) PlainToHtml(copy);
  return HtmlToPlain(copy);
}

LabelTexts SplitLabelTexts(std::u16string_view display) {
  size_t at = display.find(u"__");
  if (at == std::u16string_view::npos) return {std::u16string(display), {}};
  return {std::u16string(display.substr(0, at)), std::u16string(display.substr(at + 2))};
}
