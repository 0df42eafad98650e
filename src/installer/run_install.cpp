/*
 * Runs one installation. prepare reads the archive's script and runs its options, dialog, license
 * and temp-folder passes. perform enters the destination, then runs the presetup and delete
 * passes, extracts, and runs the shortcut and setup passes. The passes and the front end share
 * Settings(). FlowHost writes script-chosen destinations straight into Installation's
 * destination_. RunInstallation fixes the call order: prepare, then confirmation, then perform or
 * cancel, then exitCode.
 */
#include "installer/run_install.h"

#include "archive/extract_options.h"
#include "base/error_state.h"
#include "base/message_ids.h"
#include "base/ui_port.h"
#include "crypt/crc32.h"
#include "extract/extractor.h"
#include "fs/file_system.h"
#include "installer/delete_matching.h"
#include "installer/destination_path.h"
#include "installer/installer_script.h"
#include "installer/run_program.h"
#include "installer/script_pass.h"
#include "installer/script_settings.h"
#include "installer/shortcut.h"
#include "installer/temp_folder.h"
#include "locale/string_table.h"
#include "platform/os.h"
#include "platform/process.h"

namespace {

// The exit code for a run cancelled with no error recorded.
constexpr int kUserBreak = 255;

// The start dialog's side of the script: the destination box, the captions, and the actions.
class FlowHost : public ScriptHost {
 public:
  // destination refers to the Installation's string; Path and temp mode overwrite it, so it must
  // outlive the host.
  FlowHost(InstallFrontEnd& frontEnd, bool destinationGiven, std::u16string& destination)
      : frontEnd_(frontEnd), destinationGiven_(destinationGiven), destination_(destination) {}

  bool destinationFromCommandLine() const override { return destinationGiven_; }
  void setTitle(std::u16string_view caption) override { frontEnd_.setTitle(caption); }
  // Only the text becomes the destination; the default path argument is not used here.
  void setDestinationBox(std::u16string_view text, std::u16string_view) override {
    destination_ = text;
  }
  void setLicenseCaption(std::u16string_view caption) override { licenseCaption = caption; }
  void tempModeQuestion(std::u16string_view value, const ScriptFields& fields) override {
    // An empty name leaves the destination as it was.
    std::u16string name = MakeTempFolderName();
    if (!name.empty()) destination_ = name;
    (void)AskTempQuestion(value, fields[0], fields[1]);
  }
  void runPresetup(std::u16string_view command) override {
    (void)RunProgram(command, true, frontEnd_.window());
  }
  // The count of removed items is not used.
  void deleteMatching(std::u16string_view mask) override { (void)DeleteMatching(mask); }
  void createShortcut(const ScriptFields& fields) override {
    (void)CreateShortcutFromScript(fields);
  }
  void runSetup(std::u16string_view command) override {
    (void)RunProgram(command, false, frontEnd_.window());
  }

  // Kept for prepare, which passes it to acceptLicense.
  std::u16string licenseCaption;

 private:
  InstallFrontEnd& frontEnd_;
  bool destinationGiven_;
  std::u16string& destination_;
};

// Creates the destination and makes it the current folder. A temporary folder must be new:
// a folder of that name made by someone else in between is not used.
bool EnterDestination(std::u16string destination, bool temporary) {
  // Slashes become backslashes before the folder is created and entered.
  for (auto& c : destination)
    if (c == u'/') c = u'\\';
  if (temporary) {
    // Any result other than kFolderMade, including an existing folder, fails with kCreate.
    if (MakeFolder(nullptr, destination.c_str(), false, 0) != kFolderMade) {
      Ui().logMessage(msg::kCannotCreateFolder, destination);
      Errors().recordCode(exitcode::kCreate);
      return false;
    }
  } else {
    (void)CreateAllFolders(nullptr, destination.c_str(), false);
  }
  // For a normal destination, failed creation shows up here, when the folder cannot be entered.
  if (!os::ChangeDirectory(destination)) {
    Ui().logMessage(msg::kCannotCreateFolder, destination);
    Errors().recordCode(exitcode::kCreate);
    return false;
  }
  return true;
}

std::u16string InstallLine(std::u16string_view destination, bool temporary) {
  // Temporary installs show a fixed text instead of the path.
  if (temporary) return std::u16string(LoadText(msg::kInstallingToTemp));
  std::u16string shown(destination);
  bool quoted = !shown.empty() && shown.front() == u'"';
  // C:\My App is shown as "C:\My App"; text that already starts with a quote is left as is.
  if (!quoted && shown.find(u' ') != std::u16string::npos) shown = u"\"" + shown + u"\"";
  return FormatText(LoadText(msg::kInstallingTo), shown);
}

void Extract(const std::u16string& exe, ExtractOptions& options) {
  const ScriptSettings& s = Settings();
  options.archiveNames.add(nullptr, exe.c_str());
  // FreshenExisting takes precedence over UpdateNewer.
  options.updateMode = s.FreshenExisting ? UpdateMode::kFresh
                       : s.UpdateNewer   ? UpdateMode::kUpdate
                                         : UpdateMode::kNone;
  Extractor extractor;
  extractor.runExtraction(options);
}

// Counts the errors shown to the user, as the start dialog's log does.
class CountingUi : public ForwardingUi {
 public:
  using ForwardingUi::ForwardingUi;
  void logMessage(int id, std::u16string_view arg) override {
    // Messages whose text is empty are not counted, while every countError is.
    if (!LoadText(id).empty()) shown++;
    outer_.logMessage(id, arg);
  }
  void countError(int id, std::u16string_view arg) override {
    shown++;
    outer_.countError(id, arg);
  }

  int shown = 0;
};

}  // namespace

// The extract options live with the host: ReadInstallerScript fills them, a header password
// included, and Extract uses them.
struct Installation::Host : FlowHost {
  using FlowHost::FlowHost;
  ExtractOptions extractOptions;
};

Installation::Installation(CommandLineOptions& options, InstallFrontEnd& frontEnd)
    : options_(options), frontEnd_(frontEnd) {}

Installation::~Installation() = default;

bool Installation::prepare() {
  // Settings are reset first, so each run starts from defaults plus these command-line values.
  ResetScriptSettings();
  ScriptSettings& s = Settings();
  s.SilentMode = options_.SilentMode;
  s.SilentFromCommandLine = options_.SilentFromCommandLine;
  s.SetupParameters = options_.SetupParameters;

  exe_ = os::ExecutablePath();
  // Without the executable's path, prepare fails before a host exists, and exitCode returns kOpen.
  if (exe_.empty()) {
    Ui().logMessage(msg::kCannotOpen, u"?");
    earlyCode_ = exitcode::kOpen;
    return false;
  }
  Errors().reset();
  InitCrc32Table();
  // -d wins and also stops Path from replacing the destination; otherwise the current folder is
  // the start.
  destination_ = options_.DestPath.empty() ? os::CurrentDirectory() : options_.DestPath;
  host_ = std::make_unique<Host>(frontEnd_, !options_.DestPath.empty(), destination_);
  ExtractOptions& extract = host_->extractOptions;
  const std::u16string& password = options_.Password;
  // The password is truncated to kMaxPasswordLength units.
  size_t n = password.size() < kMaxPasswordLength ? password.size() : kMaxPasswordLength;
  for (size_t i = 0; i < n; i++) extract.password[i] = password[i];

  script_ = ReadInstallerScript(exe_, extract);
  if (!script_.empty()) {
    // An empty script skips every pass, and prepare still succeeds.
    RunScriptPass(*host_, script_, kPassOptions);
    RunScriptPass(*host_, script_, kPassDialog);
    if (s.InfoText) {
      // The info text is shown only in interactive runs but is cleared in any case.
      if (s.SilentMode == 0) frontEnd_.showInfoText(*s.InfoText);
      s.InfoText.reset();
    }
    // Silent mode 1 skips the license pass and its question; mode 2 still asks.
    if (s.SilentMode != 1) {
      RunScriptPass(*host_, script_, kPassLicense);
      if (s.LicenseText) {
        // Refusing the license cancels, and that skips the temp-folder pass and perform.
        if (!frontEnd_.acceptLicense(host_->licenseCaption, *s.LicenseText)) s.Cancelled = true;
        s.LicenseText.reset();
      }
    }
    if (!s.Cancelled) RunScriptPass(*host_, script_, kPassTempFolder);
  }
  return !s.Cancelled;
}

bool Installation::destinationEditable() const { return !Settings().UseTempFolder; }

void Installation::cancel() { Settings().Cancelled = true; }

void Installation::perform() {
  ScriptSettings& s = Settings();
  // Nothing runs if prepare failed early or anything cancelled.
  if (host_ == nullptr || s.Cancelled) return;
  // A fatal end leaves the temporary folder only if it is not ours (the name check).
  if (s.UseTempFolder)
    AddFatalExitHook([] { (void)RemoveTempFolder(); }, FatalExitStage::kAfterFinish);
  UserInterface& outer = Ui();
  // The counting interface stays in place only for the install and is restored at the end.
  CountingUi counting(outer);
  SetUserInterface(&counting);
  frontEnd_.announceInstall(InstallLine(destination_, s.UseTempFolder));
  if (EnterDestination(destination_, s.UseTempFolder)) {
    // The choice is remembered only when the script gave a DefaultPath and the folder was entered.
    if (!s.DefaultPath.empty()) (void)SaveRememberedPath(destination_);
    RunScriptPass(*host_, script_, kPassPresetup);
    RunScriptPass(*host_, script_, kPassDelete);
    Extract(exe_, host_->extractOptions);
    RunScriptPass(*host_, script_, kPassShortcut);
    // Setup runs only if no error reached the user during the earlier steps.
    if (!s.Cancelled && counting.shown == 0) RunScriptPass(*host_, script_, kPassSetup);
    if (s.UseTempFolder) (void)RemoveTempFolder();
  }
  SetUserInterface(&outer);
}

int Installation::exitCode() const {
  // An early failure outranks the error state. A clean but cancelled run gives 255.
  if (earlyCode_ != 0) return earlyCode_;
  int code = Errors().exitCode;
  return code == 0 && Settings().Cancelled ? kUserBreak : code;
}

int RunInstallation(CommandLineOptions& options, InstallFrontEnd& frontEnd) {
  Installation run(options, frontEnd);
  if (run.prepare()) {
    // Silent runs skip the confirmation. Declining it cancels, so exitCode gives 255.
    if (Settings().SilentMode != 0 ||
        frontEnd.confirmDestination(run.destination(), run.destinationEditable()))
      run.perform();
    else
      run.cancel();
  }
  return run.exitCode();
}
