#include "locale/string_table.h"

namespace {
struct Entry {
  int number;
  const char16_t* text;
};

constexpr Entry kEnglish[] = {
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
}  // namespace

std::u16string_view LoadText(int number) {
  for (const Entry& e : kEnglish)
    if (e.number == number) return e.text;
  return {};
}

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
