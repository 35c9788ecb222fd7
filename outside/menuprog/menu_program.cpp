// Stand-in for the programs the tray menu starts beside the ink order program: the driver update
// program (VKDRVUPD.EXE) and the online support program (VKSUPPORT.EXE), both built from this
// source. Each records how it was started (menu_start.h) and exits 0.
#include <windows.h>

#include <string>

#include "outside/menuprog/menu_start.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR pszCommandLine, int) {
    menuprog::RecordStart(standin::ModuleName(nullptr), pszCommandLine != nullptr ? pszCommandLine : L"");
    return 0;
}
