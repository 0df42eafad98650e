/*
 * Writes a .lnk shortcut by filling the shell's link object from the request and saving it through
 * its IPersistFile interface. Only the one-line arguments are used here; argumentWords is not
 * read.
 */
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "platform/shell_link.h"

namespace os {
namespace {
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
}  // namespace

const char16_t* ShellLinkExtension() { return u"lnk"; }

bool WriteShellLink(const ShellLinkRequest& request) {
  // The program has COM running already; a caller without it (a test) gets it for the call.
  HRESULT init = CoInitialize(nullptr);
  bool ok = false;
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    // The setters' results are not checked; only the save decides the outcome.
    link->SetPath(W(request.target));
    if (!request.description.empty()) link->SetDescription(W(request.description));
    if (!request.iconFile.empty()) link->SetIconLocation(W(request.iconFile), 0);
    if (!request.arguments.empty()) link->SetArguments(W(request.arguments));
    if (!request.workingFolder.empty()) link->SetWorkingDirectory(W(request.workingFolder));
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      // Overwrites any existing file at linkPath; TRUE makes the saved file the object's current
      // file.
      ok = SUCCEEDED(file->Save(W(request.linkPath), TRUE));
      file->Release();
    }
    link->Release();
  }
  // Balances only a successful CoInitialize, which includes S_FALSE when COM was already running
  // on this thread.
  if (SUCCEEDED(init)) CoUninitialize();
  return ok;
}

}  // namespace os
