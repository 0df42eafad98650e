/*
 * Loads the translation block from a file, where a bare name is looked for in the executable's
 * folder, into one UTF-16 buffer. In that buffer, line breaks become kLineEnd and backslash
 * escapes are resolved. A lookup hashes the English text with KeyOf, then scans the buffer line by
 * line for a line that starts with that key and '="'. The text up to the last quote on that line
 * is the translation, and a text that is not found comes back unchanged. The same lookup supplies
 * the reading direction and the size percentages of each dialog.
 */
#include "locale/message_catalogue.h"

#include <new>

#include "fs/disk_file.h"
#include "locale/catalogue_scan.h"
#include "locale/string_table.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "platform/resources.h"

namespace {

class FileSource : public ScanSource {
 public:
  explicit FileSource(DiskFile& file) : file_(file) {}
  u32 readAt(u64 position, u8* buffer, u32 size) override {
    // A failed seek and a failed read both give 0, which ends the scan.
    if (!file_.TrySeek(i64(position), 0)) return 0;
    int n = file_.Read(buffer, size);
    return n > 0 ? u32(n) : 0;
  }

 private:
  DiskFile& file_;
};

// The executable's folder for a bare name.
std::u16string ResolvePath(std::u16string_view path) {
  // Only a backslash counts as a path, so a name with forward slashes alone is placed in the
  // executable's folder.
  if (path.find(u'\\') != std::u16string_view::npos) return std::u16string(path);
  std::u16string exe = os::ExecutablePath();
  size_t slash = exe.rfind(u'\\');
  if (slash == std::u16string::npos) return std::u16string(path);
  return exe.substr(0, slash + 1) + std::u16string(path);
}

// A percentage of a size entry: decimal digits, taken only within a range a dialog can use
// (a hostile value must not overflow the layout arithmetic or make a dialog vanish).
int ParsePercent(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') i++;
  int value = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && digits < 6; i++, digits++)
    value = value * 10 + (text[i] - u'0');
  // Reading stops at six digits, which keeps the value below one million. No digits, six digits or
  // a value outside 10..1000 all give 100; " 150" gives 150 and "5" gives 100.
  if (digits == 0 || digits == 6 || value < 10 || value > 1000) return 100;
  return value;
}

}  // namespace

void MessageCatalogue::reset() {
  ForgetTranslatedTexts();
  text_.reset();
  length_ = 0;
  rtl = false;
}

void MessageCatalogue::LoadCatalogue(std::u16string_view path) {
  reset();
  std::u16string name = ResolvePath(path);
  DiskFile file;
  file.reportErrors = false;
  bool rtlResource = os::HasDialogResource(u"RTL");
  if (name.empty() || !file.Open("", name.c_str(), true)) {
    // Every path ends in decideDirection(), so the RTL resource takes effect even without a
    // catalogue file.
    decideDirection(rtlResource);
    return;
  }
  FileSource source(file);
  BlockStart start = FindCatalogueBlock(source);
  if (start.form != BlockForm::kNone) {
    std::unique_ptr<u8[]> bytes(new (std::nothrow) u8[kBlockBytes + 2]);
    if (bytes) {
      u32 r = source.readAt(start.offset, bytes.get(), kBlockBytes);
      // A source that claims to have read more than was asked is treated as having read nothing.
      if (r > kBlockBytes) r = 0;
      (void)loadBlock(bytes.get(), r, start.form == BlockForm::kWide);
    }
  }
  file.Close();
  decideDirection(rtlResource);
}

bool MessageCatalogue::loadBlock(const u8* bytes, size_t size, bool wide) {
  // Resets first, so a failed load leaves an empty catalogue in which every Translate returns its
  // source.
  reset();
  if (size > kBlockBytes) size = kBlockBytes;
  size_t units;
  if (wide) {
    units = size / 2;
    text_.reset(new (std::nothrow) char16_t[units + 1]);
    if (!text_) return false;
    // Little-endian pairs; an odd last byte is dropped.
    for (size_t i = 0; i < units; i++) text_[i] = char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
  } else {
    std::u16string converted;
    if (!os::CodePageToWide(os::CodePage::kAnsi,
                            std::string_view(reinterpret_cast<const char*>(bytes), size),
                            converted))
      return false;
    units = converted.size();
    text_.reset(new (std::nothrow) char16_t[units + 1]);
    if (!text_) return false;
    for (size_t i = 0; i < units; i++) text_[i] = converted[i];
  }
  // The cut comes after the copy, so the buffer still has units + 1 slots and the terminator fits.
  if (units > kMaxUnits) units = kMaxUnits;
  text_[units] = 0;
  length_ = units;
  unescape();
  return true;
}

// Works in place: out never passes i, so a write never overtakes a read. Stops at the first 0. A
// raw CR or LF becomes kLineEnd, the separator FindEntry and Translate look for. An unknown escape
// such as "\x" is kept as both characters.
void MessageCatalogue::unescape() {
  char16_t* t = text_.get();
  size_t out = 0;
  for (size_t i = 0; i < length_ && t[i] != 0; i++) {
    char16_t c = t[i];
    if (c == u'\r' || c == u'\n') {
      c = kLineEnd;
    } else if (c == u'\\' && i + 1 < length_) {
      char16_t e = t[i + 1];
      char16_t named = e == u'"'    ? u'"'
                       : e == u'\\' ? u'\\'
                       : e == u'n'  ? u'\n'
                       : e == u'r'  ? u'\r'
                       : e == u't'  ? u'\t'
                                    : 0;
      if (named != 0) {
        c = named;
        i++;
      }
    }
    t[out++] = c;
  }
  t[out] = 0;
  length_ = out;
}

void MessageCatalogue::decideDirection(bool rtlResource) {
  // Besides the RTL resource, a catalogue can switch direction by translating the dialog text
  // "LTR" (context "LTR") as "RTL".
  rtl = rtlResource || Translate(u"LTR", 256, TextKind::kDialog, u"LTR") == u"RTL";
}

std::optional<size_t> MessageCatalogue::FindEntry(const CatalogueKey& key) const {
  if (!text_) return std::nullopt;
  const char16_t* t = text_.get();
  size_t i = 0;
  while (i < length_) {
    // A line is compared only when at least 10 units remain: 8 key digits, '=' and '"'. After each
    // line, the whole run of kLineEnd separators is skipped, so blank lines are passed over.
    if (length_ - i >= 10) {
      bool match = t[i + 8] == u'=' && t[i + 9] == u'"';
      for (size_t k = 0; match && k < 8; k++) match = t[i + k] == key[k];
      if (match) return i;
    }
    while (i < length_ && t[i] != kLineEnd) i++;
    while (i < length_ && t[i] == kLineEnd) i++;
  }
  return std::nullopt;
}

std::u16string MessageCatalogue::Translate(std::u16string_view source, size_t size,
                                           TextKind kind, std::u16string_view context) const {
  if (!text_) return std::u16string(source);
  std::optional<size_t> line = FindEntry(KeyOf(kind, context, source));
  if (!line) return std::u16string(source);
  const char16_t* t = text_.get();
  size_t start = *line + 10, end = start;
  while (end < length_ && t[end] != kLineEnd) end++;
  size_t k = end - start;
  // An unterminated last line is capped at kLastLineUnits.
  if (end == length_ && k > kLastLineUnits) k = kLastLineUnits;
  if (size == 0) return {};
  // size counts a terminator, so at most size - 1 units are kept; size 256 keeps 255.
  if (k > size - 1) k = size - 1;
  std::u16string_view translation(t + start, k);
  // The last quote on the line closes the text, so earlier quotes stay in it; a line with no quote
  // is taken whole.
  size_t quote = translation.rfind(u'"');
  if (quote != std::u16string_view::npos) translation = translation.substr(0, quote);
  return std::u16string(translation);
}

void MessageCatalogue::Translate(const char16_t* source, char16_t* destination, size_t size,
                                 TextKind kind, const char16_t* context) const {
  if (size == 0) return;
  std::u16string_view s = source ? std::u16string_view(source) : std::u16string_view();
  std::u16string_view c = context ? std::u16string_view(context) : std::u16string_view();
  std::u16string result = Translate(s, size, kind, c);
  if (result.size() > size - 1) result.resize(size - 1);
  // When translating in place and nothing changed, the buffer is left untouched.
  if (source == destination && result == s) return;
  for (size_t i = 0; i < result.size(); i++) destination[i] = result[i];
  destination[result.size()] = 0;
}

DialogSize MessageCatalogue::DialogScale(std::u16string_view name) const {
  DialogSize size;
  // A dialog's size is the translation of the empty text with the dialog's name as context, in the
  // form "x*y": "120*90" gives x 120, y 90 and changed true.
  std::u16string entry = Translate(u"", 256, TextKind::kDialog, name);
  size_t star = entry.find(u'*');
  if (star == std::u16string::npos) return size;
  size.x = ParsePercent(std::u16string_view(entry).substr(0, star));
  size.y = ParsePercent(std::u16string_view(entry).substr(star + 1));
  size.changed = size.x != 100 || size.y != 100;
  return size;
}

MessageCatalogue& Catalogue() {
  // Created on first use and shared by every caller.
  static MessageCatalogue catalogue;
  return catalogue;
}

void LoadCatalogue(std::u16string_view path) { Catalogue().LoadCatalogue(path); }
