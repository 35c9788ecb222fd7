// Stand-in for the driver settings library qset32.dll (core/vkdm_api.h), built as qset32.dll with
// all twelve VKDM_ entry points and QSET32PART.DLL without VKDM_GetDevMode
// (outside/qset/CMakeLists.txt).
//
// Settings live in memory per handle: item 1 holds the model ID as a wide text, every other item
// what VKDM_SetData stored; every item's range is 0 to 100; the DEVMODE carries the printer
// name and an orientation that VKDM_UpdateDevMode changes, with 16 private bytes.
//
// Controls and records, read at every call:
//   HKEY_CURRENT_USER\Software\VorekStandIn\QSet
//     "OpenFails"     DWORD, not 0: VKDM_OpenW gives no handle.
//     "Fault"         DWORD, not 0: every entry point but VKDM_Close raises an access violation.
//     "CommandLevel"  DWORD: what VKDM_GetCommandLevel answers (default 2).
//     "Calls"         REG_SZ, one line per call appended: the entry point's name, for VKDM_OpenW
//                     followed by " <printer> <model>".
//     "OpenHandles"   DWORD, written: settings handles open now (all processes).
#include <windows.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/bid/vkdm_api.h"
#include "outside/standin_control.h"

using pm::VKDM_DRIVERINFO;
using pm::VKDM_HANDLE;

namespace {

// Each helper below builds a CControlKey on this path for a single read or write and keeps no
// value between calls, so a control changed while handles are open takes effect at the next call.
constexpr wchar_t kControlKey[] = L"Software\\VorekStandIn\\QSet";
constexpr DWORD kModelItem = 1;
// Bytes that follow the DEVMODEW proper. VKDM_GetDevMode zeroes them and announces them in
// dmDriverExtra, and counts them in the size it demands from the caller.
constexpr WORD kPrivateBytes = 16;

// One object per open handle, and its address is the handle value. VKDM_OpenW creates it and
// VKDM_Close destroys it; in between, the entry points reach it through Find with g_mutex held.
struct Settings {
    std::wstring strPrinter;
    std::wstring strModel;
    // An item exists once it has been stored, even with no bytes: given a buffer, VKDM_GetData
    // returns 0 for an empty item but VKDM_ERR_NOTFOUND for one never set.
    std::map<DWORD, std::vector<BYTE>> items;
    short dmOrientation = DMORIENT_PORTRAIT;
    // At most one device context per handle, owned here; null means VKDM_CreateDC may make one.
    HDC hdc = nullptr;
};

std::mutex g_mutex;
std::set<Settings*> g_setHandles;

DWORD ReadControl(const wchar_t* pszName, DWORD dwDefault) {
    return standin::CControlKey(kControlKey).ReadDword(pszName, dwDefault);
}

void WriteControl(const wchar_t* pszName, DWORD dwValue) {
    standin::CControlKey(kControlKey).WriteDword(pszName, dwValue);
}

void AppendCall(const std::wstring& strLine) { standin::CControlKey(kControlKey).AppendLine(L"Calls", strLine); }

// The count is unsigned, so a delta of -1 is added as 0xFFFFFFFF and wraps: 3 becomes 2. A
// decrement at 0 stays at 0 instead of wrapping to the largest DWORD.
void AdjustOpenHandles(int nDelta) {
    const DWORD dwCount = ReadControl(L"OpenHandles", 0);
    WriteControl(L"OpenHandles", nDelta < 0 && dwCount == 0 ? 0 : dwCount + static_cast<DWORD>(nDelta));
}

// Logs the call and faults when told to ("Fault" 1: an access violation that escapes; 2: one the
// library handles itself, IsBadReadPtr on an unmapped address).
void Enter(const std::wstring& strLine, bool bMayFault = true) {
    AppendCall(strLine);
    const DWORD dwFault = bMayFault ? ReadControl(L"Fault", 0) : 0;
    if (dwFault == 1) {
        *static_cast<volatile int*>(nullptr) = 0;
    } else if (dwFault == 2) {
        ::IsBadReadPtr(reinterpret_cast<const void*>(static_cast<ULONG_PTR>(0x10)), sizeof(int));
    }
}

// The live settings behind a handle, or null. Called with g_mutex held.
Settings* Find(VKDM_HANDLE hSettings) {
    // The pointer is only compared with the set, not dereferenced, so a null, foreign or already
    // closed handle can be passed in and comes back as null.
    auto* p = static_cast<Settings*>(hSettings);
    return g_setHandles.count(p) != 0 ? p : nullptr;
}

}  // namespace

extern "C" {

// A null or empty printer name gives no handle, while a null model ID is accepted and kept as an
// empty text. The call is logged in either case, with "(null)" standing for a missing argument.
VKDM_HANDLE WINAPI VKDM_OpenW(const wchar_t* pszPrinterName, const wchar_t* pszModelId) {
    Enter(std::wstring(L"VKDM_OpenW ") + (pszPrinterName ? pszPrinterName : L"(null)") + L" " +
          (pszModelId ? pszModelId : L"(null)"));
    if (pszPrinterName == nullptr || *pszPrinterName == L'\0' || ReadControl(L"OpenFails", 0) != 0) return nullptr;
    auto* p = new Settings;
    p->strPrinter = pszPrinterName;
    p->strModel = pszModelId ? pszModelId : L"";
    const BYTE* pModel = reinterpret_cast<const BYTE*>(p->strModel.c_str());
    // The stored size includes the terminator: model "AB" takes (2 + 1) * 2 = 6 bytes, and an
    // empty model still takes 2.
    p->items[kModelItem].assign(pModel, pModel + (p->strModel.size() + 1) * sizeof(wchar_t));
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_setHandles.insert(p);
    }
    AdjustOpenHandles(1);
    return p;
}

int WINAPI VKDM_GetDriverInfo(VKDM_HANDLE hSettings, VKDM_DRIVERINFO* pInfo) {
    Enter(L"VKDM_GetDriverInfo");
    std::lock_guard<std::mutex> lock(g_mutex);
    Settings* p = Find(hSettings);
    if (p == nullptr) return pm::VKDM_ERR_HANDLE;
    if (pInfo == nullptr || pInfo->cbSize < sizeof(VKDM_DRIVERINFO)) return pm::VKDM_ERR_PARAM;
    pInfo->dwVersion = 0x00010000;
    pInfo->dwDriverVersion = 0x00010002;
    // Copies at most 63 characters and always terminates. The name comes from strModel, so it
    // stays the one given at opening even after VKDM_SetData has replaced item 1.
    lstrcpynW(pInfo->szModelName, p->strModel.c_str(), 64);
    return pm::VKDM_OK;
}

int WINAPI VKDM_GetCommandLevel(VKDM_HANDLE hSettings) {
    Enter(L"VKDM_GetCommandLevel");
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Find(hSettings) == nullptr) return pm::VKDM_ERR_HANDLE;
    // The control value is passed through unchecked, so a test can have any number answered here,
    // including one that equals an error code.
    return static_cast<int>(ReadControl(L"CommandLevel", 2));
}

int WINAPI VKDM_GetRange(VKDM_HANDLE hSettings, DWORD, LONG* plMin, LONG* plMax) {
    Enter(L"VKDM_GetRange");
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Find(hSettings) == nullptr) return pm::VKDM_ERR_HANDLE;
    if (plMin == nullptr || plMax == nullptr) return pm::VKDM_ERR_PARAM;
    *plMin = 0;
    *plMax = 100;
    return pm::VKDM_OK;
}

// Returns the byte count on success. Calling with a null buffer yields VKDM_ERR_SIZE and the
// needed size in *pcbSize, after which the caller repeats the call with a buffer at least that
// large.
int WINAPI VKDM_GetData(VKDM_HANDLE hSettings, DWORD dwItemId, void* pBuffer, DWORD* pcbSize) {
    Enter(L"VKDM_GetData");
    std::lock_guard<std::mutex> lock(g_mutex);
    Settings* p = Find(hSettings);
    if (p == nullptr) return pm::VKDM_ERR_HANDLE;
    if (pcbSize == nullptr) return pm::VKDM_ERR_PARAM;
    auto it = p->items.find(dwItemId);
    if (it == p->items.end()) return pm::VKDM_ERR_NOTFOUND;
    const DWORD cbItem = static_cast<DWORD>(it->second.size());
    if (pBuffer == nullptr || *pcbSize < cbItem) {
        *pcbSize = cbItem;
        return pm::VKDM_ERR_SIZE;
    }
    if (cbItem != 0) std::memcpy(pBuffer, it->second.data(), cbItem);
    *pcbSize = cbItem;
    return static_cast<int>(cbItem);
}

int WINAPI VKDM_SetData(VKDM_HANDLE hSettings, DWORD dwItemId, const void* pData, DWORD cbData) {
    Enter(L"VKDM_SetData");
    std::lock_guard<std::mutex> lock(g_mutex);
    Settings* p = Find(hSettings);
    if (p == nullptr) return pm::VKDM_ERR_HANDLE;
    if (pData == nullptr && cbData != 0) return pm::VKDM_ERR_PARAM;
    const BYTE* pBytes = static_cast<const BYTE*>(pData);
    // Replaces the whole item and creates it if it is new. A null pData gets this far only with
    // cbData 0, which leaves an empty item.
    p->items[dwItemId].assign(pBytes, pBytes + cbData);
    return pm::VKDM_OK;
}

HDC WINAPI VKDM_CreateDC(VKDM_HANDLE hSettings) {
    Enter(L"VKDM_CreateDC");
    std::lock_guard<std::mutex> lock(g_mutex);
    Settings* p = Find(hSettings);
    // A second request fails until VKDM_DeleteDC has released the first context; overwriting hdc
    // here would leak it.
    if (p == nullptr || p->hdc != nullptr) return nullptr;
    p->hdc = ::CreateCompatibleDC(nullptr);
    return p->hdc;
}

int WINAPI VKDM_ResetDC(VKDM_HANDLE hSettings, HDC hdc) {
    Enter(L"VKDM_ResetDC");
    std::lock_guard<std::mutex> lock(g_mutex);
    Settings* p = Find(hSettings);
    if (p == nullptr) return pm::VKDM_ERR_HANDLE;
    // Nothing is reset; the answer only tells whether hdc is the context this handle owns.
    return hdc != nullptr && hdc == p->hdc ? pm::VKDM_OK : pm::VKDM_ERR_PARAM;
}

int WINAPI VKDM_DeleteDC(VKDM_HANDLE hSettings, HDC hdc) {
    Enter(L"VKDM_DeleteDC");
    std::lock_guard<std::mutex> lock(g_mutex);
    Settings* p = Find(hSettings);
    if (p == nullptr) return pm::VKDM_ERR_HANDLE;
    if (hdc == nullptr || hdc != p->hdc) return pm::VKDM_ERR_PARAM;
    ::DeleteDC(p->hdc);
    p->hdc = nullptr;
    return pm::VKDM_OK;
}

int WINAPI VKDM_GetDevMode(VKDM_HANDLE hSettings, DEVMODEW* pDevMode, DWORD* pcbSize) {
    Enter(L"VKDM_GetDevMode");
    std::lock_guard<std::mutex> lock(g_mutex);
    Settings* p = Find(hSettings);
    if (p == nullptr) return pm::VKDM_ERR_HANDLE;
    if (pcbSize == nullptr) return pm::VKDM_ERR_PARAM;
    // Both the size check and the memset use this total, so the private bytes are known to fit
    // before they are cleared.
    const DWORD cbNeeded = sizeof(DEVMODEW) + kPrivateBytes;
    if (pDevMode == nullptr || *pcbSize < cbNeeded) {
        *pcbSize = cbNeeded;
        return pm::VKDM_ERR_SIZE;
    }
    std::memset(pDevMode, 0, cbNeeded);
    // Device names longer than 31 characters are cut, because dmDeviceName has room for 32
    // including the terminator.
    lstrcpynW(pDevMode->dmDeviceName, p->strPrinter.c_str(), CCHDEVICENAME);
    pDevMode->dmSpecVersion = DM_SPECVERSION;
    pDevMode->dmSize = sizeof(DEVMODEW);
    pDevMode->dmDriverExtra = kPrivateBytes;
    pDevMode->dmFields = DM_ORIENTATION;
    pDevMode->dmOrientation = p->dmOrientation;
    *pcbSize = cbNeeded;
    return static_cast<int>(cbNeeded);
}

int WINAPI VKDM_UpdateDevMode(VKDM_HANDLE hSettings, const DEVMODEW* pDevMode) {
    Enter(L"VKDM_UpdateDevMode");
    std::lock_guard<std::mutex> lock(g_mutex);
    Settings* p = Find(hSettings);
    if (p == nullptr) return pm::VKDM_ERR_HANDLE;
    // dmSize must match this build's DEVMODEW exactly; a structure of another size is refused
    // before its other fields are read.
    if (pDevMode == nullptr || pDevMode->dmSize != sizeof(DEVMODEW)) return pm::VKDM_ERR_PARAM;
    if ((pDevMode->dmFields & DM_ORIENTATION) != 0) p->dmOrientation = pDevMode->dmOrientation;
    return pm::VKDM_OK;
}

int WINAPI VKDM_Close(VKDM_HANDLE hSettings) {
    // Exempt from the fault control, so handles opened earlier can still be released while "Fault"
    // is set.
    Enter(L"VKDM_Close", false);
    Settings* p = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        p = Find(hSettings);
        if (p == nullptr) return pm::VKDM_ERR_HANDLE;
        // Once erased, the handle is unknown to every other call, and a call already using it has
        // finished because it held the mutex. That is why the object can be destroyed after the
        // lock is dropped, and why a second close gets VKDM_ERR_HANDLE.
        g_setHandles.erase(p);
    }
    if (p->hdc != nullptr) ::DeleteDC(p->hdc);
    delete p;
    AdjustOpenHandles(-1);
    return pm::VKDM_OK;
}

}  // extern "C"
