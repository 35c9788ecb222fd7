// Entry points of the outside driver settings library qset32.dll (the VKDM_ operations), which
// reads and changes a printer's driver settings and makes device contexts and DEVMODEs for it.
//
// A settings handle comes from VKDM_OpenW and is given to every other call until VKDM_Close.
// The int results are 0 (or a positive count) for success and one of the VKDM_ERR_ codes
// below for failure. Size pairs: called with a null buffer the call stores the size needed in
// *pcbSize and returns VKDM_ERR_SIZE; called with a buffer too small, the same.
//
// Shared with the stand-in of the library (outside/qset), which answers these calls.
#pragma once
#include <windows.h>

namespace pm {

inline constexpr wchar_t kDriverSettingsLibrary[] = L"qset32.dll";

typedef void* VKDM_HANDLE;

// Results.
constexpr int VKDM_OK = 0;
constexpr int VKDM_ERR_PARAM = -1;     // a null or malformed argument
constexpr int VKDM_ERR_HANDLE = -2;    // not a handle of this library
constexpr int VKDM_ERR_NOTFOUND = -3;  // no such item
constexpr int VKDM_ERR_SIZE = -4;      // buffer missing or too small; *pcbSize holds the size needed
constexpr int VKDM_ERR_FAILED = -5;    // the operation failed
constexpr int VKDM_NOT_BOUND = -15;    // ours: the library or the handle is not there
constexpr int VKDM_FAULT = -99;        // ours: a fault inside the library was caught

// What VKDM_GetDriverInfo reports. cbSize is set by the caller.
struct VKDM_DRIVERINFO {
    DWORD cbSize;
    DWORD dwVersion;          // library version, major in the high word
    DWORD dwDriverVersion;    // driver version, major in the high word
    wchar_t szModelName[64];  // the model the settings belong to
};

extern "C" {
// Opens the settings of a spooler printer for a model; null on failure.
typedef VKDM_HANDLE(WINAPI* PFN_VKDM_OpenW)(const wchar_t* pszPrinterName, const wchar_t* pszModelId);
typedef int(WINAPI* PFN_VKDM_GetDriverInfo)(VKDM_HANDLE hSettings, VKDM_DRIVERINFO* pInfo);
// The command level of the driver (0 or more), or an error.
typedef int(WINAPI* PFN_VKDM_GetCommandLevel)(VKDM_HANDLE hSettings);
// The range of a numeric item.
typedef int(WINAPI* PFN_VKDM_GetRange)(VKDM_HANDLE hSettings, DWORD dwItemId, LONG* plMin, LONG* plMax);
// An item's value as bytes (a size pair), and changing it.
typedef int(WINAPI* PFN_VKDM_GetData)(VKDM_HANDLE hSettings, DWORD dwItemId, void* pBuffer, DWORD* pcbSize);
typedef int(WINAPI* PFN_VKDM_SetData)(VKDM_HANDLE hSettings, DWORD dwItemId, const void* pData, DWORD cbData);
// A device context for the printer with the current settings; null on failure. ResetDC applies
// the current settings to it again; DeleteDC deletes it.
typedef HDC(WINAPI* PFN_VKDM_CreateDC)(VKDM_HANDLE hSettings);
typedef int(WINAPI* PFN_VKDM_ResetDC)(VKDM_HANDLE hSettings, HDC hdc);
typedef int(WINAPI* PFN_VKDM_DeleteDC)(VKDM_HANDLE hSettings, HDC hdc);
// The current settings as a DEVMODE with its private part (a size pair), and taking a changed
// one back.
typedef int(WINAPI* PFN_VKDM_GetDevMode)(VKDM_HANDLE hSettings, DEVMODEW* pDevMode, DWORD* pcbSize);
typedef int(WINAPI* PFN_VKDM_UpdateDevMode)(VKDM_HANDLE hSettings, const DEVMODEW* pDevMode);
typedef int(WINAPI* PFN_VKDM_Close)(VKDM_HANDLE hSettings);
}

}  // namespace pm
