// Stand-in for the ordering service's hook library (VKRENVO.DLL), which the tray program calls
// when it finds its printer deleted: FY07RenvoCloseExW(printer name) closes the service's state
// for that printer. This one records the call and answers 0.
//
// Record, in %ProgramData%\PmSim\renvo.log (outside/standin_log.h):
//   VKRENVO.DLL FY07RenvoCloseExW printer="<name>"
#include <windows.h>

#include "outside/standin_log.h"

extern "C" int WINAPI FY07RenvoCloseExW(const wchar_t* pszPrinter) {
    standin::AppendLogLine(L"renvo.log", L"VKRENVO.DLL FY07RenvoCloseExW printer=" +
                                             standin::Quoted(pszPrinter != nullptr ? pszPrinter : L"(null)"));
    return 0;
}
