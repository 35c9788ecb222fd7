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

}
