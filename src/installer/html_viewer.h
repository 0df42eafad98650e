// The script's Text and License values, written as plain text or as simple HTML, turned
// into the display text of the start dialog's two labels.
#pragma once
#include <string>
#include <string_view>

// True when the text holds a closing tag of up to 17 characters: "</" and, 2 to 19
// characters after the "<", a ">".
bool LooksLikeHtml(std::u16string_view text);
// Plain text as HTML: a style header, runs of blank lines as "<br>", repeated blanks as
// "&nbsp;".
void PlainToHtml(std::u16string& text);
// The display text: tags and entities dropped, paragraph and line breaks kept as line ends,
// line ends of HTML and runs of blanks as one blank.
std::u16string HtmlToPlain(std::u16string_view text);
// PlainToHtml when needed, then HtmlToPlain.
std::u16string DisplayText(std::u16string_view text);

// The two parts of a display text: before the first "__" (label 112, right-aligned) and
// after it (label 111). Without "__" the whole text is the first part.
struct LabelTexts {
  std::u16string first, second;
};
LabelTexts SplitLabelTexts(std::u16string_view display);
