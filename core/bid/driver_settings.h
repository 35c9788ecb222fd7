// CDriverSettings: the binding to the driver settings library qset32.dll (core/vkdm_api.h) for
// one printer, and the lookup of the driver's help file.
//
// The library is loaded from the driver's install directory, or by its plain name from the
// program's and the system's folders when no install directory is found; the binding is usable
// only when all twelve VKDM_ entry points are there (otherwise the library is released at once).
// Every call goes through the fault guard: a fault inside the library gives VKDM_FAULT (or a
// null handle). The binding keeps at most one settings handle and one device context; it
// deletes the context before it closes the handle, and both before it releases the library.
// Not thread-safe: one owner thread.
#pragma once
#include <windows.h>

#include <string>

#include "core/bid/vkdm_api.h"
#include "shared/win_util.h"

namespace pm {

class CDriverSettings {
public:
    CDriverSettings(const std::wstring& strDriverName, const std::wstring& strModelId,
                    const std::wstring& strPrinterName, const std::wstring& strPortName);
    ~CDriverSettings();
    CDriverSettings(const CDriverSettings&) = delete;
    CDriverSettings& operator=(const CDriverSettings&) = delete;

    bool IsUsable() const { return m_bUsable; }
    // The library file that was asked for (install directory + name, or the plain name).
    const std::wstring& LibraryPath() const { return m_strLibraryPath; }

    // VKDM_OpenW for the printer and model; closes a handle held before. False when not usable
    // or the library gives no handle.
    bool Open();
    bool IsOpen() const { return m_hSettings != nullptr; }
    VKDM_HANDLE Handle() const { return m_hSettings; }
    // Deletes the device context, then VKDM_Close. VKDM_NOT_BOUND when nothing is open.
    int Close();

    // The entry points for the open handle; VKDM_NOT_BOUND when nothing is open.
    int GetDriverInfo(VKDM_DRIVERINFO& info);
    int GetCommandLevel();
    int GetRange(DWORD dwItemId, LONG& lMin, LONG& lMax);
    int GetData(DWORD dwItemId, void* pBuffer, DWORD* pcbSize);
    int SetData(DWORD dwItemId, const void* pData, DWORD cbData);
    int GetDevMode(DEVMODEW* pDevMode, DWORD* pcbSize);
    int UpdateDevMode(const DEVMODEW* pDevMode);

    // VKDM_CreateDC; the context is kept (a context held before is deleted first). Null on failure.
    HDC CreateDeviceContext();
    HDC DeviceContext() const { return m_hDC; }
    int ResetDeviceContext();
    // VKDM_DeleteDC for the context held, which is forgotten whatever the result.
    int DeleteDeviceContext();

    // The driver's help file: when strProfileName is given and its language section has
    // "VifHelpFile", that value is a key of "User Mode Printer Driver Information" in the
    // driver's data file whose value, after the install directory, is the help file. Otherwise
    // (or when any of these is missing) the help file the spooler reports for the driver
    // (driver information level 3). Empty when there is none.
    std::wstring GetHelpFile(const std::wstring& strProfileName) const;

private:
    std::wstring m_strDriverName;
    std::wstring m_strModelId;
    std::wstring m_strPrinterName;
    std::wstring m_strPortName;
    std::wstring m_strLibraryPath;

    CScopedModule m_hModule;
    bool m_bUsable = false;
    PFN_VKDM_OpenW m_pfnOpenW = nullptr;
    PFN_VKDM_GetDriverInfo m_pfnGetDriverInfo = nullptr;
    PFN_VKDM_GetCommandLevel m_pfnGetCommandLevel = nullptr;
    PFN_VKDM_GetRange m_pfnGetRange = nullptr;
    PFN_VKDM_GetData m_pfnGetData = nullptr;
    PFN_VKDM_SetData m_pfnSetData = nullptr;
    PFN_VKDM_CreateDC m_pfnCreateDC = nullptr;
    PFN_VKDM_ResetDC m_pfnResetDC = nullptr;
    PFN_VKDM_DeleteDC m_pfnDeleteDC = nullptr;
    PFN_VKDM_GetDevMode m_pfnGetDevMode = nullptr;
    PFN_VKDM_UpdateDevMode m_pfnUpdateDevMode = nullptr;
    PFN_VKDM_Close m_pfnClose = nullptr;

    VKDM_HANDLE m_hSettings = nullptr;
    HDC m_hDC = nullptr;
};

}  // namespace pm
