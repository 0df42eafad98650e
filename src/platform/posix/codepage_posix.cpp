// Code pages through iconv. The program picks its own: ANSI Windows-1252 and OEM 437 unless
// TOVU_ANSI_CP / TOVU_OEM_CP name others (numbers as Windows numbers them, 65001 for UTF-8).
// Case and comparison use the C.UTF-8 locale's tables, so they do not depend on the
// user's locale; the order is that of the upper-cased units.
#include <errno.h>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"

namespace os {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr u32 kDefaultAnsi = 1252, kDefaultOem = 437, kUtf8 = 65001;

struct Converter {
  u32 number = 0;
  iconv_t toWide = iconv_t(-1);
  iconv_t fromWide = iconv_t(-1);
};

struct Pages {
  Converter page[2];
  bool ready = false;
};
Pages g_pages;

void IconvName(u32 number, char (&name)[16]) {
  if (number == kUtf8) {
    std::strcpy(name, "UTF-8");
    return;
  }
  std::strcpy(name, "CP");
  char digits[12];
  int n = 0;
  do {
    digits[n++] = char('0' + number % 10);
    number /= 10;
  } while (number != 0);
  int k = 2;
  while (n > 0) name[k++] = digits[--n];
  name[k] = 0;
}

bool OpenConverter(u32 number, Converter& c) {
  char name[16];
  IconvName(number, name);
  iconv_t to = iconv_open(kUtf16, name);
  if (to == iconv_t(-1)) return false;
  iconv_t from = iconv_open(name, kUtf16);
  if (from == iconv_t(-1)) {
    iconv_close(to);
    return false;
  }
  if (c.toWide != iconv_t(-1)) iconv_close(c.toWide);
  if (c.fromWide != iconv_t(-1)) iconv_close(c.fromWide);
  c = Converter{number, to, from};
  return true;
}

// "1252", "cp1252" or "CP1252"; 0 when the text is not such a number.
u32 ParsePageNumber(const char* text) {
  if (text == nullptr) return 0;
  if ((text[0] == 'c' || text[0] == 'C') && (text[1] == 'p' || text[1] == 'P')) text += 2;
  u32 v = 0;
  int digits = 0;
  for (; *text; text++, digits++) {
    if (*text < '0' || *text > '9' || digits >= 5) return 0;
    v = v * 10 + u32(*text - '0');
  }
  return v;
}

Pages& Ready() {
  if (!g_pages.ready) {
    g_pages.ready = true;
    u32 ansi = ParsePageNumber(std::getenv("TOVU_ANSI_CP"));
    u32 oem = ParsePageNumber(std::getenv("TOVU_OEM_CP"));
    if (ansi == 0 || !OpenConverter(ansi, g_pages.page[0])) OpenConverter(kDefaultAnsi, g_pages.page[0]);
    if (oem == 0 || !OpenConverter(oem, g_pages.page[1])) OpenConverter(kDefaultOem, g_pages.page[1]);
  }
  return g_pages;
}

Converter& Of(CodePage cp) { return Ready().page[cp == CodePage::kAnsi ? 0 : 1]; }

locale_t CaseLocale() {
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return loc;
}

// Runs one iconv conversion over the whole input, calling `bad` for input it cannot map
// (which returns how many input bytes to skip after appending a replacement). `unit` is the
// size of one output unit in bytes.
template <class Out, class Bad>
bool Run(iconv_t cd, const char* in, size_t inLen, Out& out, Bad bad) {
  if (cd == iconv_t(-1)) return false;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  using Unit = typename Out::value_type;
  char buf[1024];
  while (inLen > 0) {
    char* ip = const_cast<char*>(in);
    char* op = buf;
    size_t ol = sizeof buf;
    size_t r = iconv(cd, &ip, &inLen, &op, &ol);
    int err = errno;
    out.append(reinterpret_cast<const Unit*>(buf), size_t(op - buf) / sizeof(Unit));
    in = ip;
    if (r != size_t(-1)) break;
    if (err == E2BIG) continue;
    size_t skip = bad(in, inLen, err, out);
    if (skip == 0 || skip > inLen) break;
    in += skip;
    inLen -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

char16_t UpperOf(char16_t c) {
  if (c >= 0xD800 && c < 0xE000) return c;
  locale_t loc = CaseLocale();
  if (loc != locale_t(0)) {
    wint_t u = towupper_l(wint_t(c), loc);
    return u < 0x10000 ? char16_t(u) : c;
  }
  return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

}  // namespace

bool WideToCodePage(CodePage cp, std::u16string_view text, std::string& out) {
  out.clear();
  return Run(Of(cp).fromWide, reinterpret_cast<const char*>(text.data()), text.size() * 2, out,
             [](const char* in, size_t inLen, int err, std::string& o) -> size_t {
               // Unmappable character or unpaired surrogate: the default character.
               o += '?';
               if (err == EINVAL) return inLen;
               char16_t u;
               std::memcpy(&u, in, 2);
               bool pair = u >= 0xD800 && u < 0xDC00 && inLen >= 4;
               if (pair) {
                 char16_t v;
                 std::memcpy(&v, in + 2, 2);
                 pair = v >= 0xDC00 && v < 0xE000;
               }
               return pair ? 4 : 2;
             });
}

bool CodePageToWide(CodePage cp, std::string_view text, std::u16string& out) {
  out.clear();
  return Run(Of(cp).toWide, text.data(), text.size(), out,
             [](const char* in, size_t inLen, int err, std::u16string& o) -> size_t {
               if (err == EINVAL) {  // a lead byte without its trail byte ends the text
                 o += u'?';
                 return inLen;
               }
               o += char16_t(u8(*in));  // undefined byte: the same value, as Windows does
               return 1;
             });
}

void LeadBytes(CodePage cp, bool (&lead)[256]) {
  std::memset(lead, 0, sizeof lead);
  Converter& c = Of(cp);
  if (c.toWide == iconv_t(-1) || c.number == kUtf8) return;
  for (int b = 0x80; b < 256; b++) {
    char in = char(b);
    char* ip = &in;
    size_t il = 1;
    char outBuf[8];
    char* op = outBuf;
    size_t ol = sizeof outBuf;
    iconv(c.toWide, nullptr, nullptr, nullptr, nullptr);
    if (iconv(c.toWide, &ip, &il, &op, &ol) == size_t(-1) && errno == EINVAL) lead[b] = true;
  }
  iconv(c.toWide, nullptr, nullptr, nullptr, nullptr);
}

bool SelectCodePages(u32 ansi, u32 oem) {
  Pages& p = Ready();
  Converter a, o;
  if (!OpenConverter(ansi, a)) return false;
  if (!OpenConverter(oem, o)) {
    iconv_close(a.toWide);
    iconv_close(a.fromWide);
    return false;
  }
  for (Converter* old : {&p.page[0], &p.page[1]}) {
    if (old->toWide != iconv_t(-1)) iconv_close(old->toWide);
    if (old->fromWide != iconv_t(-1)) iconv_close(old->fromWide);
  }
  p.page[0] = a;
  p.page[1] = o;
  return true;
}

u32 CodePageNumber(CodePage cp) { return Of(cp).number; }

char16_t UpperWide(char16_t c) { return UpperOf(c); }

int CompareNoCaseWide(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; i++) {
    char16_t x = UpperOf(a[i]), y = UpperOf(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

int CompareNoCaseAnsi(std::string_view a, std::string_view b) {
  std::u16string wa, wb;
  CodePageToWide(CodePage::kAnsi, a, wa);
  CodePageToWide(CodePage::kAnsi, b, wb);
  return CompareNoCaseWide(wa, wb);
}

}  // namespace os
