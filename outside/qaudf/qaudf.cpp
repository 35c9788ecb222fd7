// QAUDF1.DLL stand-in: the printer driver's user-mode helper library, which the monitoring
// system binds by ordinal to reach driver data (shared/driver_helper.h).
//
// Store: the helper serves keys from a registry subtree of its own, never the keys it is asked
// for. A key asked for below HKEY_LOCAL_MACHINE is looked up at
// HKEY_LOCAL_MACHINE\Software\VorekStandIn\QAUDF\<path>, one below HKEY_CURRENT_USER at
// HKEY_CURRENT_USER\Software\VorekStandIn\QAUDF\<path>; other predefined roots are not served.
// A test can therefore place values that are visible only through the helper, and tell by the
// value read which way a reader went. The handles handed out are real registry handles of that
// subtree, so a handle the helper gave out may be passed back as the root of a further call.
//
// Served ordinals, each with the arguments of the registry call it replaces: 2 create key
// (RegCreateKeyExW), 4 open key (RegOpenKeyExW), 11 query value (RegQueryValueExW), 7 close key
// (RegCloseKey). Every other ordinal exists only because the binding requires it and answers
// ERROR_CALL_NOT_IMPLEMENTED; they are cdecl so that a caller passing any arguments keeps its
// stack. QAUDF1PART.DLL is built from this source without ordinal 20.
//
// Control: DWORD "Fault" under HKEY_CURRENT_USER\Software\VorekStandIn\QAUDF Control makes every
// served call fault before it is served: 1 an access violation that escapes, 2 one the library
// handles itself (IsBadReadPtr on an unmapped address), after which the call is served.
#include <windows.h>

#include <string>

#include "outside/standin_control.h"

namespace {

constexpr wchar_t kStoreRoot[] = L"Software\\VorekStandIn\\QAUDF";
constexpr wchar_t kControlKey[] = L"Software\\VorekStandIn\\QAUDF Control";

void Enter() {
    const DWORD dwFault = standin::CControlKey(kControlKey).ReadDword(L"Fault", 0);
    if (dwFault == 1) *static_cast<volatile int*>(nullptr) = 0;
    if (dwFault == 2) ::IsBadReadPtr(reinterpret_cast<const void*>(static_cast<ULONG_PTR>(0x10)), sizeof(int));
}

bool IsPredefinedKey(HKEY hKey) {
    // The predefined handles are the small range of values from 0x80000000 (sign-extended on
    // 64-bit systems) upwards.
    const LONG_PTR nKey = reinterpret_cast<LONG_PTR>(hKey);
    const LONG_PTR nFirst = reinterpret_cast<LONG_PTR>(HKEY_CLASSES_ROOT);
    return nKey >= nFirst && nKey < nFirst + 0x100;
}

// The real root and path in the store for a root and sub path asked for; false when the root
// is a predefined key the store does not serve.
bool MapToStore(HKEY hKey, const wchar_t* pszSubKey, HKEY& hReal, std::wstring& strPath) {
    std::wstring strSub = pszSubKey != nullptr ? pszSubKey : L"";
    while (!strSub.empty() && strSub.front() == L'\\') strSub.erase(0, 1);
    if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER) {
        hReal = hKey;
        strPath = kStoreRoot;
        if (!strSub.empty()) strPath += L"\\" + strSub;
        return true;
    }
    if (hKey == nullptr || IsPredefinedKey(hKey)) return false;
    hReal = hKey;  // a handle of the store handed out earlier
    strPath = strSub;
    return true;
}

}  // namespace

extern "C" {

LONG WINAPI QaCreateKeyW(HKEY hKey, LPCWSTR pszSubKey, DWORD dwReserved, LPWSTR pszClass, DWORD dwOptions,
                         REGSAM samDesired, LPSECURITY_ATTRIBUTES pSecurity, PHKEY phResult, LPDWORD pdwDisposition) {
    Enter();
    HKEY hReal = nullptr;
    std::wstring strPath;
    if (phResult == nullptr) return ERROR_INVALID_PARAMETER;
    if (!MapToStore(hKey, pszSubKey, hReal, strPath)) return ERROR_INVALID_HANDLE;
    return ::RegCreateKeyExW(hReal, strPath.c_str(), dwReserved, pszClass, dwOptions, samDesired, pSecurity, phResult,
                             pdwDisposition);
}

LONG WINAPI QaOpenKeyW(HKEY hKey, LPCWSTR pszSubKey, DWORD dwOptions, REGSAM samDesired, PHKEY phResult) {
    Enter();
    HKEY hReal = nullptr;
    std::wstring strPath;
    if (phResult == nullptr) return ERROR_INVALID_PARAMETER;
    if (!MapToStore(hKey, pszSubKey, hReal, strPath)) return ERROR_INVALID_HANDLE;
    return ::RegOpenKeyExW(hReal, strPath.c_str(), dwOptions, samDesired, phResult);
}

LONG WINAPI QaQueryValueW(HKEY hKey, LPCWSTR pszName, LPDWORD pdwReserved, LPDWORD pdwType, LPBYTE pData,
                          LPDWORD pcbData) {
    Enter();
    if (hKey == nullptr) return ERROR_INVALID_HANDLE;
    if (!IsPredefinedKey(hKey)) return ::RegQueryValueExW(hKey, pszName, pdwReserved, pdwType, pData, pcbData);
    // A value of the root itself lives at the root of the store.
    HKEY hReal = nullptr;
    std::wstring strPath;
    if (!MapToStore(hKey, nullptr, hReal, strPath)) return ERROR_INVALID_HANDLE;
    HKEY hStore = nullptr;
    LONG lResult = ::RegOpenKeyExW(hReal, strPath.c_str(), 0, KEY_QUERY_VALUE, &hStore);
    if (lResult != ERROR_SUCCESS) return lResult;
    lResult = ::RegQueryValueExW(hStore, pszName, pdwReserved, pdwType, pData, pcbData);
    ::RegCloseKey(hStore);
    return lResult;
}

LONG WINAPI QaCloseKey(HKEY hKey) {
    Enter();
    if (hKey == nullptr) return ERROR_INVALID_HANDLE;
    if (IsPredefinedKey(hKey)) return ERROR_SUCCESS;  // the roots are not the helper's to close
    return ::RegCloseKey(hKey);
}

LONG __cdecl QaNotServed(void) { return ERROR_CALL_NOT_IMPLEMENTED; }

}  // extern "C"
