// The web address handler of the test and demo prefixes: the sample set-up registers it for the
// http and https schemes (HKEY_CLASSES_ROOT\http\shell\open\command), so that a program that
// opens a web address through the shell never starts a real browser. It records the address in
// %ProgramData%\PmSim\web.log (outside/standin_log.h) and exits 0:
//   open "<address>"
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "outside/standin_log.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int nArgs = 0;
    wchar_t** ppszArgs = ::CommandLineToArgvW(::GetCommandLineW(), &nArgs);
    if (ppszArgs == nullptr) return 1;
    if (nArgs < 2) standin::AppendLogLine(L"web.log", L"open-nothing " + standin::Quoted(::GetCommandLineW()));
    for (int i = 1; i < nArgs; ++i) standin::AppendLogLine(L"web.log", L"open " + standin::Quoted(ppszArgs[i]));
    ::LocalFree(ppszArgs);
    return 0;
}
