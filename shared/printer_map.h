// The shared printer map: a named block of shared memory in which every status window,
// preferences window and tray program of the user's session registers its window per printer,
// so that each exists once per printer and can be found, raised, told to refresh or closed.
// The records and their rules are shared/printer_map_table.h; this is the mapping around them.
//
// Window values are 32-bit (window handles are, on 64-bit Windows too); the tray program's start
// marker is MAP_START_MARKER, which never names a window. A stored value counts only while it
// names an existing window, and for the tray kind only while that window is a tray program's
// ("TrayIconWClass"), so a stale or planted value never makes a caller post to someone else's
// window.
#pragma once
#include <windows.h>

#include <string>

#include "shared/printer_map_table.h"

namespace pm {

inline const HWND MAP_START_MARKER = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
// The map's name when the driver's install information names none.
inline constexpr wchar_t kDefaultMapName[] = L"HlxV5MapFile_Ink_02";
// The window class of the tray program, which the live test of the tray kind asks for.
inline constexpr wchar_t kTrayWindowClass[] = L"TrayIconWClass";

// The map's name for a printer: the install-information value "MapFileName" of its driver when
// that is not empty and shorter than 260 characters, else kDefaultMapName.
std::wstring GetMapFileName(const std::wstring& strPrinterName);

// The record name: the printer name, or the port name when the printer name is empty.
inline const std::wstring& MapRecordName(const std::wstring& strPrinterName, const std::wstring& strPortName) {
    return strPrinterName.empty() ? strPortName : strPrinterName;
}

// Opens (creating it when missing) the map for the printer and runs CheckMapPrinter. Returns 0
// (registered, or nothing could be registered; also when there is no map, *phMap then null),
// 1 (a live window of this kind exists: *phLive), or 2 (an out pointer missing, an empty name,
// or the map unusable). *phMap receives the map handle whenever the map was opened; the caller
// keeps it while its window lives and closes it with CloseHandle.
int MultiExecuteCheck(const std::wstring& strPrinterName, const std::wstring& strPortName, int nKind,
                      HWND hRegister, HWND* phLive, HANDLE* phMap);
// The record search on an open map: the same results.
int CheckMapPrinter(HANDLE hMap, const std::wstring& strName, int nKind, HWND hRegister, HWND* phLive);
// Stores the window in the printer's existing record (the map opened by its name, not created):
// 0 stored, -1 map missing or unreadable, -2 no record for the name, 1 no record after all.
int SethWindow(const std::wstring& strPrinterName, const std::wstring& strPortName, HWND hWnd, int nKind);
int SethWindowSub(const std::wstring& strName, HWND hWnd, int nKind, const std::wstring& strMapName);
// Clears the kind's window of the printer's record and frees the record when no other window is
// left. A map whose view cannot be had is closed (*phMap becomes null).
void ReleaseMapPrinter(HANDLE* phMap, const std::wstring& strPrinterName, const std::wstring& strPortName, int nKind);

// Window handles as the map stores them.
uint32_t MapValueOf(HWND hWnd);
HWND WindowOfMapValue(uint32_t dwValue);

}  // namespace pm
