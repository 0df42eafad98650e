#include "installer/run_program.h"

#include "fs/file_system.h"
#include "fs/path_name.h"
#include "installer/inside_path.h"
#include "installer/script_settings.h"

namespace {

constexpr size_t kMaxCommand = 1014;
constexpr u32 kIdleWait = 2000;
constexpr u32 kSetupTempPause = 7000, kSetupPause = 1000, kPresetupPause = 200;

bool Exists(const std::u16string& name) { return FileExists(nullptr, name.c_str()); }

std::u16string FullName(const std::u16string& name) {
  char16_t full[1024];
  MakeFullName(name.c_str(), full, 1024);
  return full;
}

}  // namespace

ProgramCommand SplitProgramCommand(std::u16string_view command) {
  ProgramCommand result;
  size_t start = (!command.empty() && command[0] == u'"') ? 1 : 0;
  size_t end = command.size();       // where the program text ends
  size_t paramsAt = command.size();  // where the parameters start
  for (size_t i = 0; i < command.size(); i++) {
    char16_t c = command[i];
    if (c == u'"') {
      size_t close = command.find(u'"', i + 1);
      if (close == std::u16string_view::npos) break;  // no partner: all program
      end = close;
      paramsAt = close + 1;
      break;
    }
    if (c == u' ') {
      end = i;
      paramsAt = i + 1;
      break;
    }
    if (c == u'/' && i > 0) {
      end = i;
      paramsAt = i;
      break;
    }
  }
  if (end < start) end = start;
  result.file = std::u16string(command.substr(start, end - start));
  result.retryFile = std::u16string(command.substr(0, end));
  result.parameters = std::u16string(command.substr(paramsAt));
  return result;
}

bool ProgramLauncher::launch(const os::LaunchRequest& request, os::ProcessHandle& process) {
  return os::LaunchProgram(request, process);
}
void ProgramLauncher::waitForInputIdle(os::ProcessHandle process, u32 milliseconds) {
  os::WaitForInputIdle(process, milliseconds);
}
void ProgramLauncher::waitForProcess(os::ProcessHandle process) { os::WaitForProcess(process); }
void ProgramLauncher::closeProcess(os::ProcessHandle process) { os::CloseProcess(process); }
void ProgramLauncher::sleep(u32 milliseconds) { os::SleepMilliseconds(milliseconds); }

ProgramLauncher& SystemLauncher() {
  static ProgramLauncher launcher;
  return launcher;
}

bool RunProgram(std::u16string_view command, bool beforeExtraction, ActionWindow* window,
                ProgramLauncher& launcher) {
  if (command.empty() || command.size() >= kMaxCommand) return false;
  ProgramCommand split = SplitProgramCommand(command);
  if (split.file.empty()) return false;
  const ScriptSettings& settings = Settings();

  os::LaunchRequest request;
  request.file = split.file;
  request.parameters = split.parameters;
  if (!beforeExtraction && !settings.SetupParameters.empty())
    request.parameters = settings.SetupParameters;
  if (ExtensionEquals(request.file.c_str(), u"inf")) request.verb = u"Install";
  bool isExe = ExtensionEquals(request.file.c_str(), u"exe");
  std::u16string retryFile = split.retryFile;

  if (Exists(request.file)) {
    request.file = FullName(request.file);
  } else if (beforeExtraction) {
    // Only a program of the destination runs before extraction; the full name of the
    // ".exe" keeps the system from looking for the bare name anywhere else.
    std::u16string withExe = request.file + u".exe";
    if (!Exists(withExe)) return false;
    request.file = FullName(withExe);
    // The bare name of the second try would be looked for along the search path.
    retryFile = request.file;
  }
  request.arguments = ParameterWords(request.parameters);
  // Where programs carry no extension, an executable file counts as one.
  isExe = isExe || os::IsDirectExecutable(request.file);

  os::ProcessHandle process = os::kNoProcess;
  if (!launcher.launch(request, process)) {
    request.file = retryFile;
    request.showErrors = true;
    if (!launcher.launch(request, process)) return false;
  }

  bool hidden = false;
  if (settings.UseTempFolder || beforeExtraction) {
    if (window != nullptr) hidden = window->hideIfVisible();
    launcher.waitForInputIdle(process, kIdleWait);
    launcher.waitForProcess(process);
  }
  launcher.closeProcess(process);

  // A document or script hands itself to another program that may outlive the process
  // waited for: give it time to read the file before anything is removed.
  if (!isExe) {
    if (beforeExtraction)
      launcher.sleep(kPresetupPause);
    else
      launcher.sleep(settings.UseTempFolder ? kSetupTempPause : kSetupPause);
  }
  if (hidden && beforeExtraction) window->show();
  return true;
}
