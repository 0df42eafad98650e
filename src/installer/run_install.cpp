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

constexpr int kUserBreak = 255;

// The start dialog's side of the script: the destination box, the captions, and the actions.
class FlowHost : public ScriptHost {
 public:
  FlowHost(InstallFrontEnd& frontEnd, bool destinationGiven, std::u16string& destination)
      : frontEnd_(frontEnd), destinationGiven_(destinationGiven), destination_(destination) {}

  bool destinationFromCommandLine() const override { return destinationGiven_; }
  void setTitle(std::u16string_view caption) override { frontEnd_.setTitle(caption); }
  void setDestinationBox(std::u16string_view text, std::u16string_view) override {
    destination_ = text;
  }
  void setLicenseCaption(std::u16string_view caption) override { licenseCaption = caption; }
  void tempModeQuestion(std::u16string_view value, const ScriptFields& fields) override {
    std::u16string name = MakeTempFolderName();
    if (!name.empty()) destination_ = name;
    (void)AskTempQuestion(value, fields[0], fields[1]);
  }
  void runPresetup(std::u16string_view command) override {
    (void)RunProgram(command, true, frontEnd_.window());
  }
  void deleteMatching(std::u16string_view mask) override { (void)DeleteMatching(mask); }
  void createShortcut(const ScriptFields& fields) override {
    (void)CreateShortcutFromScript(fields);
  }
  void runSetup(std::u16string_view command) override {
    (void)RunProgram(command, false, frontEnd_.window());
  }

  std::u16string licenseCaption;

 private:
  InstallFrontEnd& frontEnd_;
  bool destinationGiven_;
  std::u16string& destination_;
};

// Creates the destination and makes it the current folder. A temporary folder must be new:
// a folder of that name made by someone else in between is not used.
bool EnterDestination(std::u16string destination, bool temporary) {
  for (auto& c : destination)
    if (c == u'/') c = u'\\';
  if (temporary) {
    if (MakeFolder(nullptr, destination.c_str(), false, 0) != kFolderMade) {
      Ui().logMessage(msg::kCannotCreateFolder, destination);
      Errors().recordCode(exitcode::kCreate);
      return false;
    }
  } else {
    (void)CreateAllFolders(nullptr, destination.c_str(), false);
  }
  if (!os::ChangeDirectory(destination)) {
    Ui().logMessage(msg::kCannotCreateFolder, destination);
    Errors().recordCode(exitcode::kCreate);
    return false;
  }
  return true;
}

std::u16string InstallLine(std::u16string_view destination, bool temporary) {
  if (temporary) return std::u16string(LoadText(msg::kInstallingToTemp));
  std::u16string shown(destination);
  bool quoted = !shown.empty() && shown.front() == u'"';
  if (!quoted && shown.find(u' ') != std::u16string::npos) shown = u"\"" + shown + u"\"";
  return FormatText(LoadText(msg::kInstallingTo), shown);
}

void Extract(const std::u16string& exe, ExtractOptions& options) {
  const ScriptSettings& s = Settings();
  options.archiveNames.add(nullptr, exe.c_str());
  options.updateMode = s.FreshenExisting ? UpdateMode::kFresh
                       : s.UpdateNewer   ? UpdateMode::kUpdate
                                         : UpdateMode::kNone;
  Extractor extractor;
  extractor.runExtraction(options);
}

// Counts the errors shown to the user, as the start dialog's log does.
class CountingUi : public UserInterface {
 public:
  explicit CountingUi(UserInterface& outer) : outer_(outer) {}
  bool showEntryStatus(std::u16string_view name, bool skipping) override {
    return outer_.showEntryStatus(name, skipping);
  }
  void showProgress(u64 done, u64 total) override { outer_.showProgress(done, total); }
  void logMessage(int id, std::u16string_view arg) override {
    if (!LoadText(id).empty()) shown++;
    outer_.logMessage(id, arg);
  }
  void countError(int id, std::u16string_view arg) override {
    shown++;
    outer_.countError(id, arg);
  }
  void pumpMessages() override { outer_.pumpMessages(); }
  char askReplace(std::u16string_view path, u64 size, u32 time, bool creating) override {
    return outer_.askReplace(path, size, time, creating);
  }
  bool askPassword(PasswordKind kind, std::u16string_view name, std::u16string& pw) override {
    return outer_.askPassword(kind, name, pw);
  }
  bool askNextVolume(std::u16string& name) override { return outer_.askNextVolume(name); }
  void announceVolume(char command, std::u16string_view name) override {
    outer_.announceVolume(command, name);
  }
  bool askRetryWrite(std::u16string_view name) override { return outer_.askRetryWrite(name); }
  bool askYesNo(std::u16string_view caption, std::u16string_view question) override {
    return outer_.askYesNo(caption, question);
  }
  void FinishBeforeExit() override { outer_.FinishBeforeExit(); }

  int shown = 0;

 private:
  UserInterface& outer_;
};

}  // namespace

int RunInstallation(CommandLineOptions& cl, InstallFrontEnd& frontEnd) {
  ResetScriptSettings();
  ScriptSettings& s = Settings();
  s.SilentMode = cl.SilentMode;
  s.SilentFromCommandLine = cl.SilentFromCommandLine;
  s.SetupParameters = cl.SetupParameters;

  std::u16string exe = os::ExecutablePath();
  if (exe.empty()) {
    Ui().logMessage(msg::kCannotOpen, u"?");
    return exitcode::kOpen;
  }
  Errors().reset();
  InitCrc32Table();
  ExtractOptions options;
  size_t n = cl.Password.size() < kMaxPasswordLength ? cl.Password.size() : kMaxPasswordLength;
  for (size_t i = 0; i < n; i++) options.password[i] = cl.Password[i];

  std::u16string script = ReadInstallerScript(exe, options);
  std::u16string destination = cl.DestPath.empty() ? os::CurrentDirectory() : cl.DestPath;
  FlowHost host(frontEnd, !cl.DestPath.empty(), destination);
  if (!script.empty()) {
    RunScriptPass(host, script, kPassOptions);
    RunScriptPass(host, script, kPassDialog);
    if (s.InfoText) {
      if (s.SilentMode == 0) frontEnd.showInfoText(*s.InfoText);
      s.InfoText.reset();
    }
    if (s.SilentMode != 1) {
      RunScriptPass(host, script, kPassLicense);
      if (s.LicenseText) {
        if (!frontEnd.acceptLicense(host.licenseCaption, *s.LicenseText)) s.Cancelled = true;
        s.LicenseText.reset();
      }
    }
    if (!s.Cancelled) RunScriptPass(host, script, kPassTempFolder);
  }
  if (!s.Cancelled && s.SilentMode == 0 &&
      !frontEnd.confirmDestination(destination, !s.UseTempFolder)) {
    s.Cancelled = true;
  }
  if (s.Cancelled) return Errors().exitCode ? Errors().exitCode : kUserBreak;

  // A fatal end leaves the temporary folder only if it is not ours (the name check).
  if (s.UseTempFolder)
    AddFatalExitHook([] { (void)RemoveTempFolder(); }, FatalExitStage::kAfterFinish);
  UserInterface& outer = Ui();
  CountingUi counting(outer);
  SetUserInterface(&counting);
  frontEnd.announceInstall(InstallLine(destination, s.UseTempFolder));
  if (EnterDestination(destination, s.UseTempFolder)) {
    if (!s.DefaultPath.empty()) (void)SaveRememberedPath(destination);
    RunScriptPass(host, script, kPassPresetup);
    RunScriptPass(host, script, kPassDelete);
    Extract(exe, options);
    RunScriptPass(host, script, kPassShortcut);
    if (!s.Cancelled && counting.shown == 0) RunScriptPass(host, script, kPassSetup);
    if (s.UseTempFolder) (void)RemoveTempFolder();
  }
  SetUserInterface(&outer);
  int code = Errors().exitCode;
  return code == 0 && s.Cancelled ? kUserBreak : code;
}
