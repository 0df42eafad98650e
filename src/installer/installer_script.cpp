#include "installer/installer_script.h"

#include "archive/archive.h"
#include "base/error_state.h"
#include "base/ui_port.h"
#include "extract/service_data.h"

namespace {

// Reading the script reports nothing: the extraction reads the same archive right after and
// reports what is wrong with it once. Questions (the header password) still reach the user.
class QuietUi : public ForwardingUi {
 public:
  using ForwardingUi::ForwardingUi;
  void logMessage(int, std::u16string_view) override {}
  void countError(int, std::u16string_view) override {}
};

}  // namespace

std::u16string ReadInstallerScript(const std::u16string& carrier, ExtractOptions& options) {
  UserInterface& outer = Ui();
  QuietUi quiet(outer);
  SetUserInterface(&quiet);
  std::u16string script;
  {
    Archive archive(&options);
    if (archive.openCarrier(nullptr, carrier.c_str()) && archive.locateArchive(false)) {
      DynArray<char> narrow;
      DynArray<char16_t> wide;
      if (loadComment(archive, narrow, &wide)) script.assign(wide.data(), wide.size());
    }
  }
  SetUserInterface(&outer);
  Errors().reset();
  return script;
}
