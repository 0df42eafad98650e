/*
 * Turns UTF-8 script text into comment bytes: ANSI bytes when the text converts to the ANSI code
 * page and back unchanged, otherwise UTF-16 little-endian with the unicode flag set.
 */
#include "pack/comment_text.h"

#include "pack/utf8_text.h"
#include "platform/codepage.h"

bool MakeCommentPayload(std::string_view script, CommentPayload& out, std::string& error) {
  if (script.substr(0, 3) == "\xEF\xBB\xBF") script.remove_prefix(3);
  std::u16string wide;
  if (!DecodeUtf8Strict(script, wide)) {
    error = "the script is not valid UTF-8";
    return false;
  }
  if (wide.find(u'\0') != std::u16string::npos) {
    error = "the script holds a zero character";
    return false;
  }
  std::string ansi;
  std::u16string back;
  // The round trip catches characters that would convert to a substitute instead of failing
  // outright.
  if (os::WideToCodePage(os::CodePage::kAnsi, wide, ansi) &&
      os::CodePageToWide(os::CodePage::kAnsi, ansi, back) && back == wide) {
    out.bytes.assign(ansi.begin(), ansi.end());
    out.unicode = false;
    return true;
  }
  out.bytes.clear();
  for (char16_t c : wide) {
    out.bytes.push_back(u8(c));
    out.bytes.push_back(u8(c >> 8));
  }
  out.unicode = true;
  return true;
}
