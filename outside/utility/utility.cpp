// Stand-in for the model's utility library (VKS700UT.DLL), which the status window and the tray
// program ask what the model supports and call for the maintenance functions.
//
// Built as several files from this source (outside/utility/CMakeLists.txt): VKS700UT.DLL with
// every entry point, VKS700UTNOQ.DLL without UtIsSupportTypeW, VKS700UTWND.DLL with only the
// Wnd... entry points and UtIsSupportTypeW, and the program VKS700UT.EXE (PM_UTILITY_PROGRAM),
// which logs its command line and its arguments, runs for "ProgramMs" and exits 0. Which entry
// points a library exports is decided by its .def file alone; the code is the same in all of them.
//
// The trouble-shooting entry points (stdcall, wide texts) take the printer, driver, port and
// model ID, WndInkReplacementW also the ink to replace:
//   UtInkReplacementW, UtSetupfromHlxW, WndMethodPaperJamW, WndMaintenanceTankReplacementW
//   WndInkReplacementW (..., int nParam)
//
// Controls, read at every call so that tests need no rebuild:
//   HKEY_CURRENT_USER\Software\VorekStandIn\Utility
//     "Supported"     DWORD bit mask: UtIsSupportTypeW answers "supported" for function k when
//                     bit k is set (k 0 to 31; any other k is unsupported). Absent: everything
//                     is supported.
//     "SupportValue"  DWORD: what UtIsSupportTypeW puts in the result register for a supported
//                     function (default 1). The contract's result is 16 bits wide, so a value
//                     such as 0x10000 tells whether a caller looks at the low 16 bits only.
//     "MaintenanceMs" DWORD: how long a maintenance function (nozzle check, head cleaning, gap
//                     alignment, automatic cleaning) takes, in milliseconds (default 2000).
//     "ProgramMs"     DWORD: how long the program runs before it exits, in milliseconds (default 0).
// Log: every load, call and program start appends one line to
//   %ProgramData%\PmSim\utility.log
// e.g. "VKS700UT.DLL load", "VKS700UT.DLL UtIsSupportTypeW printer=P driver=D k=3 -> 1",
// "VKS700UT.DLL WndInkReplacementW printer=\"P\" driver=\"D\" port=\"O\" model=\"M\" param=2",
// "VKS700UT.EXE run <command line>" followed by "VKS700UT.EXE args \"<argument 1>\" \"<argument 2>\"..."
// (the arguments as the platform's rules split them) and "VKS700UT.EXE exit" when it ends;
// a maintenance function writes a "begin" line when called and
// an "end" line when it returns: "VKS700UT.DLL UtCleanHeadW begin printer=\"P\" \"\" \"\" \"\"". Lines are UTF-8 and end with CR LF; writers of several
// processes may append at once (one write per line).
#include <windows.h>
#include <shellapi.h>

#include <cstdarg>
#include <cwchar>
#include <string>

#include "outside/standin_control.h"
#include "outside/standin_log.h"

namespace {

constexpr wchar_t kControlKey[] = L"Software\\VorekStandIn\\Utility";

HMODULE g_hModule = nullptr;

void AppendLine(const std::wstring& strText) {
    standin::AppendLogLine(L"utility.log", standin::ModuleName(g_hModule) + L" " + strText);
}

void Log(const wchar_t* pszFormat, ...) {
    wchar_t szText[1024] = {};
    va_list args;
    va_start(args, pszFormat);
    _vsnwprintf(szText, 1023, pszFormat, args);
    va_end(args);
    AppendLine(szText);
}

}  // namespace

#ifdef PM_UTILITY_PROGRAM

int main() {
    Log(L"run %ls", ::GetCommandLineW());
    int nArgs = 0;
    LPWSTR* ppszArgs = ::CommandLineToArgvW(::GetCommandLineW(), &nArgs);
    std::wstring strArgs = L"args";
    for (int i = 1; ppszArgs != nullptr && i < nArgs; ++i) strArgs += L" " + standin::Quoted(ppszArgs[i]);
    if (ppszArgs != nullptr) ::LocalFree(ppszArgs);
    AppendLine(strArgs);
    ::Sleep(standin::CControlKey(kControlKey).ReadDword(L"ProgramMs", 0));
    AppendLine(L"exit");
    return 0;
}

#else

namespace {

const wchar_t* OrEmpty(const wchar_t* psz) { return psz != nullptr ? psz : L"(null)"; }

// A DWORD control value; dwDefault when the key or the value is missing.
DWORD ReadControl(const wchar_t* pszName, DWORD dwDefault) {
    return standin::CControlKey(kControlKey).ReadDword(pszName, dwDefault);
}

// The common body of the trouble-shooting entry points: log the call, do nothing else, succeed.
int LogAction(const wchar_t* pszEntry, const wchar_t* pszPrinter, const wchar_t* pszDriver, const wchar_t* pszPort,
              const wchar_t* pszModel, const int* pnParam = nullptr) {
    std::wstring strLine = std::wstring(pszEntry) + L" printer=" + standin::Quoted(OrEmpty(pszPrinter)) +
                           L" driver=" + standin::Quoted(OrEmpty(pszDriver)) + L" port=" +
                           standin::Quoted(OrEmpty(pszPort)) + L" model=" + standin::Quoted(OrEmpty(pszModel));
    if (pnParam != nullptr) strLine += L" param=" + std::to_wstring(*pnParam);
    AppendLine(strLine);
    return 0;
}

// The common body of the maintenance entry points (printer name and three more texts): log the
// call, take the time a maintenance function takes, log its end.
int RunMaintenance(const wchar_t* pszEntry, const wchar_t* pszPrinter, const wchar_t* pszText2,
                   const wchar_t* pszText3, const wchar_t* pszText4) {
    const std::wstring strArgs = standin::Quoted(OrEmpty(pszPrinter)) + L" " + standin::Quoted(OrEmpty(pszText2)) +
                                 L" " + standin::Quoted(OrEmpty(pszText3)) + L" " + standin::Quoted(OrEmpty(pszText4));
    AppendLine(std::wstring(pszEntry) + L" begin printer=" + strArgs);
    ::Sleep(ReadControl(L"MaintenanceMs", 2000));
    AppendLine(std::wstring(pszEntry) + L" end printer=" + standin::Quoted(OrEmpty(pszPrinter)));
    return 0;
}

}  // namespace

extern "C" {

// Whether the model supports utility function k for the printer. The contract's result is a
// 16-bit value; the whole register is set here (see "SupportValue").
DWORD WINAPI UtIsSupportTypeW(const wchar_t* pszPrinter, const wchar_t* pszDriver, int k) {
    const DWORD dwMask = ReadControl(L"Supported", 0xFFFFFFFFu);
    const bool bSupported = k >= 0 && k < 32 && ((dwMask >> k) & 1u) != 0;
    const DWORD dwResult = bSupported ? ReadControl(L"SupportValue", 1) : 0;
    Log(L"UtIsSupportTypeW printer=%ls driver=%ls k=%d -> %lu", OrEmpty(pszPrinter), OrEmpty(pszDriver), k,
        static_cast<unsigned long>(dwResult));
    return dwResult;
}

int WINAPI WndMethodPaperJamW(const wchar_t* pszPrinter, const wchar_t* pszDriver, const wchar_t* pszPort,
                              const wchar_t* pszModel) {
    return LogAction(L"WndMethodPaperJamW", pszPrinter, pszDriver, pszPort, pszModel);
}

int WINAPI UtSetupfromHlxW(const wchar_t* pszPrinter, const wchar_t* pszDriver, const wchar_t* pszPort,
                           const wchar_t* pszModel) {
    return LogAction(L"UtSetupfromHlxW", pszPrinter, pszDriver, pszPort, pszModel);
}

int WINAPI UtInkReplacementW(const wchar_t* pszPrinter, const wchar_t* pszDriver, const wchar_t* pszPort,
                             const wchar_t* pszModel) {
    return LogAction(L"UtInkReplacementW", pszPrinter, pszDriver, pszPort, pszModel);
}

int WINAPI WndInkReplacementW(const wchar_t* pszPrinter, const wchar_t* pszDriver, const wchar_t* pszPort,
                              const wchar_t* pszModel, int nParam) {
    return LogAction(L"WndInkReplacementW", pszPrinter, pszDriver, pszPort, pszModel, &nParam);
}

int WINAPI WndMaintenanceTankReplacementW(const wchar_t* pszPrinter, const wchar_t* pszDriver, const wchar_t* pszPort,
                                          const wchar_t* pszModel) {
    return LogAction(L"WndMaintenanceTankReplacementW", pszPrinter, pszDriver, pszPort, pszModel);
}

int WINAPI UtPrintNozzleTestPatternW(const wchar_t* pszPrinter, const wchar_t* psz2, const wchar_t* psz3,
                                     const wchar_t* psz4) {
    return RunMaintenance(L"UtPrintNozzleTestPatternW", pszPrinter, psz2, psz3, psz4);
}

int WINAPI UtCleanHeadW(const wchar_t* pszPrinter, const wchar_t* psz2, const wchar_t* psz3, const wchar_t* psz4) {
    return RunMaintenance(L"UtCleanHeadW", pszPrinter, psz2, psz3, psz4);
}

int WINAPI UtAlignGapW(const wchar_t* pszPrinter, const wchar_t* psz2, const wchar_t* psz3, const wchar_t* psz4) {
    return RunMaintenance(L"UtAlignGapW", pszPrinter, psz2, psz3, psz4);
}

int WINAPI UtAutoCleanHeadW(const wchar_t* pszPrinter, const wchar_t* psz2, const wchar_t* psz3, const wchar_t* psz4) {
    return RunMaintenance(L"UtAutoCleanHeadW", pszPrinter, psz2, psz3, psz4);
}

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        g_hModule = hInstance;
        ::DisableThreadLibraryCalls(hInstance);
        Log(L"load");
    }
    return TRUE;
}

}  // extern "C"

#endif
