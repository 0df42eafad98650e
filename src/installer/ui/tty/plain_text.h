// The script's texts are simple HTML for the dialog's viewer; on the terminal they are
// plain text: line breaks and paragraphs become line ends, other tags go, and the common
// character references are decoded.
#pragma once
#include <string>
#include <string_view>

std::u16string PlainText(std::u16string_view html);
