// The exported functions of pmcore, as callers declare them. Plain C names, the caller removes
// the arguments.
#pragma once
#include <windows.h>

extern "C" {

// Reads one raw status reply of the printer (8-bit name). Returns the reply's byte count (> 0)
// with *ppStatus pointing to a zero-filled buffer one byte longer than the reply, or 0, or a
// negative error code (then *ppStatus is null).
__declspec(dllexport) int __cdecl PrGetPrinterStatus(const char* pszPrinterName, BYTE** ppStatus);

// Frees a buffer returned by PrGetPrinterStatus; null is ignored.
__declspec(dllexport) void __cdecl PrReleasePrinterStatus(BYTE* pStatus);

// Writes the per-printer defaults of the model profile into the printer's settings key (which
// must exist). 0 success, 1 failure, 4 when the notification defaults could not be written.
__declspec(dllexport) int __cdecl PrSetRegDefaultValue(const wchar_t* pszPrinterName, const wchar_t* pszDriverName,
                                                       const wchar_t* pszPortName, const wchar_t* pszModelId,
                                                       const wchar_t* pszProfileName);

// Stores the printer's identity in this process. 0 success, 1 failure. No registry data is removed.
__declspec(dllexport) int __cdecl PrReleaseRegistry(const wchar_t* pszPrinterName, const wchar_t* pszDriverName,
                                                    const wchar_t* pszPortName, const wchar_t* pszModelId);

// The monitoring frame. A driver's monitor calls PrMonitoringStart, PrGetChannel, then
// PrGetTimerValue and PrGetStatus at the period it returned, finally PrMonitoringEnd, from one
// thread at a time.

// Stores the identity, pins the bidirectional library and makes the monitor buffer (once). A job
// printed to a file port (by the job information block, may be null) is handed to the job
// progress meter instead. 0 success, 1 failure or a job handed over.
__declspec(dllexport) int __cdecl PrMonitoringStart(HWND hMonWnd, const wchar_t* pszPrinterName,
                                                    const wchar_t* pszDriverName, const wchar_t* pszPortName,
                                                    const wchar_t* pszModelId, const wchar_t* pszProfileName,
                                                    const wchar_t* pszResDllName, const void* pJobInfoBlock);
// Finds and opens the status channel. 0 success, 1 failure; *pdwChannel (may be null) receives
// the channel identifier, 0 on failure.
__declspec(dllexport) int __cdecl PrGetChannel(unsigned long* pdwChannel);
// 1 the connected printer is the identity's model, 2 another model, 0 failure or no model.
__declspec(dllexport) int __cdecl PrCheckModelID();
// Reads and decodes one status. 1 a status (read or substituted) was delivered, 0 the printer
// answered with no data, -1 resources failed.
__declspec(dllexport) int __cdecl PrGetStatus(int iEnableGetStatusErr, int* pbPopup, int* pbSoundPlay,
                                              int* pbPrinting, int* pnRealStatusNo, int* pnSimpleStatusNo);
// The polling period in seconds, or -1; *pnNetwork receives 1 for a network connection.
__declspec(dllexport) int __cdecl PrGetTimerValue(unsigned long dwChannel, int* pnNetwork);
// Unpins the library, closes the status channel and deletes the monitor buffer. 0, or 1 when
// the library is not usable.
__declspec(dllexport) int __cdecl PrMonitoringEnd();

// The status window of a printer: runs its own message loop on the caller's thread and returns
// when the window closes. iViewType 1 pop-up, 2 detail, 3 (or 4) progress meter for the job block
// (pJobInfo, dwJobInfoSize bytes). 0 when a window ran, or the request went to the printer's
// window that was open already; 1 when none was opened (monitoring off for the printer, no
// identity, no resource library, or the window could not start).
__declspec(dllexport) int __cdecl PrStartView(int iViewType, const wchar_t* pszPrinterName, const wchar_t* pszDriverName,
                                              const wchar_t* pszPortName, const wchar_t* pszModelId,
                                              const wchar_t* pszProfileName, const wchar_t* pszResDllName,
                                              const void* pJobInfo, DWORD dwJobInfoSize);
// Opens the printer's queue window owned by hWnd. 0, or -1 for an empty printer name.
__declspec(dllexport) int __cdecl PrDisplaySpoolJob(const wchar_t* pszPrinterName, HWND hWnd);

}
