// tovu-sfx.exe: the installer core with the Win32 start dialog. The process prepares
// what the dialog needs, runs it, and ends with the error state's code.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include <string>

#include "base/ui_port.h"
#include "installer/command_line.h"
#include "installer/ui/win32/start_dialog.h"
#include "locale/message_catalogue.h"
#include "platform/environment.h"
#include "platform/process.h"

namespace {

// Takes the current folder out of the library search path where the system allows it.
void HardenLibraryPath() {
  using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32");
  if (kernel == nullptr) return;
  void* entry = reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryW"));
  auto setDllDirectory = reinterpret_cast<SetDllDirectoryFn>(entry);
  if (setDllDirectory) setDllDirectory(L"");
}

// The process from start to exit: the dialog does the work in between.
[[noreturn]] void InstallerMain(HINSTANCE instance) {
  HardenLibraryPath();
  bool oleReady = SUCCEEDED(OleInitialize(nullptr));

  const wchar_t* line = GetCommandLineW();
  std::u16string text = line ? reinterpret_cast<const char16_t*>(line) : u"";
  CommandLineOptions options;
  if (!text.empty()) ParseSwitches(SplitCommandLine(text), options);
  (void)os::SetEnvironmentValue(u"sfxcmd", text);
  (void)os::SetEnvironmentValue(u"sfxname", os::ExecutablePath());

  StubResources resources;
  resources.instance = instance;
  resources.icon = LoadIconW(instance, MAKEINTRESOURCEW(100));
  resources.picture = LoadBitmapW(instance, MAKEINTRESOURCEW(101));
  // The information window's class; a missing library only leaves it empty.
  HMODULE richEditOld = LoadLibraryW(L"riched32.dll");
  HMODULE richEdit = LoadLibraryW(L"riched20.dll");
  INITCOMMONCONTROLSEX controls{sizeof controls, 0x7FF};
  InitCommonControlsEx(&controls);
  LoadCatalogue(os::ExecutablePath());

  int code;
  {
    StartDialog dialog(options, resources);
    SetUserInterface(&dialog);
    dialog.run();
    code = dialog.exitCode();
    SetUserInterface(nullptr);
  }
  if (richEdit) FreeLibrary(richEdit);
  if (richEditOld) FreeLibrary(richEditOld);
  WipeTypedPassword();
  options.wipe();
  if (resources.icon) DestroyIcon(resources.icon);
  if (resources.picture) DeleteObject(resources.picture);
  if (oleReady) OleUninitialize();
  ExitProcess(UINT(code));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { InstallerMain(instance); }
