#include "locale/string_table.h"

#include <deque>
#include <map>

#include "locale/message_catalogue.h"

namespace {
constexpr StringTableEntry kEnglish[] = {
    {100, u"Select destination folder"},
    {101, u"Processing: %s"},
    {102, u"Skipping: %s"},
    {103, u"Installation corrupted"},
    {104, u"File \"%s\" corrupted"},
    {106, u"File corrupted"},
    {107, u"Not enough memory"},
    {108, u"Unknown method in %s"},
    {109, u"Cannot open %s"},
    {110, u"Cannot create %s"},
    {111, u"Cannot create folder %s"},
    {112, u"CRC failed in the encrypted file %s. Corrupt file or wrong password."},
    {113, u"CRC failed in %s"},
    {114, u"Packed data CRC failed in %s"},
    {115, u"Wrong password for %s"},
    {116, u"Write error in the file %s. Probably the disk is full"},
    {117, u"Read error in the file %s"},
    {118, u"File close error"},
    {119, u"The required volume is absent"},
    {120, u"Installer corrupted"},
    {121, u"Extracting from %s"},
    {123, u"Next volume"},
    {124, u"Installer corrupted"},
    {125, u"Close"},
    {126, u"Error"},
    {127, u"Errors encountered while performing the operation\nLook at the information window for more details"},
    {131, u"Some files could not be created.\nPlease close all applications, reboot Windows and restart this installation"},
    {132, u"Some installation files are corrupt.\nPlease download a fresh copy and retry the installation"},
    {133, u"All files"},
    {165, u"Installing to %s..."},
    {166, u"Installing to temporary folder"},
    {175, u"Total path and file name length must not exceed %d characters"},
};

// A text loaded from the string table fills a buffer of this many units.
constexpr size_t kTextUnits = 512;

// Translated texts live as long as the process: the deque never moves its strings and a
// string is never changed after it is stored. The map says which one is current for a
// number; forgetting clears only the map.
struct TranslatedTexts {
  std::deque<std::u16string> store;
  std::map<int, size_t> current;
};
TranslatedTexts& Translated() {
  static TranslatedTexts texts;
  return texts;
}
}  // namespace

std::span<const StringTableEntry> EnglishTexts() { return kEnglish; }

std::u16string_view EnglishText(int number) {
  for (const StringTableEntry& e : kEnglish)
    if (e.number == number) return e.text;
  return {};
}

std::u16string_view LoadText(int number) {
  TranslatedTexts& t = Translated();
  auto found = t.current.find(number);
  if (found != t.current.end()) return t.store[found->second];
  std::u16string_view english = EnglishText(number);
  // A number without a text stays without one: callers skip empty texts.
  if (english.empty()) return {};
  if (english.size() > kTextUnits - 1) english = english.substr(0, kTextUnits - 1);
  t.store.push_back(Catalogue().Translate(english, kTextUnits, TextKind::kString));
  t.current[number] = t.store.size() - 1;
  return t.store.back();
}

void ForgetTranslatedTexts() { Translated().current.clear(); }

std::u16string FormatText(std::u16string_view text, std::u16string_view arg) {
  std::u16string out;
  out.reserve(text.size() + arg.size());
  bool used = false;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == u'%' && i + 1 < text.size()) {
      char16_t c = text[i + 1];
      if (c == u'%') { out += u'%'; i++; continue; }
      if (!used && (c == u's' || c == u'd')) { out += arg; used = true; i++; continue; }
    }
    out += text[i];
  }
  return out;
}
