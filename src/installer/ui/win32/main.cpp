// tovu-sfx.exe: the installer core with the Win32 dialog front end.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 2; }
