// MessageCatalogue: the translations carried inside the executable file. One block of text
// lines, found near the start of the file, maps keys of English texts to translations; it can
// also ask for right-to-left layout and for larger dialogs. Without a block every text stays
// English. The block is outside input (a user may edit the file): every scan is bounded by
// the loaded text, never by its content.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"
#include "locale/catalogue_key.h"

// The two percentages of a dialog's size entry.
struct DialogSize {
  int x = 100;
  int y = 100;
  bool changed = false;  // either differs from 100
};

class MessageCatalogue {
 public:
  // The most bytes read from the block's first byte, and the most units kept of its text.
  static constexpr u32 kBlockBytes = 524288;
  static constexpr u32 kMaxUnits = 262144;
  // The last line of the block has no line end: at most this many units are its text.
  static constexpr size_t kLastLineUnits = 255;
  // Line ends in the loaded text (carriage returns and line feeds of the file).
  static constexpr char16_t kLineEnd = 0x0C;

  // Finds the block in the file at `path` and loads it, then decides rtl. A path without a
  // backslash names a file in the executable's own folder. Any failure leaves the catalogue
  // empty, silently.
  void LoadCatalogue(std::u16string_view path);
  // Back to the empty catalogue (tests).
  void reset();

  bool loaded() const { return text_ != nullptr; }
  // The loaded text after unescaping, without its terminator.
  std::u16string_view text() const { return {text_.get(), length_}; }

  // The unit index where the entry's line starts.
  std::optional<size_t> FindEntry(const CatalogueKey& key) const;

  // The translation of `source`, at most size - 1 units (empty for size 0); `source` itself
  // when there is no block or no entry.
  std::u16string Translate(std::u16string_view source, size_t size, TextKind kind,
                           std::u16string_view context = {}) const;
  // The same into a caller's buffer of `size` units, always terminated; `source` may be
  // `destination`. A source without a translation is copied cut at size - 1 units.
  void Translate(const char16_t* source, char16_t* destination, size_t size, TextKind kind,
                 const char16_t* context) const;

  // The size entry of a dialog: "width*height" in percent.
  DialogSize DialogScale(std::u16string_view name) const;

  // Dialogs use right-to-left layout.
  bool rtl = false;

  // Loads block bytes as read from the file (the marker's first byte first). Used by
  // LoadCatalogue; false (and empty) when memory runs out.
  bool loadBlock(const u8* bytes, size_t size, bool wide);

 private:
  void unescape();
  void decideDirection(bool rtlResource);

  std::unique_ptr<char16_t[]> text_;
  size_t length_ = 0;
};

// The process-wide catalogue.
MessageCatalogue& Catalogue();
// Catalogue().LoadCatalogue(path): the start-up call of both installers.
void LoadCatalogue(std::u16string_view path);
