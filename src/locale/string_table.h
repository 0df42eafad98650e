// The installer's user-visible texts by number. English built in; translations come from the
// message catalogue carried in the executable when that is present.
#pragma once
#include <span>
#include <string>
#include <string_view>

// The text of string `number`, translated by the message catalogue (at most 511 units);
// empty for a number without a text. Each number is translated once and kept for the life of
// the process, so a returned view stays valid.
std::u16string_view LoadText(int number);

struct StringTableEntry {
  int number;
  const char16_t* text;
};
// The built-in English texts, in number order.
std::span<const StringTableEntry> EnglishTexts();
// The English text of `number`; empty for a number without a text.
std::u16string_view EnglishText(int number);
// Forgets the translated texts, after the catalogue changed (tests). Texts returned before
// stay valid.
void ForgetTranslatedTexts();

// `text` with its first "%s" (or "%d") replaced by `arg`; "%%" stays a percent sign.
std::u16string FormatText(std::u16string_view text, std::u16string_view arg);
