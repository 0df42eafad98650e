/*
 * Turns a translator's UTF-8 message file into the UTF-16LE catalogue block, then places that
 * block after the stub bytes. BuildMessageBlock decodes the text and splits it into lines. It
 * drops a leading marker line and checks the key shape of each non-comment line, and its
 * duplicates, as warnings only. It then writes its own marker line and every remaining line with
 * CRLF, plus a zero unit, and finally rejects an oversized block or one that holds the signature
 * bytes. AppendMessageBlock keeps the block only when FindCatalogueBlock locates it at exactly the
 * offset where it was appended. EscapeMessageText and MessageTemplate build the file a translator
 * starts from, with keys from KeyOf.
 */
#include "pack/message_block.h"

#include <map>

#include "locale/catalogue_key.h"
#include "locale/catalogue_scan.h"
#include "locale/string_table.h"
#include "pack/archive_signature.h"
#include "pack/utf8_text.h"

namespace {

// Built from pieces so that no tool holds the plain marker it might one day carry itself.
const std::u16string& MarkerLine() {
  static const std::u16string marker = std::u16string(u"**") + u"*messages**";
  return marker;
}

// Upper-case hex letters are tested apart from these, so EntryProblem can tell a wrong-case key
// from a missing one.
bool IsKeyDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }
bool IsHexLetter(char16_t c) { return c >= u'A' && c <= u'F'; }

// Why `line` is not a well-formed entry, or empty when it is one.
std::string EntryProblem(std::u16string_view line) {
  // Both cases are scanned for at most 8 characters: "0123ABcd=..." reaches 8 digits with upper
  // set and gets the upper-case message, while "12345=..." stops at 5 and gets the 8-digit
  // message.
  size_t digits = 0;
  bool upper = false;
  while (digits < line.size() && digits < 8 &&
         (IsKeyDigit(line[digits]) || IsHexLetter(line[digits]))) {
    upper |= IsHexLetter(line[digits]);
    digits++;
  }
  if (digits < 8) return "does not start with an 8-digit key";
  if (upper) return "the key has upper-case digits (keys are lower-case)";
  if (line.size() < 10 || line[8] != u'=' || line[9] != u'"') return "no =\" after the key";
  // The shortest entry is 11 units, 0123abcd="" for example. Requiring size 11 keeps the opening
  // quote at index 9 from also counting as the closing one.
  if (line.size() < 11 || line.back() != u'"') return "the text does not end with a double quote";
  return {};
}

// Low byte first, so 'A' (0x41) becomes 41 00.
void PutUnit(std::vector<u8>& out, char16_t c) {
  out.push_back(u8(c & 0xFF));
  out.push_back(u8(c >> 8));
}

// Compares at every byte offset, including offsets that split a UTF-16 unit; input shorter than
// the signature never matches.
bool HoldsSignature(std::span<const u8> bytes) {
  for (size_t i = 0; i + kSignatureSize <= bytes.size(); i++) {
    bool same = true;
    for (size_t k = 0; same && k < kSignatureSize; k++) same = bytes[i + k] == kArchiveSignature[k];
    if (same) return true;
  }
  return false;
}

}  // namespace

bool BuildMessageBlock(std::string_view utf8, std::string_view name, std::vector<u8>& block,
                       PackLog& log) {
  const std::string where(name);
  block.clear();
  // Dropped before decoding, otherwise U+FEFF would start the first line and the marker comparison
  // below would fail.
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  std::u16string text;
  if (!DecodeUtf8Strict(utf8, text)) {
    log.error(where + ": not UTF-8 text");
    return false;
  }
  if (text.find(u'\0') != std::u16string::npos) {
    log.error(where + ": holds a zero character, which would end the messages there");
    return false;
  }
  std::vector<std::u16string_view> lines;
  // CR, LF and CRLF each end one line, and a final line end adds no empty line: "a\r\n\r\nb" gives
  // "a", "" and "b".
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find_first_of(u"\r\n", at);
    if (end == std::u16string::npos) end = text.size();
    lines.push_back(std::u16string_view(text).substr(at, end - at));
    at = end;
    if (at < text.size() && text[at] == u'\r') at++;
    if (at < text.size() && text[at] == u'\n') at++;
  }
  // The template starts with the marker line; the block writes its own.
  size_t number = 0;
  // Only the first line is compared, by prefix, so a first line with text after the marker is
  // dropped as well. Setting number to 1 keeps the reported line numbers equal to the file's.
  if (!lines.empty() && lines.front().substr(0, MarkerLine().size()) == MarkerLine()) {
    lines.erase(lines.begin());
    number = 1;
  }

  // The block starts with the marker and CRLF whether or not the input carried a marker line.
  for (char16_t c : MarkerLine()) PutUnit(block, c);
  PutUnit(block, u'\r');
  PutUnit(block, u'\n');
  std::map<std::u16string, size_t> keys;
  for (std::u16string_view line : lines) {
    number++;
    // Comments are recognised after leading blanks, but EntryProblem sees the untrimmed line, so
    // an indented entry is reported as lacking a key.
    size_t first = line.find_first_not_of(u" \t");
    bool blank = first == std::u16string_view::npos;
    if (!blank && line[first] != u'#' && line[first] != u';') {
      std::string problem = EntryProblem(line);
      if (!problem.empty()) {
        log.warning(where + " line " + std::to_string(number) + ": " + problem +
                    "; the installer ignores this line");
      } else {
        auto [it, added] = keys.emplace(std::u16string(line.substr(0, 8)), number);
        if (!added)
          log.warning(where + " line " + std::to_string(number) + ": the key was given on line " +
                      std::to_string(it->second) + " already, which is the one used");
      }
    }
    // Every line is copied, including malformed and duplicate ones; the checks above only warn.
    for (char16_t c : line) PutUnit(block, c);
    PutUnit(block, u'\r');
    PutUnit(block, u'\n');
  }
  PutUnit(block, 0);
  // The size counts the marker, every CRLF and the final zero unit at two bytes each.
  if (block.size() > kMaxMessageBlockBytes) {
    log.error(where + ": the messages take " + std::to_string(block.size()) +
              " bytes as UTF-16; at most " + std::to_string(kMaxMessageBlockBytes) + " are read");
    return false;
  }
  if (HoldsSignature(block)) {
    log.error(where + ": the text holds the archive signature in its UTF-16 form; the "
                      "installer would take it for its archive");
    return false;
  }
  return true;
}

bool AppendMessageBlock(std::vector<u8>& carrier, std::span<const u8> block, std::string& error) {
  if (carrier.empty()) {
    error = "messages need a stub (--sfx or --stub) to follow";
    return false;
  }
  // Checked before anything is appended: a 1,000,000-byte stub plus a 60,000-byte block ends at
  // 1,060,000, past the limit, and is refused.
  if (carrier.size() + block.size() > kMessageBlockEndLimit) {
    error = "the messages would end " + std::to_string(carrier.size() + block.size()) +
            " bytes into the installer; they must end within its first " +
            std::to_string(kMessageBlockEndLimit) + " bytes";
    return false;
  }
  const size_t start = carrier.size();
  carrier.insert(carrier.end(), block.begin(), block.end());
  // The search runs over the whole carrier, so anything in the stub that FindCatalogueBlock takes
  // for a catalogue start wins over the new block.
  BlockStart found = FindCatalogueBlock(carrier);
  // The form must be wide and the offset exact; on failure the resize gives back the carrier's
  // original bytes.
  if (found.form != BlockForm::kWide || found.offset != start) {
    carrier.resize(start);
    error = found.form != BlockForm::kNone
                ? "the stub holds a message catalogue of its own, which the installer would find first"
                : "the installer would not find the messages after this stub (it holds the "
                  "catalogue's stop sequence, or the messages start too far in)";
    return false;
  }
  return true;
}

// Escapes only the five characters the template names, so a text holding a line break stays on one
// entry line: He said "hi" followed by a line feed becomes He said \"hi\"\n.
std::string EscapeMessageText(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
      case u'"': out += u"\\\""; break;
      case u'\\': out += u"\\\\"; break;
      case u'\n': out += u"\\n"; break;
      case u'\r': out += u"\\r"; break;
      case u'\t': out += u"\\t"; break;
      default: out += c;
    }
  }
  return ToUtf8(out);
}

std::string MessageTemplate() {
  std::string out = ToUtf8(MarkerLine()) + "\n";
  out +=
      "# Messages of a Tovu installer: tovu-pack create --messages FILE --sfx ... puts them in.\n"
      "# Translate the texts between the double quotes and keep everything else: the key before\n"
      "# each text is computed from the English text. Inside the quotes write \\\" for a double\n"
      "# quote, \\\\ for a backslash, \\n for a line break; keep %s and %d, which stand for a name\n"
      "# or a number. A deleted line stays English. Lines starting with # are comments.\n";
  // Texts that are the same in English share one key and one translation.
  std::map<std::u16string, std::string> numbers;
  std::vector<std::u16string> order;
  // Identical English texts are grouped under one key. order keeps the first-seen sequence,
  // because the map would sort the texts: numbers 12 and 40 both "Cancel" give "# 12, 40: Cancel"
  // and one entry.
  for (const StringTableEntry& e : EnglishTexts()) {
    std::u16string english = e.text;
    auto [it, added] = numbers.emplace(english, std::to_string(e.number));
    if (added)
      order.push_back(english);
    else
      it->second += ", " + std::to_string(e.number);
  }
  for (const std::u16string& english : order) {
    // The key comes from the unescaped English text; only the written copy is escaped.
    CatalogueKey key = KeyOf(TextKind::kString, u"", english);
    std::string escaped = EscapeMessageText(english);
    out += "\n# " + numbers[english] + ": " + escaped + "\n";
    out += std::string(key.begin(), key.end()) + "=\"" + escaped + "\"\n";
  }
  CatalogueKey direction = KeyOf(TextKind::kDialog, u"LTR", u"LTR");
  out += "\n# Layout direction: write RTL for a language written from right to left.\n";
  out += std::string(direction.begin(), direction.end()) + "=\"LTR\"\n";
  return out;
}
