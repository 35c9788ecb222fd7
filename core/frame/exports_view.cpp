// The exports of the status window.
#include "core/frame/exports.h"

#include <new>

#include "core/frame/export_util.h"
#include "shared/trace_log.h"
#include "window/detail.h"

using pm::CUnbindOnReturn;

extern "C" int __cdecl PrStartView(int iViewType, const wchar_t* pszPrinterName, const wchar_t* pszDriverName,
                                   const wchar_t* pszPortName, const wchar_t* pszModelId, const wchar_t* pszProfileName,
                                   const wchar_t* pszResDllName, const void* pJobInfo, DWORD dwJobInfoSize) {
    CUnbindOnReturn unbind;
    try {
        return pm::StartView(iViewType, pszPrinterName, pszDriverName, pszPortName, pszModelId, pszProfileName,
                             pszResDllName, static_cast<const uint8_t*>(pJobInfo), pJobInfo ? dwJobInfoSize : 0);
    } catch (const std::exception&) {
        pm::CTraceScope trace(L"PrStartView");
        trace.Write(L"Error : out of memory\n");
        return 1;
    }
}

extern "C" int __cdecl PrDisplaySpoolJob(const wchar_t* pszPrinterName, HWND hWnd) {
    try {
        return pm::DisplaySpoolJob(pszPrinterName, hWnd);
    } catch (const std::exception&) {
        return -1;
    }
}
