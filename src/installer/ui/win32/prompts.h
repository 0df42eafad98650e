// The questions asked during a run: the license, the password and the next volume. Each
// is a modal dialog from the executable's resources.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

struct StubResources;

// True when the user accepts; the caption falls back to `title`.
bool RunLicenseDialog(const StubResources& resources, std::u16string_view caption,
                      std::u16string_view title, std::u16string_view text);
// The password typed for `name`, or false when the user cancelled.
bool RunPasswordDialog(HINSTANCE instance, HWND owner, std::u16string_view name,
                       std::u16string& typed);
// The user confirms or picks the next volume's name; false when cancelled.
bool RunNextVolumeDialog(HINSTANCE instance, HWND owner, std::u16string& name);
