// Names from an archive are hostile: UTF-8 decoding into small buffers, the unsafe-prefix
// guard in both forms, sanitising and wildcard matching. Checks the guard's promises, not
// just the absence of crashes.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fs/safe_name.h"
#include "fs/text.h"
#include "fs/wildcard.h"

namespace {

template <class C>
void CheckSafe(const C* original, const C* r) {
  auto sep = [](C c) { return c == C('\\') || c == C('/'); };
  size_t n = std::basic_string<C>(r).size();
  if (r < original) std::abort();
  if (n > 0 && sep(r[0])) std::abort();                              // not rooted
  if (n >= 2 && r[1] == C(':')) std::abort();                        // no drive
  if (n == 2 && r[0] == C('.') && r[1] == C('.')) std::abort();      // not the parent
  if (n >= 3 && r[0] == C('.') && r[1] == C('.') && sep(r[2])) std::abort();
  for (size_t i = 0; i + 3 < n; i++)
    if (sep(r[i]) && r[i + 1] == C('.') && r[i + 2] == C('.') && sep(r[i + 3])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (size < 2) return 0;
  unsigned op = data[0] % 4;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (op) {
    case 0: {
      size_t room = data[1] % 64;
      std::vector<char16_t> out(room + 8, char16_t(0xBEEF));
      std::vector<char> exact(text.begin() + 1, text.end());  // no terminator: no overread
      size_t n = Utf8ToUtf16(std::string_view(exact.data(), exact.size()), out.data(), room);
      for (size_t i = room; i < out.size(); i++)
        if (out[i] != 0xBEEF) std::abort();
      if (room > 0 && (n >= room || out[n] != 0)) std::abort();
      break;
    }
    case 1: {
      std::string z(text.c_str());  // up to the first zero byte
      CheckSafe(z.c_str(), StripUnsafePrefix(z.c_str()));
      std::u16string w(z.begin(), z.end());
      CheckSafe(w.c_str(), StripUnsafePrefix(w.c_str()));
      break;
    }
    case 2: {
      std::string z(text.c_str());
      SanitizeName(z.data(), true);
      if (!z.empty() && !IsNameValid(z.c_str())) std::abort();
      break;
    }
    case 3: {
      size_t cut = data[1] % (text.size() + 1);
      std::string mask(text.substr(0, cut).c_str()), name(text.substr(cut).c_str());
      MatchWildcard(mask.c_str(), name.c_str(), (data[1] & 0x80) != 0);
      MatchName(mask.c_str(), name.c_str(), data[1] % 6);
      break;
    }
  }
  return 0;
}
