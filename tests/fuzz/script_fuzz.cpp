// Installer script fuzzing. The input is the archive comment as UTF-16 (little-endian pairs
// of bytes); every pass runs over it in the start dialog's order with a host that does
// nothing but check what reaches it. Seeds: tests/fuzz/seeds/fuzz_script (UTF-16LE scripts).
#include <cstddef>
#include <cstdint>
#include <string>

#include "installer/destination_path.h"
#include "installer/script_pass.h"
#include "installer/script_settings.h"
#include "platform/environment.h"
#include "platform/settings_store.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

class CheckingHost : public ScriptHost {
 public:
  bool destinationFromCommandLine() const override { return false; }
  void setTitle(std::u16string_view caption) override { Value(caption); }
  void setDestinationBox(std::u16string_view text, std::u16string_view defaultPath) override {
    Check(text.size() < kDestinationSize && defaultPath.size() < kDestinationSize);
    Check(defaultPath == Settings().DefaultPath);
  }
  void setLicenseCaption(std::u16string_view caption) override {
    Value(caption);
    Check(!caption.empty());
  }
  void tempModeQuestion(std::u16string_view value, const ScriptFields& fields) override {
    Value(value);
    Fields(fields);
  }
  void runPresetup(std::u16string_view command) override { Value(command); }
  void deleteMatching(std::u16string_view mask) override { Value(mask); }
  void createShortcut(const ScriptFields& fields) override { Fields(fields); }
  void runSetup(std::u16string_view command) override {
    Value(command);
    Check(command != u"<>");
  }

 private:
  static void Value(std::u16string_view v) { Check(v.size() < kScriptValueLimit); }
  static void Fields(const ScriptFields& fields) {
    for (const auto& f : fields) Check(f.size() < kScriptFieldLimit);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The remembered destinations are read by Path: keep them away from the user's own.
  (void)os::SetEnvironmentValue(u"XDG_CONFIG_HOME", u"\\nonexistent\\tovu-fuzz");
  os::SetStoreNameForTesting(u"Tovu Fuzz Store");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string script(size / 2, u'\0');
  for (size_t i = 0; i < script.size(); i++)
    script[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
  ResetScriptSettings();
  CheckingHost host;
  for (int pass : {kPassOptions, kPassDialog, kPassLicense, kPassTempFolder, kPassPresetup,
                   kPassDelete, kPassShortcut, kPassSetup})
    RunScriptPass(host, script, pass);
  const ScriptSettings& s = Settings();
  Check(s.SilentMode >= 0 && s.SilentMode <= 9);
  Check(!s.LicenseText || s.LicenseText->size() < kScriptBlockSize);
  Check(s.DefaultPath.size() < kDestinationSize);
  return 0;
}
