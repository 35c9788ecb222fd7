// The driver helper binding: the driver's user-mode helper library (QAUDF1.DLL or the file its
// data file names) can reach driver data that a plain registry read cannot. While it is bound,
// RedirectedRegKey opens, creates, reads and closes keys through it.
//
// The binding is process-wide: BindDriverHelper loads the library and binds every entry point
// by ordinal, UnbindDriverHelper releases it. Binding again while bound does nothing, and one
// Unbind ends the binding whatever number of Bind calls preceded it. A short lock keeps the
// library loaded while a redirected call runs on another thread.
#pragma once
#include <windows.h>

#include <string>

#include "shared/reg_key.h"

namespace pm {

// Kinds of name BindDriverHelper takes.
constexpr int DRIVER_HELPER_BY_PRINTER = 1;
constexpr int DRIVER_HELPER_BY_DRIVER = 2;

// Binds the helper library of a printer's driver (kind 1) or of a driver (kind 2, matched
// without regard to case among the installed drivers). Returns 1 when bound (or already bound),
// 0 on a system older than NT 5 or for an empty name, -1 when the library cannot be found,
// loaded or lacks an entry point (the binding then stays off).
int BindDriverHelper(int nKind, const std::wstring& strName);
// Releases the library and switches the redirection off. Harmless when not bound.
void UnbindDriverHelper();
bool IsDriverHelperBound();
// The path of the bound library; empty when not bound.
std::wstring BoundDriverHelperPath();

// The four redirected registry calls, with the arguments of the calls they replace
// (RegCreateKeyExW, RegOpenKeyExW, RegQueryValueExW, RegCloseKey). Each answers error 12
// (ERROR_INVALID_ACCESS) when no helper is bound, and error 998 (ERROR_NOACCESS, with a trace
// line) when a fault escapes from the helper; the helper's own call runs under the fault guard.
LONG HelperCreateKey(HKEY hKey, const wchar_t* pszSubKey, DWORD dwReserved, wchar_t* pszClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES pSecurity, HKEY* phResult, DWORD* pdwDisposition);
LONG HelperOpenKey(HKEY hKey, const wchar_t* pszSubKey, DWORD dwOptions, REGSAM samDesired, HKEY* phResult);
LONG HelperQueryValue(HKEY hKey, const wchar_t* pszName, DWORD* pdwReserved, DWORD* pdwType, BYTE* pData,
                      DWORD* pcbData);
LONG HelperCloseKey(HKEY hKey);

// Used by RedirectedRegKey. HelperOpenOrCreate opens (or creates) through the helper when one
// is bound: false when none is (nothing done), else true with the call's result in lResult and,
// on success, the handle tagged with the binding that gave it.
bool HelperOpenOrCreate(HKEY hRoot, const std::wstring& strPath, bool bCreate, REGSAM samDesired,
                        HelperKeyHandle& key, DWORD* pdwDisposition, LONG& lResult);
// Calls on a tagged handle: ERROR_INVALID_HANDLE when its binding has ended (the handle is then
// dropped, never passed to a library that is gone).
LONG HelperQueryValueOf(const HelperKeyHandle& key, const wchar_t* pszName, DWORD* pdwType, BYTE* pData,
                        DWORD* pcbData);
LONG HelperCloseKeyOf(const HelperKeyHandle& key);
// The number of the active binding (a new one for every successful bind); 0 when not bound.
unsigned int DriverHelperBinding();

// Machine-wide driver data that may be reachable only through the helper.
// The driver's ordering key "Software\VOREK\<driver name> IO_URL".
std::wstring OrderingKeyPath(const std::wstring& strDriverName);
// The common library error flags.
inline constexpr wchar_t kHlxCommonKeyPath[] = L"Software\\VOREK\\HLX3\\HLXCommon";

// A key of HKEY_LOCAL_MACHINE opened for reading directly, and only when that fails through the
// driver helper. A value missing from the key that opened is not looked for on the other path.
class CDriverDataKey {
public:
    bool Open(const std::wstring& strPath);
    bool IsOpen() const { return m_keyDirect.IsOpen() || m_keyRedirected.IsOpen(); }
    bool IsRedirected() const { return !m_keyDirect.IsOpen() && m_keyRedirected.IsRedirected(); }
    std::wstring ReadString(const wchar_t* pszName, const std::wstring& strDefault = std::wstring(),
                            DWORD cbSizeHint = 0) const;
    DWORD ReadDword(const wchar_t* pszName, DWORD dwDefault) const;
    void Close();

private:
    RegKey m_keyDirect;
    RedirectedRegKey m_keyRedirected;
};

// One-value forms of CDriverDataKey: the default when the key or the value is missing.
std::wstring ReadDriverDataString(const std::wstring& strPath, const wchar_t* pszName,
                                  const std::wstring& strDefault = std::wstring(), DWORD cbSizeHint = 0);
DWORD ReadDriverDataDword(const std::wstring& strPath, const wchar_t* pszName, DWORD dwDefault);

}  // namespace pm
