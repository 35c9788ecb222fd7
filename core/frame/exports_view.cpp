// The exports of the status window.
#include "core/frame/exports.h"

#include "core/frame/export_util.h"
#include "window/detail.h"

using pm::CUnbindOnReturn;

// Returns when the window closes, so a driver helper bound for it is released after that. A null
// job block goes on with size 0 whatever dwJobInfoSize says: null with 64 becomes null with 0.
extern "C" int __cdecl PrStartView(int iViewType, const wchar_t* pszPrinterName, const wchar_t* pszDriverName,
                                   const wchar_t* pszPortName, const wchar_t* pszModelId, const wchar_t* pszProfileName,
                                   const wchar_t* pszResDllName, const void* pJobInfo, DWORD dwJobInfoSize) {
    return pm::RunExport(L"PrStartView", 1, [&] {
        CUnbindOnReturn unbind;
        return pm::StartView(iViewType, pszPrinterName, pszDriverName, pszPortName, pszModelId, pszProfileName,
                             pszResDllName, static_cast<const uint8_t*>(pJobInfo), pJobInfo ? dwJobInfoSize : 0);
    });
}

// An exception gives -1, the same answer as an empty printer name.
extern "C" int __cdecl PrDisplaySpoolJob(const wchar_t* pszPrinterName, HWND hWnd) {
    return pm::RunExport(L"PrDisplaySpoolJob", -1, [&] { return pm::DisplaySpoolJob(pszPrinterName, hWnd); });
}
