// The installer's user-visible texts by number. English built in; translations come from the
// message catalogue carried in the executable when that is present.
#pragma once
#include <string>
#include <string_view>

// The text of string `number`; empty for a number without a text.
std::u16string_view LoadText(int number);

// `text` with its first "%s" (or "%d") replaced by `arg`; "%%" stays a percent sign.
std::u16string FormatText(std::u16string_view text, std::u16string_view arg);
