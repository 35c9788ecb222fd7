// pmtray: the notification-area icon of one printer.
#include <windows.h>

#include <string>

#include "shared/trace_log.h"
#include "trayicon/tray_app.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, PWSTR pszCommandLine, int) {
    pm::CLineLog::ReadSwitch();
    pm::CLineLog::Write(L"***** LOG START ******");
    int nExitCode = 0;
    {
        pm::CTrayIconApp app;
        if (app.InitInstance(pszCommandLine != nullptr ? pszCommandLine : L"", hInstance)) nExitCode = app.Run();
        app.ExitInstance();
    }
    pm::CLineLog::Write(L"***** LOG END ******");
    return nExitCode;
}
