/*
 * Binds the registry helper library that belongs to a printer driver and passes registry calls to
 * it by ordinal. BindDriverHelper finds the driver's files, derives the library path, resolves the
 * ordinals and publishes the result in one shared binding; until then the Helper functions refuse
 * their calls. Each of them holds the binding's lock shared while the helper runs, and binding and
 * unbinding take it exclusively, so the library is not unloaded under a running call. A
 * HelperKeyHandle carries the number of its binding, which rejects keys left from an earlier one.
 * CDriverDataKey reads driver data through a direct key and falls back to a second one.
 */
#include "shared/driver_helper.h"

#include <winspool.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "shared/fault_guard.h"
#include "shared/outside_library.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {

namespace {

using PFN_HELPER_CREATEKEY = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY,
                                           LPDWORD);
using PFN_HELPER_OPENKEY = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
using PFN_HELPER_QUERYVALUE = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
using PFN_HELPER_CLOSEKEY = LONG(WINAPI*)(HKEY);

// Every one of these must be exported or the library is not bound. Only four are called:
// 2 create key, 4 open key and 11 query value of the wide set, 7 close key of the ANSI set.
constexpr WORD kWideOrdinals[] = {2, 4, 6, 9, 11, 13, 15, 17, 19};
// Not in numeric order: ordinal 7 stands at index 9, which kAnsiCloseKey relies on.
constexpr WORD kAnsiOrdinals[] = {1, 3, 5, 8, 10, 12, 14, 16, 18, 7, 20};
// These index the ordinal tables and equally the address arrays, which BindDriverHelper fills in
// the same order. Moving an entry in a table means changing its index here.
constexpr size_t kWideCreateKey = 0;   // ordinal 2
constexpr size_t kWideOpenKey = 1;     // ordinal 4
constexpr size_t kWideQueryValue = 4;  // ordinal 11
constexpr size_t kAnsiCloseKey = 9;    // ordinal 7

constexpr wchar_t kDriverInfoSection[] = L"User Mode Printer Driver Information";
constexpr wchar_t kHelperKeyName[] = L"VKAUDF01";
constexpr wchar_t kDefaultHelperFile[] = L"QAUDF1.DLL";
// Longest file name accepted; HelperLibraryPath reads into a larger buffer to notice a longer one.
constexpr DWORD kMaxHelperFileChars = 64;

// Everything but the lock itself is read and written under m_lock. m_bRedirect is true only while
// the module is loaded and both arrays are filled, so testing it is enough before a call.
class CDriverHelperBinding {
public:
    SRWLOCK m_lock = SRWLOCK_INIT;
    CScopedModule m_hModule;
    std::wstring m_strPath;
    FARPROC m_apfnWide[std::size(kWideOrdinals)] = {};
    FARPROC m_apfnAnsi[std::size(kAnsiOrdinals)] = {};
    bool m_bRedirect = false;
    unsigned int m_nBinding = 0;      // number of the active binding, 0 = none
    // Not reset by UnbindDriverHelper, so the next binding gets a new number and old key handles
    // do not match it.
    unsigned int m_nLastBinding = 0;  // last number handed out
};

// Made once and never destroyed: the library is not freed while the process exits, when
// freeing libraries is no longer safe.
CDriverHelperBinding& Binding() {
    // The language runs this initialisation once even when several threads arrive together.
    static CDriverHelperBinding* s_pBinding = new CDriverHelperBinding;
    return *s_pBinding;
}

// Lets helper calls run side by side. A slim reader/writer lock cannot be taken twice by one
// thread, so code holding it must not call IsDriverHelperBound or another function here that
// locks.
class CSharedLock {
public:
    explicit CSharedLock(SRWLOCK& lock) : m_pLock(&lock) { ::AcquireSRWLockShared(m_pLock); }
    ~CSharedLock() { ::ReleaseSRWLockShared(m_pLock); }
    // A copy would release the lock a second time.
    CSharedLock(const CSharedLock&) = delete;
    CSharedLock& operator=(const CSharedLock&) = delete;

private:
    SRWLOCK* m_pLock;
};

// Waits until the helper calls in progress have returned and holds off new ones while the binding
// changes.
class CExclusiveLock {
public:
    explicit CExclusiveLock(SRWLOCK& lock) : m_pLock(&lock) { ::AcquireSRWLockExclusive(m_pLock); }
    ~CExclusiveLock() { ::ReleaseSRWLockExclusive(m_pLock); }
    CExclusiveLock(const CExclusiveLock&) = delete;
    CExclusiveLock& operator=(const CExclusiveLock&) = delete;

private:
    SRWLOCK* m_pLock;
};

// Nothing checks the type: Fn must be the signature, calling convention included, of the ordinal
// the address came from.
template <class Fn>
Fn EntryPoint(FARPROC pfn) {
    // Through the generic function pointer type, which converts to any other without warning.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(pfn));
}

// Runs one call of the helper under the fault guard: a fault escaping from it gives
// ERROR_NOACCESS and the trace line "Exception Error : " + the operation's name.
template <class Fn>
LONG GuardedHelperCall(const wchar_t* pszOperation, Fn&& fn) {
    LONG lResult = ERROR_NOACCESS;
    // lResult is assigned only when fn returns, so a fault leaves no half-made result.
    if (!Guarded([&] { lResult = fn(); })) {
        CTraceScope trace(L"DriverHelper");
        trace.Write(L"Exception Error : %s\n", pszOperation);
        return ERROR_NOACCESS;
    }
    return lResult;
}

// The helper is handed its own copy of a path: it takes the path as the registry call does but
// is not trusted to leave the caller's text alone.
const wchar_t* CopyOf(const wchar_t* psz, std::wstring& strCopy) {
    // Null is passed on as null, since registry functions give it a meaning of its own. The result
    // points into strCopy, which the callers therefore declare outside the guarded call.
    if (psz == nullptr) return nullptr;
    strCopy = psz;
    return strCopy.c_str();
}

// A text stays empty when the driver information has no such file; HelperLibraryPath copes with
// either being empty.
struct DriverFiles {
    std::wstring strDriverPath;
    std::wstring strDataFile;
};

bool FindPrinterDriverFiles(const std::wstring& strPrinterName, DriverFiles& files) {
    CScopedPrinter printer = OpenPrinterForUse(strPrinterName);
    if (!printer.IsValid()) return false;
    std::string info = GetPrinterDriverInfo(printer.Get(), 3);
    // A result too short for the structure counts as a failure, before any field is read.
    if (info.size() < sizeof(DRIVER_INFO_3W)) return false;
    const DRIVER_INFO_3W* pInfo = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
    // The structure's pointers lead into the buffer, so the texts are copied before info is
    // destroyed.
    if (pInfo->pDriverPath != nullptr) files.strDriverPath = pInfo->pDriverPath;
    if (pInfo->pDataFile != nullptr) files.strDataFile = pInfo->pDataFile;
    return true;
}

// Searches the drivers installed on this machine for the current environment; the first one with
// the name is taken.
bool FindNamedDriverFiles(const std::wstring& strDriverName, DriverFiles& files) {
    // Aligned for the structures the buffer holds. A driver added between the size query and
    // the enumeration makes the buffer too small: asked again a few times.
    std::vector<DRIVER_INFO_2W> buf;
    DWORD dwCount = 0;
    bool bEnumerated = false;
    for (int nTry = 0; nTry < 3 && !bEnumerated; ++nTry) {
        DWORD cbNeeded = 0;
        ::EnumPrinterDriversW(nullptr, nullptr, 2, nullptr, 0, &cbNeeded, &dwCount);
        // Nothing to enumerate, or the size query itself failed.
        if (cbNeeded == 0) return false;
        // Rounded up to whole structures, as the texts follow them in the same buffer. With
        // 48-byte structures and 1000 bytes needed this is 1000 / 48 + 1 = 21 elements, 1008
        // bytes.
        buf.assign(cbNeeded / sizeof(DRIVER_INFO_2W) + 1, DRIVER_INFO_2W{});
        bEnumerated = ::EnumPrinterDriversW(nullptr, nullptr, 2, reinterpret_cast<BYTE*>(buf.data()),
                                            static_cast<DWORD>(buf.size() * sizeof(DRIVER_INFO_2W)), &cbNeeded,
                                            &dwCount) != FALSE;
    }
    if (!bEnumerated) return false;
    // The second test keeps the index inside the buffer whatever count was reported.
    for (DWORD i = 0; i < dwCount && i < buf.size(); ++i) {
        const DRIVER_INFO_2W& info = buf[i];
        if (info.pName == nullptr || !EqualsNoCase(info.pName, strDriverName)) continue;
        if (info.pDriverPath != nullptr) files.strDriverPath = info.pDriverPath;
        if (info.pDataFile != nullptr) files.strDataFile = info.pDataFile;
        return true;
    }
    return false;
}

// The helper library's path from the driver's files; false when the data file names one that
// does not fit the key's 64 characters (a cut name would be another file).
bool HelperLibraryPath(const DriverFiles& files, std::wstring& strPath) {
    const size_t nSlash = files.strDriverPath.rfind(L'\\');
    // "C:\Drivers\DRV.DLL" gives "C:\Drivers"; a path without a backslash gives an empty folder,
    // and the result is then the bare file name.
    const std::wstring strDir = nSlash == std::wstring::npos ? std::wstring() : files.strDriverPath.substr(0, nSlash);
    std::wstring strFile;
    if (!files.strDataFile.empty()) {
        // Room for 65 characters and the null. A name of 70 characters comes back cut to 65, which
        // is over 64 and refused; with room for only 64 it would look like a name that just fits.
        wchar_t szFile[kMaxHelperFileChars + 2] = {};
        DWORD nChars = ::GetPrivateProfileStringW(kDriverInfoSection, kHelperKeyName, L"", szFile,
                                                  kMaxHelperFileChars + 2, files.strDataFile.c_str());
        if (nChars > kMaxHelperFileChars) return false;
        strFile.assign(szFile, nChars);
    }
    // Used when the driver has no data file as well as when the file does not name a helper.
    if (strFile.empty()) strFile = kDefaultHelperFile;
    strPath = strDir.empty() ? strFile : strDir + L"\\" + strFile;
    return true;
}

}  // namespace

// Returns 1 when a helper is bound, 0 when none is to be bound (older system or empty name) and -1
// on failure. An existing binding is kept whatever name is passed, so changing to another driver
// needs UnbindDriverHelper first.
int BindDriverHelper(int nKind, const std::wstring& strName) {
    CTraceScope trace(L"BindDriverHelper");
    if (IsDriverHelperBound()) return 1;

    const OsVersion version = QueryOsVersion();
    if (!version.bQueried || !version.bNT || version.dwMajor < 5) {
        trace.Write(L"not an NT 5 or later system\n");
        return 0;
    }
    if (strName.empty()) {
        trace.Write(L"no name\n");
        return 0;
    }

    DriverFiles files;
    bool bFound = false;
    // Any other kind leaves bFound false and ends in -1.
    if (nKind == DRIVER_HELPER_BY_PRINTER) {
        bFound = FindPrinterDriverFiles(strName, files);
    } else if (nKind == DRIVER_HELPER_BY_DRIVER) {
        bFound = FindNamedDriverFiles(strName, files);
    }
    if (!bFound) {
        trace.Write(L"Error : no driver information (kind %d) for %s\n", nKind, strName.c_str());
        return -1;
    }
    std::wstring strPath;
    if (!HelperLibraryPath(files, strPath)) {
        trace.Write(L"Error : over-long %s in %s\n", kHelperKeyName, files.strDataFile.c_str());
        return -1;
    }
    // The search, the load and the lookups run without the lock, so they do not hold up other
    // threads. Until the module is moved into the binding, each return below frees it.
    CScopedModule module = LoadOutsideLibrary(strPath);
    if (!module.IsValid()) {
        trace.Write(L"Error : LoadLibrary %s : %u\n", strPath.c_str(), static_cast<unsigned>(::GetLastError()));
        return -1;
    }
    // Collected in local arrays, so that a library lacking one of the 20 ordinals leaves the
    // shared binding untouched.
    FARPROC apfnWide[std::size(kWideOrdinals)] = {};
    FARPROC apfnAnsi[std::size(kAnsiOrdinals)] = {};
    for (size_t i = 0; i < std::size(kWideOrdinals); ++i) {
        apfnWide[i] = ::GetProcAddress(module.Get(), MAKEINTRESOURCEA(kWideOrdinals[i]));
        if (apfnWide[i] == nullptr) {
            trace.Write(L"Error : ordinal %u missing in %s\n", static_cast<unsigned>(kWideOrdinals[i]), strPath.c_str());
            return -1;
        }
    }
    for (size_t i = 0; i < std::size(kAnsiOrdinals); ++i) {
        apfnAnsi[i] = ::GetProcAddress(module.Get(), MAKEINTRESOURCEA(kAnsiOrdinals[i]));
        if (apfnAnsi[i] == nullptr) {
            trace.Write(L"Error : ordinal %u missing in %s\n", static_cast<unsigned>(kAnsiOrdinals[i]), strPath.c_str());
            return -1;
        }
    }

    CDriverHelperBinding& binding = Binding();
    CExclusiveLock lock(binding.m_lock);
    // The test at the top was made without this lock and may be out of date. The lock is the
    // younger local, so it is released before the surplus module is freed.
    if (binding.m_bRedirect) return 1;  // bound by another thread meanwhile; this load is freed
    binding.m_hModule = std::move(module);
    binding.m_strPath = strPath;
    std::copy(std::begin(apfnWide), std::end(apfnWide), binding.m_apfnWide);
    std::copy(std::begin(apfnAnsi), std::end(apfnAnsi), binding.m_apfnAnsi);
    // Skips 0 when the counter wraps, because 0 stands for no binding.
    if (++binding.m_nLastBinding == 0) binding.m_nLastBinding = 1;
    binding.m_nBinding = binding.m_nLastBinding;
    binding.m_bRedirect = true;
    trace.Write(L"bound %s\n", strPath.c_str());
    return 1;
}

// Keys opened through the helper should be closed before this: it does not close them, and their
// handles are refused afterwards.
void UnbindDriverHelper() {
    CDriverHelperBinding& binding = Binding();
    CExclusiveLock lock(binding.m_lock);
    if (!binding.m_bRedirect && !binding.m_hModule.IsValid()) return;
    binding.m_bRedirect = false;
    binding.m_nBinding = 0;
    std::fill(std::begin(binding.m_apfnWide), std::end(binding.m_apfnWide), nullptr);
    std::fill(std::begin(binding.m_apfnAnsi), std::end(binding.m_apfnAnsi), nullptr);
    binding.m_strPath.clear();
    // Last, when no address into the library is left, and still under the exclusive lock.
    binding.m_hModule.Reset();
}

bool IsDriverHelperBound() {
    CDriverHelperBinding& binding = Binding();
    CSharedLock lock(binding.m_lock);
    // True only for this moment, as another thread may unbind after the lock is released. The
    // Helper functions therefore test again under their own lock.
    return binding.m_bRedirect;
}

std::wstring BoundDriverHelperPath() {
    CDriverHelperBinding& binding = Binding();
    CSharedLock lock(binding.m_lock);
    // Returns a copy made under the lock; it is empty when nothing is bound.
    return binding.m_strPath;
}

unsigned int DriverHelperBinding() {
    CDriverHelperBinding& binding = Binding();
    CSharedLock lock(binding.m_lock);
    return binding.m_nBinding;
}

// The arguments go to the helper in the order of the registry call, and only the path is copied.
// The caller gets a bare HKEY without a binding number and has to make sure it is closed under the
// same binding; HelperOpenOrCreate records the number.
LONG HelperCreateKey(HKEY hKey, const wchar_t* pszSubKey, DWORD dwReserved, wchar_t* pszClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES pSecurity, HKEY* phResult, DWORD* pdwDisposition) {
    CDriverHelperBinding& binding = Binding();
    CSharedLock lock(binding.m_lock);
    FARPROC pfn = binding.m_bRedirect ? binding.m_apfnWide[kWideCreateKey] : nullptr;
    // Tells the caller that no helper is bound, in which case nothing was called and the output
    // arguments are untouched.
    if (pfn == nullptr) return ERROR_INVALID_ACCESS;
    std::wstring strPath;
    return GuardedHelperCall(L"HelperCreateKey", [&] {
        return EntryPoint<PFN_HELPER_CREATEKEY>(pfn)(hKey, CopyOf(pszSubKey, strPath), dwReserved, pszClass,
                                                     dwOptions, samDesired, pSecurity, phResult, pdwDisposition);
    });
}

// Works as HelperCreateKey does, with a bare key as the result, but through the entry for opening.
LONG HelperOpenKey(HKEY hKey, const wchar_t* pszSubKey, DWORD dwOptions, REGSAM samDesired, HKEY* phResult) {
    CDriverHelperBinding& binding = Binding();
    CSharedLock lock(binding.m_lock);
    FARPROC pfn = binding.m_bRedirect ? binding.m_apfnWide[kWideOpenKey] : nullptr;
    if (pfn == nullptr) return ERROR_INVALID_ACCESS;
    std::wstring strPath;
    return GuardedHelperCall(L"HelperOpenKey", [&] {
        return EntryPoint<PFN_HELPER_OPENKEY>(pfn)(hKey, CopyOf(pszSubKey, strPath), dwOptions, samDesired, phResult);
    });
}

// The type, data and size pointers go straight to the helper, so the size at pcbData must match
// the buffer at pData.
LONG HelperQueryValue(HKEY hKey, const wchar_t* pszName, DWORD* pdwReserved, DWORD* pdwType, BYTE* pData,
                      DWORD* pcbData) {
    CDriverHelperBinding& binding = Binding();
    CSharedLock lock(binding.m_lock);
    FARPROC pfn = binding.m_bRedirect ? binding.m_apfnWide[kWideQueryValue] : nullptr;
    if (pfn == nullptr) return ERROR_INVALID_ACCESS;
    std::wstring strName;
    return GuardedHelperCall(L"HelperQueryValue", [&] {
        return EntryPoint<PFN_HELPER_QUERYVALUE>(pfn)(hKey, CopyOf(pszName, strName), pdwReserved, pdwType, pData,
                                                      pcbData);
    });
}

LONG HelperCloseKey(HKEY hKey) {
    CDriverHelperBinding& binding = Binding();
    CSharedLock lock(binding.m_lock);
    // Closing takes no text, and its entry is in the ANSI set, hence the other array.
    FARPROC pfn = binding.m_bRedirect ? binding.m_apfnAnsi[kAnsiCloseKey] : nullptr;
    if (pfn == nullptr) return ERROR_INVALID_ACCESS;
    return GuardedHelperCall(L"HelperCloseKey", [&] { return EntryPoint<PFN_HELPER_CLOSEKEY>(pfn)(hKey); });
}

bool HelperOpenOrCreate(HKEY hRoot, const std::wstring& strPath, bool bCreate, REGSAM samDesired,
                        HelperKeyHandle& key, DWORD* pdwDisposition, LONG& lResult) {
    // Emptied first, so a caller does not keep an old key when this fails.
    key = {};
    CDriverHelperBinding& binding = Binding();
    CSharedLock lock(binding.m_lock);
    // False means that no helper was there to ask, and lResult is not set. True means the helper
    // was called, and lResult tells whether it succeeded.
    if (!binding.m_bRedirect) return false;
    std::wstring strCopy = strPath;
    HKEY hKey = nullptr;
    if (bCreate) {
        DWORD dwDisposition = 0;
        lResult = GuardedHelperCall(L"HelperCreateKey", [&] {
            return EntryPoint<PFN_HELPER_CREATEKEY>(binding.m_apfnWide[kWideCreateKey])(
                hRoot, strCopy.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, samDesired, nullptr, &hKey,
                &dwDisposition);
        });
        // Starts at 0, which the caller sees if the helper reports nothing. Opening does not touch
        // *pdwDisposition.
        if (pdwDisposition != nullptr) *pdwDisposition = dwDisposition;
    } else {
        lResult = GuardedHelperCall(L"HelperOpenKey", [&] {
            return EntryPoint<PFN_HELPER_OPENKEY>(binding.m_apfnWide[kWideOpenKey])(hRoot, strCopy.c_str(), 0,
                                                                                   samDesired, &hKey);
        });
    }
    // The number is read under the same lock as the call, so it is that of the binding that opened
    // the key. On failure the key stays empty, whatever the helper left in hKey.
    if (lResult == ERROR_SUCCESS) key = {hKey, binding.m_nBinding};
    return true;
}

LONG HelperQueryValueOf(const HelperKeyHandle& key, const wchar_t* pszName, DWORD* pdwType, BYTE* pData,
                        DWORD* pcbData) {
    CDriverHelperBinding& binding = Binding();
    CSharedLock lock(binding.m_lock);
    // A key opened under binding 1 is refused once that is unbound, and still after a new bind,
    // whose number is 2. Without the number, one library could be given a key of another.
    if (!binding.m_bRedirect || key.nBinding != binding.m_nBinding) return ERROR_INVALID_HANDLE;
    std::wstring strName;
    return GuardedHelperCall(L"HelperQueryValue", [&] {
        return EntryPoint<PFN_HELPER_QUERYVALUE>(binding.m_apfnWide[kWideQueryValue])(
            key.hKey, CopyOf(pszName, strName), nullptr, pdwType, pData, pcbData);
    });
}

LONG HelperCloseKeyOf(const HelperKeyHandle& key) {
    CDriverHelperBinding& binding = Binding();
    CSharedLock lock(binding.m_lock);
    // The helper is not called for a key of an earlier binding, so such a key stays unclosed.
    if (!binding.m_bRedirect || key.nBinding != binding.m_nBinding) return ERROR_INVALID_HANDLE;
    return GuardedHelperCall(L"HelperCloseKey",
                             [&] { return EntryPoint<PFN_HELPER_CLOSEKEY>(binding.m_apfnAnsi[kAnsiCloseKey])(key.hKey); });
}

// --- Driver data read directly first ------------------------------------------------------------

std::wstring OrderingKeyPath(const std::wstring& strDriverName) {
    // The name becomes part of one key name: a name that would reach another key gives none.
    if (strDriverName.empty() || strDriverName.find_first_of(std::wstring(L"\\\0", 2)) != std::wstring::npos) {
        // The length 2 keeps the null character in the set searched for. The empty path returned
        // makes CDriverDataKey::Open fail, so the readers below fall back to their defaults.
        return {};
    }
    // The driver name "ABC" gives Software\VOREK\ABC IO_URL, below HKEY_LOCAL_MACHINE when passed
    // to CDriverDataKey::Open.
    return L"Software\\VOREK\\" + strDriverName + L" IO_URL";
}

bool CDriverDataKey::Open(const std::wstring& strPath) {
    CTraceScope trace(L"CDriverDataKey::Open");
    // Both keys are closed first, so at most one is open afterwards and the object can be used
    // again for another path.
    Close();
    if (strPath.empty()) {
        trace.Write(L"Error : no key path\n");
        return false;
    }
    if (m_keyDirect.Open(HKEY_LOCAL_MACHINE, strPath, false, KEY_READ)) return true;
    // Tried after any failure of the direct key, not only when it is missing.
    if (m_keyRedirected.Open(HKEY_LOCAL_MACHINE, strPath, false, KEY_READ)) return true;
    trace.Write(L"Error : cannot open %s : %u\n", strPath.c_str(), static_cast<unsigned>(::GetLastError()));
    return false;
}

std::wstring CDriverDataKey::ReadString(const wchar_t* pszName, const std::wstring& strDefault,
                                        DWORD cbSizeHint) const {
    // The choice was made in Open: a value missing from an open direct key gives that key's result
    // and is not looked for in the other one.
    if (m_keyDirect.IsOpen()) return m_keyDirect.ReadString(pszName, strDefault, cbSizeHint);
    return m_keyRedirected.ReadString(pszName, strDefault, cbSizeHint);
}

DWORD CDriverDataKey::ReadDword(const wchar_t* pszName, DWORD dwDefault) const {
    if (m_keyDirect.IsOpen()) return m_keyDirect.ReadDword(pszName, dwDefault);
    return m_keyRedirected.ReadDword(pszName, dwDefault);
}

void CDriverDataKey::Close() {
    m_keyDirect.Close();
    m_keyRedirected.Close();
}

std::wstring ReadDriverDataString(const std::wstring& strPath, const wchar_t* pszName, const std::wstring& strDefault,
                                  DWORD cbSizeHint) {
    CDriverDataKey key;
    // A key that cannot be opened gives the default, so the caller cannot tell it from a stored
    // value equal to the default. Each call opens and closes the key; several values of one path
    // are better read through one CDriverDataKey.
    if (!key.Open(strPath)) return strDefault;
    return key.ReadString(pszName, strDefault, cbSizeHint);
}

DWORD ReadDriverDataDword(const std::wstring& strPath, const wchar_t* pszName, DWORD dwDefault) {
    CDriverDataKey key;
    if (!key.Open(strPath)) return dwDefault;
    return key.ReadDword(pszName, dwDefault);
}

}  // namespace pm
