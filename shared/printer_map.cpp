/*
 * Puts a process's window on record in a named shared-memory map, so that other processes can find
 * the live window of a kind for a printer. MultiExecuteCheck comes first: it picks the map by the
 * printer's driver, creates or opens it, and lets CheckMapPrinter find a live window or register
 * the caller's. SethWindow later replaces the stored window, opening the map by name, and
 * ReleaseMapPrinter clears it through the handle MultiExecuteCheck gave out. Each operation maps
 * its own short-lived view and leaves the record work to CPrinterMapTable.
 */
#include "shared/printer_map.h"

#include <string>

#include "shared/install_info.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {
namespace {

struct MapViewTraits {
    using Handle = void*;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ::UnmapViewOfFile(h); }
};
using CScopedMapView = CScopedHandle<MapViewTraits>;

bool NamesEqualNoCase(std::wstring_view a, std::wstring_view b) {
    // CompareStringOrdinal takes int lengths, so a larger size would not survive the cast. A
    // failed comparison returns 0, which also counts as unequal.
    if (a.size() > 0x7FFFFFFF || b.size() > 0x7FFFFFFF) return false;
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// A value counts when it names an existing window; for the tray kind, a tray program's window.
bool IsLiveWindow(uint32_t dwValue, int nKind, void*) {
    // 0 is an empty slot and 0xFFFFFFFF the value of MAP_START_MARKER. Neither names a window, so
    // Check overwrites a slot that holds only the marker.
    if (dwValue == 0 || dwValue == 0xFFFFFFFFu) return false;
    HWND hWnd = WindowOfMapValue(dwValue);
    if (!::IsWindow(hWnd)) return false;
    if (nKind != MAPKIND_TRAY) return true;
    wchar_t szClass[64] = {};
    // A class name longer than 63 characters arrives cut, which cannot equal the 14-character tray
    // class.
    return ::GetClassNameW(hWnd, szClass, 64) > 0 && lstrcmpW(szClass, kTrayWindowClass) == 0;
}

// A view of the whole map; invalid when the mapping is smaller or cannot be mapped.
CScopedMapView MapWholeView(HANDLE hMap) {
    return CScopedMapView(::MapViewOfFile(hMap, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kMapSize));
}

std::wstring HandleText(HWND hWnd) {
    wchar_t sz[32];
    _snwprintf(sz, 32, L"0x%08X", static_cast<unsigned>(MapValueOf(hWnd)));
    return sz;
}

const wchar_t* CheckExitLine(EMapCheckWay eWay, int nResult) {
    switch (eWay) {
    case EMapCheckWay::Live: return L"exit : CheckMapPrinter(1)";
    case EMapCheckWay::EmptySlot: return L"exit : CheckMapPrinter(0)[1]";
    case EMapCheckWay::DeadSlot: return L"exit : CheckMapPrinter(0)[2]";
    case EMapCheckWay::Claimed: return nResult == MAPCHECK_FAILED ? L"exit : CheckMapPrinter(2)" : L"exit : CheckMapPrinter(0)[3]";
    case EMapCheckWay::BadKind: return L"exit : CheckMapPrinter(1) unknown kind";
    case EMapCheckWay::Unstorable: return L"exit : CheckMapPrinter(0) name not storable";
    case EMapCheckWay::Failed: return L"exit : CheckMapPrinter(2)";
    }
    return L"exit : CheckMapPrinter";
}

// Creates or opens the map; a new one gets its terminator. Null on any failure.
HANDLE OpenPrinterMap(const std::wstring& strMapName, CSharedLog& log) {
    CScopedKernelHandle map(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                 static_cast<DWORD>(kMapSize), strMapName.c_str()));
    if (!map.IsValid()) {
        log.Value(L"Error CreateFileMapping", static_cast<long long>(::GetLastError()));
        return nullptr;
    }
    // CreateFileMappingW also succeeds for an existing name and tells so only through the last
    // error, which must be read before the view is mapped.
    const bool bNew = ::GetLastError() != ERROR_ALREADY_EXISTS;
    CScopedMapView view = MapWholeView(map.Get());
    if (!view.IsValid()) {
        // Also a mapping of that name made smaller by someone else: it is not used.
        log.Value(L"Error MapViewOfFile", static_cast<long long>(::GetLastError()));
        return nullptr;
    }
    // Fresh pages are all zero, and a record of zeros reads as free. Without the terminator in
    // record 0, Check would meet 500 free records and no end mark, and register nothing. An
    // existing map is left alone, since a mark in record 0 would hide its records.
    if (bNew) CPrinterMapTable(static_cast<unsigned char*>(view.Get()), kMapSize, NamesEqualNoCase).InitialiseNew();
    return map.Release();
}

}  // namespace

uint32_t MapValueOf(HWND hWnd) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hWnd)); }

// 0x80001234 becomes 0xFFFFFFFF80001234 on 64-bit Windows, and 0xFFFFFFFF gives back
// MAP_START_MARKER.
HWND WindowOfMapValue(uint32_t dwValue) {
    // Window handles are sign-extended 32-bit values on 64-bit Windows.
    return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(dwValue)));
}

// MultiExecuteCheck and SethWindow both pass the record name, which may be a port name. They must
// pass the same one, or the second could look in another map.
std::wstring GetMapFileName(const std::wstring& strPrinterName) {
    std::wstring strDriverName;
    if (!strPrinterName.empty() && GetPrinterDriverName(strPrinterName, strDriverName) && !strDriverName.empty()) {
        std::wstring strName = GetInstallInfoString(strPrinterName, HlxDriverKey(strDriverName), L"MapFileName");
        if (!strName.empty() && strName.size() < 260) return strName;
    }
    return kDefaultMapName;
}

int MultiExecuteCheck(const std::wstring& strPrinterName, const std::wstring& strPortName, int nKind,
                      HWND hRegister, HWND* phLive, HANDLE* phMap) {
    CSharedLog log(L"MultiExecuteCheck");
    log.Line(L"enter : MultiExecuteCheck");
    if (phLive == nullptr || phMap == nullptr) {
        log.Line(L"exit  : MultiExecuteCheck (no out pointer)");
        return MAPCHECK_FAILED;
    }
    *phLive = nullptr;
    *phMap = nullptr;
    const std::wstring& strName = MapRecordName(strPrinterName, strPortName);
    const std::wstring strMapName = GetMapFileName(strName);
    log.Value(L"MapName", strMapName);
    if (strMapName.empty() || strName.empty()) {
        log.Line(L"exit  : MultiExecuteCheck (no name)");
        return MAPCHECK_FAILED;
    }
    HANDLE hMap = OpenPrinterMap(strMapName, log);
    if (hMap == nullptr) {
        log.Line(L"exit  : MultiExecuteCheck (no map)");
        // Without a map the caller is told to go on as if registered; *phMap stays null, which
        // ReleaseMapPrinter accepts.
        return MAPCHECK_REGISTERED;
    }
    // *phMap is filled whatever the result, so the caller owns the handle also when a live window
    // was found or the check failed.
    const int nResult = CheckMapPrinter(hMap, strName, nKind, hRegister, phLive);
    *phMap = hMap;
    log.Value(L"Result", nResult);
    log.Line(L"exit  : MultiExecuteCheck");
    return nResult;
}

int CheckMapPrinter(HANDLE hMap, const std::wstring& strName, int nKind, HWND hRegister, HWND* phLive) {
    CSharedLog log(L"CheckMapPrinter");
    log.Line(L"enter : CheckMapPrinter");
    if (phLive != nullptr) *phLive = nullptr;
    if (hMap == nullptr) {
        log.Line(L"exit : CheckMapPrinter(2) no map");
        return MAPCHECK_FAILED;
    }
    CScopedMapView view = MapWholeView(hMap);
    if (!view.IsValid()) {
        log.Value(L"Error MapViewOfFile", static_cast<long long>(::GetLastError()));
        return MAPCHECK_FAILED;
    }
    CPrinterMapTable table(static_cast<unsigned char*>(view.Get()), kMapSize, NamesEqualNoCase);
    const MapCheckResult result = table.Check(strName, nKind, MapValueOf(hRegister), IsLiveWindow, nullptr);
    // For a kind without a slot Check answers MAPCHECK_LIVE with dwLive 0, so *phLive is null here
    // and callers must test it before use.
    if (result.nResult == MAPCHECK_LIVE && phLive != nullptr) *phLive = WindowOfMapValue(result.dwLive);
    if (result.nResult == MAPCHECK_LIVE) log.Value(L"hWnd", HandleText(WindowOfMapValue(result.dwLive)));
    log.Line(CheckExitLine(result.eWay, result.nResult));
    return result.nResult;
}

int SethWindow(const std::wstring& strPrinterName, const std::wstring& strPortName, HWND hWnd, int nKind) {
    const std::wstring& strName = MapRecordName(strPrinterName, strPortName);
    return SethWindowSub(strName, hWnd, nKind, GetMapFileName(strName));
}

int SethWindowSub(const std::wstring& strName, HWND hWnd, int nKind, const std::wstring& strMapName) {
    CSharedLog log(L"SethWindowSub");
    log.Line(L"enter : SethWindowSub");
    log.Value(L"MapName", strMapName);
    log.Value(L"PrnName", strName);
    log.Value(L"hWnd", HandleText(hWnd));
    log.Value(L"AppSel", nKind);
    // Stays -1 when the map is missing or its view fails; otherwise the table's 0, -2 or 1
    // replaces it.
    int nResult = -1;
    CScopedKernelHandle map(::OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, strMapName.c_str()));
    if (map.IsValid()) {
        CScopedMapView view = MapWholeView(map.Get());
        if (view.IsValid()) {
            nResult = CPrinterMapTable(static_cast<unsigned char*>(view.Get()), kMapSize, NamesEqualNoCase)
                          .SetWindow(strName, nKind, MapValueOf(hWnd));
        }
    }
    log.Value(L"Result", nResult);
    log.Line(L"exit  : SethWindowSub");
    return nResult;
}

// On success only the view goes: *phMap stays open for the caller to close. When the view fails
// the handle is closed and nulled, so a second call returns at once.
void ReleaseMapPrinter(HANDLE* phMap, const std::wstring& strPrinterName, const std::wstring& strPortName, int nKind) {
    CSharedLog log(L"ReleaseMapPrinter");
    if (phMap == nullptr || *phMap == nullptr) return;
    CScopedMapView view = MapWholeView(*phMap);
    if (!view.IsValid()) {
        log.Value(L"Error MapViewOfFile", static_cast<long long>(::GetLastError()));
        ::CloseHandle(*phMap);
        *phMap = nullptr;
        return;
    }
    CPrinterMapTable(static_cast<unsigned char*>(view.Get()), kMapSize, NamesEqualNoCase)
        .Release(MapRecordName(strPrinterName, strPortName), nKind);
}

}  // namespace pm
