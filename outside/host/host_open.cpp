// The host's one job, kept apart from the command-line handling: the monitoring library beside
// the host (pmcore.dll, as the driver package ships it) opens what the request asks for:
//   /E             the monitoring preferences (PrStartPreference)
//   /SPL           the printer's queue window (PrDisplaySpoolJob, owned by /HWND)
//   /TD            the notification-area icon's entry dialog (recorded: the library offers none yet)
//   /J "<job ID>"  the status window as a progress meter for that job (PrStartView 3, job block)
//   /A             the status window as the driver's automatic pop-up (PrStartView 1)
//   otherwise      the status window in detail (PrStartView 2)
// The driver and port names come from the spooler when the request has none. Every call and its
// result is recorded. A test that wants the request recorded only sets the DWORD
// "RecordOnly:" + printer name to 1 under HKCU\Software\VorekStandIn\QRUN2.
#include "outside/host/host_open.h"

#include <windows.h>
#include <winspool.h>

#include <cwchar>
#include <string>
#include <vector>

#include "outside/standin_control.h"
#include "outside/standin_log.h"
#include "shared/win_util.h"
#include "window/job_block.h"

namespace host {

namespace {

using PFN_PR_START_VIEW = int(__cdecl*)(int, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                                        const wchar_t*, const wchar_t*, const void*, DWORD);
using PFN_PR_START_PREFERENCE = int(__cdecl*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                                              const wchar_t*, const wchar_t*);
using PFN_PR_DISPLAY_SPOOL_JOB = int(__cdecl*)(const wchar_t*, HWND);

void Record(const std::wstring& strText) { standin::AppendLogLine(L"host.log", L"QRUN2.EXE " + strText); }

constexpr wchar_t kControlKey[] = L"Software\\VorekStandIn\\QRUN2";

// The printer's driver and port as the spooler knows them.
void SpoolerNames(const std::wstring& strPrinterName, std::wstring& strDriver, std::wstring& strPort) {
    pm::CScopedPrinter printer = pm::OpenPrinterForUse(strPrinterName);
    if (!printer.IsValid()) return;
    DWORD cbNeeded = 0;
    ::GetPrinterW(printer.Get(), 2, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) return;
    std::vector<BYTE> buffer(cbNeeded);
    if (!::GetPrinterW(printer.Get(), 2, buffer.data(), cbNeeded, &cbNeeded)) return;
    const auto* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    if (pInfo->pDriverName != nullptr) strDriver = pInfo->pDriverName;
    if (pInfo->pPortName != nullptr) strPort = pInfo->pPortName;
}

// pmcore.dll beside this program.
pm::CScopedModule LoadMonitoringLibrary() {
    wchar_t szPath[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring strPath(szPath, n);
    strPath = strPath.substr(0, strPath.find_last_of(L'\\') + 1) + L"pmcore.dll";
    return pm::CScopedModule(::LoadLibraryExW(strPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

}  // namespace

int OpenRequestedWindow(const pm::CCommandRecord& request) {
    const bool bPreferences = request.Flag(pm::ESwitch::E);
    Record(std::wstring(L"open ") + (bPreferences ? L"preferences" : L"status-window") +
           L" printer=" + standin::Quoted(request.m_szPrinterName) + L" port=" + standin::Quoted(request.m_szPortName) +
           L" model=" + standin::Quoted(request.m_szModelID));
    if (request.Flag(pm::ESwitch::TD)) {
        Record(L"entry-icon printer=" + standin::Quoted(request.m_szPrinterName));
        return 0;
    }
    if (standin::CControlKey(kControlKey).ReadDword((L"RecordOnly:" + request.m_szPrinterName).c_str(), 0) == 1) {
        Record(L"recorded only");
        return 0;
    }
    pm::CScopedModule core = LoadMonitoringLibrary();
    if (!core.IsValid()) {
        Record(L"error pmcore.dll not loaded " + std::to_wstring(::GetLastError()));
        return 1;
    }
    std::wstring strDriver, strPort;
    SpoolerNames(request.m_szPrinterName, strDriver, strPort);
    if (!request.m_szDriverName.empty()) strDriver = request.m_szDriverName;
    if (!request.m_szPortName.empty()) strPort = request.m_szPortName;
    const wchar_t* pszPrinter = request.m_szPrinterName.c_str();
    const wchar_t* pszPort = strPort.c_str();
    const wchar_t* pszModel = request.m_szModelID.c_str();

    if (request.Flag(pm::ESwitch::SPL)) {
        auto pfnSpool = reinterpret_cast<PFN_PR_DISPLAY_SPOOL_JOB>(
            reinterpret_cast<void*>(::GetProcAddress(core.Get(), "PrDisplaySpoolJob")));
        if (pfnSpool == nullptr) return 1;
        const int nResult = pfnSpool(pszPrinter, reinterpret_cast<HWND>(static_cast<UINT_PTR>(request.m_dwHwnd)));
        Record(L"PrDisplaySpoolJob result=" + std::to_wstring(nResult));
        return nResult == 0 ? 0 : 1;
    }
    if (bPreferences) {
        auto pfnPreference = reinterpret_cast<PFN_PR_START_PREFERENCE>(
            reinterpret_cast<void*>(::GetProcAddress(core.Get(), "PrStartPreference")));
        if (pfnPreference == nullptr) {
            Record(L"PrStartPreference not offered");
            return 1;
        }
        const int nResult = pfnPreference(pszPrinter, strDriver.c_str(), pszPort, pszModel, nullptr, nullptr);
        Record(L"PrStartPreference result=" + std::to_wstring(nResult));
        return nResult;
    }
    auto pfnView =
        reinterpret_cast<PFN_PR_START_VIEW>(reinterpret_cast<void*>(::GetProcAddress(core.Get(), "PrStartView")));
    if (pfnView == nullptr) {
        Record(L"PrStartView not offered");
        return 1;
    }
    int nType = 2;
    std::vector<uint8_t> vecBlock;
    const std::wstring& strJob = request.Text(pm::ESwitch::J);
    if (!strJob.empty()) {
        nType = 3;
        vecBlock = pm::BuildJobBlock(static_cast<uint32_t>(std::wcstoul(strJob.c_str(), nullptr, 10)), 1, {});
    } else if (request.Flag(pm::ESwitch::A)) {
        nType = 1;
    }
    Record(L"PrStartView type=" + std::to_wstring(nType));
    const int nResult = pfnView(nType, pszPrinter, strDriver.c_str(), pszPort, pszModel, nullptr, nullptr,
                                vecBlock.empty() ? nullptr : vecBlock.data(), static_cast<DWORD>(vecBlock.size()));
    Record(L"PrStartView returned=" + std::to_wstring(nResult) + L" type=" + std::to_wstring(nType));
    return nResult;
}

}  // namespace host
