// Whole archives from hostile bytes: find the signature, read every block, load the comment
// and extract everything into a scratch folder. Must end without a crash, a hang or a write
// outside the folder.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/ui_port.h"
#include "crypt/crc32.h"
#include "extract/extractor.h"
#include "extract/service_data.h"

namespace {
// Answers every password question, so encrypted headers are parsed rather than ending the run.
class FuzzUi : public UserInterface {
 public:
  bool askPassword(PasswordKind, std::u16string_view, std::u16string& password) override {
    password = u"fuzz";
    return true;
  }
};

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzUi ui;
  static std::string dir = [] {
    char tmpl[] = "/tmp/tovu_fuzz_archive_XXXXXX";
    std::string d = mkdtemp(tmpl);
    (void)chdir(d.c_str());
    return d;
  }();
  SetUserInterface(&ui);
  InitCrc32Table();
  std::string path = dir + "/input.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::u16string wide = Wide(path);

  {
    Archive archive;
    if (archive.openCarrier(nullptr, wide.c_str()) && archive.locateArchive(true)) {
      DynArray<char> narrow;
      DynArray<char16_t> text;
      (void)loadComment(archive, narrow, &text);
      for (int i = 0; i < 10000 && archive.readBlock() != 0; i++) archive.skipToNextBlock();
    }
  }
  {
    ExtractOptions options;
    options.archiveNames.add(nullptr, wide.c_str());
    Extractor extractor;
    extractor.runExtraction(options);
  }
  // Nothing may be left but the input: outputs go into the folder and are removed here.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.path().filename() == "input.bin") continue;
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(e.path(), ec);
  }
  return 0;
}
