#include "settings/target_entry.h"

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <iterator>
#include <utility>
#include <vector>

#include "shared/model_profile.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {

namespace {

constexpr wchar_t kNameValue[] = L"Name";
constexpr wchar_t kSettingValue[] = L"Setting";
constexpr wchar_t kTimerValue[] = L"Timer";
// "Setting" is 0 in an entry in use and is changed to 255 just before DeleteTargetPrnKey removes
// it.
constexpr DWORD kSettingLive = 0;
constexpr DWORD kSettingRemoving = 255;
constexpr DWORD kDefaultTimer = 10;
// "Name" is read with room for 259 characters and the null; a longer stored name would be cut,
// and a cut name could equal another printer's, so it reads as absent instead.
constexpr DWORD kNameSizeHint = 520;
// Longer names than this are not looked for at all.
constexpr size_t kMaxSearchedNameChars = 32767;
// "P" and 16 digits.
constexpr size_t kEntryNameChars = 17;
// CreateTargetPrnKey still tries this index, while CreateMonitoringReg gives up on reaching its
// own limit below. Both limits lie under the largest unsigned long, so neither counter can wrap
// round to 0 and loop for ever.
constexpr unsigned long kLastCreateIndex = 0x7FFFFFFE;
constexpr unsigned long kLastMonitoringIndex = 0xFFFFFFFE;

// The defaults writer of this module; set by the monitoring library at load.
PFN_PR_SET_REG_DEFAULT_VALUE g_pfnDefaultsWriter = nullptr;

// "P" + the index as 16 zero-padded decimal digits.
std::wstring EntryName(unsigned long nIndex) {
    std::wstring strDigits = std::to_wstring(nIndex);
    // The min keeps the subtraction from going below zero, which would ask for a huge run of
    // zeros. Index 12 has two digits and gets 14 zeros: "P0000000000000012".
    return L"P" + std::wstring(16 - std::min<size_t>(16, strDigits.size()), L'0') + strDigits;
}

// Registry key names ignore case, so a lower-case "p" counts as well.
bool IsEntryName(const std::wstring& strName) {
    return strName.size() == kEntryNameChars && (strName[0] == L'P' || strName[0] == L'p') &&
           std::all_of(strName.begin() + 1, strName.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// The length of every entry path of a list: list key, backslash, "P" and 16 digits.
size_t EntryPathChars(bool bNetwork) { return wcslen(TargetListKey(bNetwork)) + 1 + kEntryNameChars; }

// The user's locale-aware comparison without regard to case.
bool EqualsLocaleNoCase(const std::wstring& a, const std::wstring& b) {
    // CompareStringW takes its lengths as int, so a text too long for that is called unequal
    // before the casts. A failed comparison returns 0, which is not CSTR_EQUAL and so also reads
    // as unequal.
    if (a.size() > INT_MAX || b.size() > INT_MAX) return false;
    return ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                            static_cast<int>(b.size())) == CSTR_EQUAL;
}

// Only the letters A to Z are folded.
bool EqualsAsciiNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    auto fold = [](wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// The + 1 is the closing null: a path of 60 characters needs room for 61. Nothing is written when
// it does not fit, so a buffer cleared beforehand stays an empty string.
bool CopyPath(const std::wstring& strPath, wchar_t* pszOut, size_t cchOut) {
    if (pszOut == nullptr || strPath.size() + 1 > cchOut) return false;
    std::copy(strPath.begin(), strPath.end(), pszOut);
    pszOut[strPath.size()] = L'\0';
    return true;
}

// Run first by the functions that hand out a path, so that an early error return leaves an empty
// string and not the caller's old content.
void ClearBuffer(wchar_t* pszOut, size_t cchOut) {
    if (pszOut != nullptr && cchOut > 0) pszOut[0] = L'\0';
}

// The subkey of the list whose "Name" equals strName (locale-aware, without case).
int FindTargetEntry(const std::wstring& strName, bool bNetwork, std::wstring& strSubkey, CTraceScope& trace) {
    strSubkey.clear();
    RegKey list;
    if (!list.Open(HKEY_CURRENT_USER, TargetListKey(bNetwork), false, KEY_READ)) {
        trace.Write(L"Error : cannot open %s : %u\n", TargetListKey(bNetwork), static_cast<unsigned>(::GetLastError()));
        return TARGETKEY_NO_LIST;
    }
    if (strName.empty() || strName.size() > kMaxSearchedNameChars) {
        trace.Write(L"Error : no usable name to look for\n");
        return TARGETKEY_NOT_FOUND;
    }
    for (DWORD dwIndex = 0;; ++dwIndex) {
        std::wstring strEntry = list.EnumSubkey(dwIndex);
        if (strEntry.empty()) break;
        RegKey entry;
        if (!entry.Open(list.Handle(), strEntry, false, KEY_READ)) continue;
        if (IsEntryNamed(entry, strName)) {
            strSubkey = strEntry;
            return TARGETKEY_FOUND;
        }
    }
    trace.Write(L"not found : %s\n", strName.c_str());
    return TARGETKEY_NOT_FOUND;
}

// Errors of OpenPrinter that say nothing about whether the printer exists.
bool IsPassingSpoolerError(DWORD dwError) {
    switch (dwError) {
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_BUSY:
    case ERROR_SERVICE_NOT_ACTIVE:
    case RPC_S_SERVER_UNAVAILABLE:
    case RPC_S_SERVER_TOO_BUSY:
    case RPC_S_CALL_FAILED:
    case RPC_S_CALL_FAILED_DNE:
        return true;
    default:
        return false;
    }
}

bool IsEmptyText(const wchar_t* psz) { return psz == nullptr || *psz == L'\0'; }

// Decides whether a local entry may be deleted, so doubt keeps it: a passing spooler error or a
// failed GetPrinter answers false. It is stale when it has no name, when OpenPrinter fails for
// another reason, or when the printer has no driver or no print processor.
bool IsLocalEntryStale(const std::wstring& strName, CTraceScope& trace) {
    if (strName.empty()) return true;
    std::wstring strPrinter = strName;  // OpenPrinterW takes a non-const name
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    CScopedPrinter printer;
    if (!::OpenPrinterW(strPrinter.data(), printer.Receive(), &defaults)) {
        // Taken before Release, because a later call can overwrite the thread's last error.
        const DWORD dwError = ::GetLastError();
        printer.Release();
        if (IsPassingSpoolerError(dwError)) {
            trace.Write(L"Error : OpenPrinter %s : %u, entry kept\n", strName.c_str(), static_cast<unsigned>(dwError));
            return false;
        }
        return true;
    }
    std::string info = GetPrinterInfo(printer.Get(), 2);
    // An answer shorter than the structure counts as a failed query; the cast below would
    // otherwise read past its end.
    if (info.size() < sizeof(PRINTER_INFO_2W)) {
        trace.Write(L"Error : GetPrinter %s : %u, entry kept\n", strName.c_str(),
                    static_cast<unsigned>(::GetLastError()));
        return false;
    }
    const PRINTER_INFO_2W* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    return IsEmptyText(pInfo->pDriverName) || IsEmptyText(pInfo->pPrintProcessor);
}

// Collects the names up front because deleting a subkey shifts the indexes of those behind it:
// with 0, 1 and 2 present, deleting 0 while counting on to 1 would skip an entry.
std::vector<std::wstring> AllSubkeys(const RegKey& key) {
    std::vector<std::wstring> vecNames;
    for (DWORD dwIndex = 0;; ++dwIndex) {
        std::wstring strName = key.EnumSubkey(dwIndex);
        if (strName.empty()) break;
        vecNames.push_back(std::move(strName));
    }
    return vecNames;
}

// Runs PrSetRegDefaultValue of the model's monitoring library. bRan tells whether it ran; when
// not, the result is 4 (library not found or not loaded) or 5 (no such export).
int RunSetRegDefaultValue(const std::wstring& strPrinterName, const std::wstring& strDriverName,
                          const std::wstring& strPortName, const std::wstring& strModelId, const wchar_t* pszProfile,
                          bool& bRan, CTraceScope& trace) {
    bRan = false;
    std::wstring strLibrary;
    if (!LocateMonitoringDll(strDriverName, strModelId, strPrinterName, strLibrary)) {
        trace.Write(L"Error : no monitoring library for %s / %s\n", strDriverName.c_str(), strModelId.c_str());
        return 4;
    }
    // A full path is loaded as it stands, its dependencies looked for beside it.
    const DWORD dwFlags = strLibrary.find(L'\\') != std::wstring::npos ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
    CScopedModule library(::LoadLibraryExW(strLibrary.c_str(), nullptr, dwFlags));
    if (!library.IsValid()) {
        trace.Write(L"Error : LoadLibrary %s : %u\n", strLibrary.c_str(), static_cast<unsigned>(::GetLastError()));
        return 4;
    }
    FARPROC pfn = ::GetProcAddress(library.Get(), "PrSetRegDefaultValue");
    if (pfn == nullptr) {
        trace.Write(L"Error : no PrSetRegDefaultValue in %s\n", strLibrary.c_str());
        return 5;
    }
    // GetProcAddress returns an untyped pointer, so nothing checks this cast: the five wide
    // strings and __cdecl must match the library's export.
    auto pfnSetDefaults = reinterpret_cast<PFN_PR_SET_REG_DEFAULT_VALUE>(reinterpret_cast<void (*)()>(pfn));
    // Set before the call, because the library's own result may also be 4 or 5; only bRan tells
    // those from the failures above.
    bRan = true;
    int nResult = pfnSetDefaults(strPrinterName.c_str(), strDriverName.c_str(), strPortName.c_str(),
                                 strModelId.c_str(), pszProfile);
    if (nResult != 0) trace.Write(L"Error : PrSetRegDefaultValue : %d\n", nResult);
    return nResult;
}

// Opens each level of the local list key below "Software", creating the ones that are missing.
bool MakeLocalListKey(CTraceScope& trace) {
    static constexpr const wchar_t* kLevels[] = {L"Software\\VOREK", L"Software\\VOREK\\HLX3",
                                                 L"Software\\VOREK\\HLX3\\HLXData", kLocalTargetListKey};
    for (const wchar_t* pszLevel : kLevels) {
        RegKey level;
        // Opening for reading comes first, so a level that exists needs no write access; only one
        // that does not open is created with full access.
        if (!level.Open(HKEY_CURRENT_USER, pszLevel, false, KEY_READ) &&
            !level.Open(HKEY_CURRENT_USER, pszLevel, true, KEY_ALL_ACCESS)) {
            trace.Write(L"Error : cannot open or create %s\n", pszLevel);
            return false;
        }
    }
    return true;
}

// The local entry whose "Name" equals the printer name, A to Z folded.
bool FindMonitoringEntry(const std::wstring& strPrinterName, std::wstring& strSubkey) {
    RegKey list;
    if (!list.Open(HKEY_CURRENT_USER, kLocalTargetListKey, false, KEY_READ)) return false;
    for (DWORD dwIndex = 0;; ++dwIndex) {
        std::wstring strEntry = list.EnumSubkey(dwIndex);
        if (strEntry.empty()) return false;
        if (!IsEntryName(strEntry)) continue;
        RegKey entry;
        if (!entry.Open(list.Handle(), strEntry, false, KEY_READ)) continue;
        std::wstring strStored;
        if (entry.TryReadString(kNameValue, strStored) && EqualsAsciiNoCase(strStored, strPrinterName)) {
            strSubkey = strEntry;
            return true;
        }
    }
}

// Splits an entry path into its list key and entry name; false unless the path is a key
// directly below one of the two list keys.
bool SplitEntryPath(const std::wstring& strPath, std::wstring& strList, std::wstring& strEntry) {
    for (bool bNetwork : {false, true}) {
        const std::wstring strListKey = TargetListKey(bNetwork);
        // The length test comes first so that the index is valid; it also demands at least one
        // character after the backslash.
        if (strPath.size() <= strListKey.size() + 1 || strPath[strListKey.size()] != L'\\') continue;
        if (!EqualsNoCase(strPath.substr(0, strListKey.size()), strListKey)) continue;
        std::wstring strName = strPath.substr(strListKey.size() + 1);
        // The explicit length 2 puts the null character into the searched set along with the
        // backslash. A backslash would mean a deeper key, and an embedded null would cut the name
        // short when it is passed on as a C string.
        if (strName.find_first_of(std::wstring(L"\\\0", 2)) != std::wstring::npos) return false;
        strList = strPath.substr(0, strListKey.size());
        strEntry = std::move(strName);
        return true;
    }
    return false;
}

}  // namespace

const wchar_t* TargetListKey(bool bNetwork) { return bNetwork ? kNetworkTargetListKey : kLocalTargetListKey; }

bool IsEntryNamed(const RegKey& entry, const std::wstring& strName) {
    if (strName.empty() || strName.size() > kMaxSearchedNameChars) return false;
    // Room for the searched name when it is longer than the usual hint: a stored name that does
    // not fit cannot equal it.
    const DWORD cbHint = std::max<DWORD>(kNameSizeHint, static_cast<DWORD>((strName.size() + 1) * sizeof(wchar_t)));
    std::wstring strStored;
    return entry.TryReadString(kNameValue, strStored, cbHint) && EqualsLocaleNoCase(strStored, strName);
}

int GetTargetPrnKey(const std::wstring& strName, bool bNetwork, wchar_t* pszKey, size_t cchKey) {
    CTraceScope trace(L"GetTargetPrnKey");
    ClearBuffer(pszKey, cchKey);
    std::wstring strEntry;
    int nResult = FindTargetEntry(strName, bNetwork, strEntry, trace);
    if (nResult != TARGETKEY_FOUND) return nResult;
    const std::wstring strPath = std::wstring(TargetListKey(bNetwork)) + L"\\" + strEntry;
    // An entry that exists but does not fit the buffer gives the same result as a missing one,
    // with the buffer left empty; the trace tells the two apart.
    if (!CopyPath(strPath, pszKey, cchKey)) {
        trace.Write(L"Error : %s does not fit %u characters\n", strPath.c_str(), static_cast<unsigned>(cchKey));
        return TARGETKEY_NOT_FOUND;
    }
    return TARGETKEY_FOUND;
}

int GetTargetPrnKey(const std::wstring& strName, bool bNetwork, std::wstring& strKey) {
    // The extra element is for the null. On failure the buffer is empty, so strKey is emptied too
    // and no old path survives in it.
    wchar_t szKey[kMaxTargetKeyChars + 1] = {};
    int nResult = GetTargetPrnKey(strName, bNetwork, szKey, std::size(szKey));
    strKey = szKey;
    return nResult;
}

int CreateTargetPrnKey(const std::wstring& strName, bool bNetwork, wchar_t* pszKey, size_t cchKey) {
    CTraceScope trace(L"CreateTargetPrnKey");
    ClearBuffer(pszKey, cchKey);
    const std::wstring strList = TargetListKey(bNetwork);
    RegKey list;
    if (!list.Open(HKEY_CURRENT_USER, strList, true, KEY_ALL_ACCESS)) {
        trace.Write(L"Error : cannot create %s : %u\n", strList.c_str(), static_cast<unsigned>(::GetLastError()));
        return CREATETARGET_NO_LIST;
    }
    // Every entry path has the same length: a buffer too small is refused before an entry is
    // made that the caller could not be told about.
    if (pszKey == nullptr || cchKey < EntryPathChars(bNetwork) + 1) {
        trace.Write(L"Error : the path does not fit %u characters\n", static_cast<unsigned>(cchKey));
        return CREATETARGET_PATH_DOES_NOT_FIT;
    }
    // Takes the lowest free index: opening with creation allowed succeeds for existing entries
    // too, and only bCreated shows that the key is new. With indexes 0 and 1 in use, the third
    // pass makes "P0000000000000002"; the existing ones are left untouched.
    for (unsigned long nIndex = 0; nIndex <= kLastCreateIndex; ++nIndex) {
        const std::wstring strPath = strList + L"\\" + EntryName(nIndex);
        if (strPath.size() != EntryPathChars(bNetwork)) {
            trace.Write(L"Error : entry path of index %lu\n", nIndex);
            return CREATETARGET_PATH_NOT_FORMATTED;
        }
        RegKey entry;
        bool bCreated = false;
        if (!entry.Open(HKEY_CURRENT_USER, strPath, true, KEY_ALL_ACCESS, &bCreated)) {
            trace.Write(L"Error : cannot create %s : %u\n", strPath.c_str(), static_cast<unsigned>(::GetLastError()));
            return CREATETARGET_ENTRY_NOT_CREATED;
        }
        if (!bCreated) continue;
        if (!entry.WriteString(kNameValue, strName)) {
            trace.Write(L"Error : cannot write Name in %s\n", strPath.c_str());
            return CREATETARGET_NAME_NOT_WRITTEN;
        }
        // The path is handed out once the name is stored, so a caller that gets
        // CREATETARGET_READBACK_FAILED still has the path of the entry, which stays in the
        // registry.
        CopyPath(strPath, pszKey, cchKey);
        entry.WriteDword(kSettingValue, kSettingLive);
        entry.WriteDword(kTimerValue, kDefaultTimer);
        DWORD dwSetting = 0;
        // Reading "Setting" back stands in for checking its write: the value must be there and be
        // 0.
        if (!entry.TryReadDword(kSettingValue, dwSetting) || dwSetting != kSettingLive) {
            trace.Write(L"Error : Setting of %s does not read back\n", strPath.c_str());
            return CREATETARGET_READBACK_FAILED;
        }
        return CREATETARGET_OK;
    }
    trace.Write(L"Error : no free entry index\n");
    return CREATETARGET_ENTRY_NOT_CREATED;
}

int GetCurrentUserKey(const std::wstring& strPrinterName, const std::wstring& strPortName,
                      const std::wstring& strModelId, int* pnNetwork, wchar_t* pszKey, size_t cchKey, int* pbCreated) {
    CTraceScope trace(L"GetCurrentUserKey");
    ClearBuffer(pszKey, cchKey);
    // The port name is used only when there is no printer name. With both empty this is false,
    // strName is empty and the function returns 1 with *pnNetwork set to 0.
    const bool bNetwork = strPrinterName.empty() && !strPortName.empty();
    const std::wstring& strName = bNetwork ? strPortName : strPrinterName;
    if (pnNetwork != nullptr) *pnNetwork = bNetwork ? 1 : 0;
    if (strName.empty()) {
        trace.Write(L"Error : PrinterName/PortName is empty\n");
        return 1;
    }

    std::wstring strEntry;
    if (FindTargetEntry(strName, bNetwork, strEntry, trace) == TARGETKEY_FOUND) {
        // A found entry whose path does not fit is not made again.
        const std::wstring strPath = std::wstring(TargetListKey(bNetwork)) + L"\\" + strEntry;
        if (!CopyPath(strPath, pszKey, cchKey)) {
            trace.Write(L"Error : %s does not fit %u characters\n", strPath.c_str(), static_cast<unsigned>(cchKey));
            return 1;
        }
        return 0;
    }

    // Stale entries go only when a new one is needed, and before it is made, so that their indexes
    // can be taken again. A lookup that succeeds never pays for the spooler queries.
    CleanupTargetPrnKeys();
    int nCreate = CreateTargetPrnKey(strName, bNetwork, pszKey, cchKey);
    if (nCreate != CREATETARGET_OK) {
        trace.Write(L"Error : CreateTargetPrnKey : %d\n", nCreate);
        return 1;
    }
    trace.Write(L"created %s\n", pszKey);

    std::wstring strDriverName;
    // A missing driver name is only traced; the library search still runs with whatever
    // strDriverName holds.
    if (!GetPrinterDriverName(strPrinterName, strDriverName)) {
        trace.Write(L"Error : no driver name for %s\n", strPrinterName.c_str());
    }
    bool bRan = false;
    // No profile path is passed here, whereas CreateDefaultRegistry passes the one it located.
    int nResult = RunSetRegDefaultValue(strPrinterName, strDriverName, strPortName, strModelId, nullptr, bRan, trace);
    // *pbCreated is set to 1 or left alone, never cleared, so the caller must initialise it. A
    // non-zero result from here on comes with the entry made and its path in pszKey.
    if (bRan && nResult == 0 && pbCreated != nullptr) *pbCreated = 1;
    return nResult;
}

int GetCurrentUserKey(const std::wstring& strPrinterName, const std::wstring& strPortName,
                      const std::wstring& strModelId, int* pnNetwork, std::wstring& strKey, int* pbCreated) {
    wchar_t szKey[kMaxTargetKeyChars + 1] = {};
    int nResult = GetCurrentUserKey(strPrinterName, strPortName, strModelId, pnNetwork, szKey, std::size(szKey),
                                    pbCreated);
    strKey = szKey;
    return nResult;
}

int CreateMonitoringReg(const std::wstring& strPrinterName, wchar_t* pszKey, size_t cchKey) {
    CTraceScope trace(L"CreateMonitoringReg");
    ClearBuffer(pszKey, cchKey);
    if (strPrinterName.empty()) {
        trace.Write(L"Error : no printer name\nreturn -1\n");
        return -1;
    }
    // Checked before anything is created, so that no entry is made whose path could not be
    // returned.
    if (pszKey == nullptr || cchKey < EntryPathChars(false) + 1) {
        trace.Write(L"Error : the path does not fit %u characters\nreturn -1\n", static_cast<unsigned>(cchKey));
        return -1;
    }
    if (!MakeLocalListKey(trace)) {
        trace.Write(L"return -1\n");
        return -1;
    }

    // The printer's own entry wherever it is; only when it has none, the lowest free index.
    // Taking the first gap before an entry of the same printer would make it a second entry.
    std::wstring strEntry;
    RegKey entry;
    if (FindMonitoringEntry(strPrinterName, strEntry)) {
        const std::wstring strPath = std::wstring(kLocalTargetListKey) + L"\\" + strEntry;
        if (!entry.Open(HKEY_CURRENT_USER, strPath, false, KEY_ALL_ACCESS)) {
            trace.Write(L"Error : cannot open %s : %u\nreturn -1\n", strPath.c_str(),
                        static_cast<unsigned>(::GetLastError()));
            return -1;
        }
    } else {
        // Counts up to the first index whose key did not exist, as CreateTargetPrnKey does.
        for (unsigned long nIndex = 0;; ++nIndex) {
            if (nIndex >= kLastMonitoringIndex) {
                trace.Write(L"Error : no free entry index\nreturn -1\n");
                return -1;
            }
            const std::wstring strPath = std::wstring(kLocalTargetListKey) + L"\\" + EntryName(nIndex);
            bool bCreated = false;
            if (!entry.Open(HKEY_CURRENT_USER, strPath, true, KEY_ALL_ACCESS, &bCreated)) {
                trace.Write(L"Error : cannot create %s : %u\nreturn -1\n", strPath.c_str(),
                            static_cast<unsigned>(::GetLastError()));
                return -1;
            }
            if (bCreated) {
                strEntry = EntryName(nIndex);
                break;
            }
            // The same RegKey serves each pass, so the handle of an occupied entry is let go
            // before the next index is opened.
            entry.Close();
        }
    }

    // Runs for a found entry as well as a new one: the name takes the caller's spelling, "Setting"
    // goes back to 0 and "Timer" to 10.
    if (!entry.WriteString(kNameValue, strPrinterName) || !entry.WriteDword(kSettingValue, kSettingLive) ||
        !entry.WriteDword(kTimerValue, kDefaultTimer)) {
        trace.Write(L"Error : cannot write the entry %s\nreturn -1\n", strEntry.c_str());
        return -1;
    }
    const std::wstring strPath = std::wstring(kLocalTargetListKey) + L"\\" + strEntry;
    if (!CopyPath(strPath, pszKey, cchKey)) {
        trace.Write(L"Error : %s does not fit\nreturn -1\n", strPath.c_str());
        return -1;
    }
    trace.Write(L"szRegKey 2 = %s\n", pszKey);
    // Success is the path's length without its null, which is above 0, so callers can test for a
    // negative result.
    return static_cast<int>(strPath.size());
}

bool CreateDefaultRegistry(const std::wstring& strPrinterName, const std::wstring& strDriverName,
                           const std::wstring& strModelId, const std::wstring& strPortName) {
    CTraceScope trace(L"CreateDefaultRegistry");
    trace.Write(L"CreateDefaultRegistry() : start\n");
    CleanupTargetPrnKeys();
    wchar_t szKey[kMaxTargetKeyChars + 1] = {};
    if (CreateMonitoringReg(strPrinterName, szKey, std::size(szKey)) < 0) {
        trace.Write(L"failed CreateMonitoringReg().\n");
        return false;
    }
    trace.Write(L"CreateMonitoringReg(). - %s\n", szKey);
    std::wstring strProfile;
    if (!LocateProfile(strDriverName, strModelId, strPrinterName, strProfile)) {
        trace.Write(L"Error : no model profile for %s / %s\n", strDriverName.c_str(), strModelId.c_str());
        return false;
    }
    bool bRan = false;
    if (g_pfnDefaultsWriter != nullptr) {
        const int nResult = g_pfnDefaultsWriter(strPrinterName.c_str(), strDriverName.c_str(), strPortName.c_str(),
                                                strModelId.c_str(), strProfile.c_str());
        if (nResult != 0) trace.Write(L"Error : PrSetRegDefaultValue : %d\n", nResult);
        bRan = true;
    } else {
        RunSetRegDefaultValue(strPrinterName, strDriverName, strPortName, strModelId, strProfile.c_str(), bRan, trace);
    }
    trace.Write(L"CreateDefaultRegistry() : end\n");
    return bRan;
}

PFN_PR_SET_REG_DEFAULT_VALUE SetDefaultsWriter(PFN_PR_SET_REG_DEFAULT_VALUE pfnWriter) {
    return std::exchange(g_pfnDefaultsWriter, pfnWriter);
}

// Returns the number of entries removed, 0 when nothing was stale, and -1 only when neither list
// could be opened.
int CleanupTargetPrnKeys() {
    CTraceScope trace(L"CleanupTargetPrnKeys");
    int nRemoved = 0;
    bool bAnyList = false;
    // Each list is cleaned on its own: a missing local list does not keep stale network entries.
    // The names are taken first so that every entry is examined once whatever is deleted.
    RegKey local;
    if (local.Open(HKEY_CURRENT_USER, kLocalTargetListKey, false, KEY_ALL_ACCESS)) {
        bAnyList = true;
        for (const std::wstring& strEntry : AllSubkeys(local)) {
            std::wstring strName;
            {
                RegKey entry;
                if (entry.Open(local.Handle(), strEntry, false, KEY_READ)) strName = entry.ReadString(kNameValue);
            }
            if (!IsLocalEntryStale(strName, trace)) continue;
            trace.Write(L"stale local entry %s (%s)\n", strEntry.c_str(), strName.c_str());
            // Goes through DeleteTargetPrnKey so that the entry is marked as being removed first.
            // A failed deletion is not counted and does not stop the loop.
            if (DeleteTargetPrnKey(std::wstring(kLocalTargetListKey) + L"\\" + strEntry) == 0) ++nRemoved;
        }
    } else {
        trace.Write(L"Error : cannot open %s\n", kLocalTargetListKey);
    }
    RegKey network;
    if (network.Open(HKEY_CURRENT_USER, kNetworkTargetListKey, false, KEY_ALL_ACCESS)) {
        bAnyList = true;
        for (const std::wstring& strEntry : AllSubkeys(network)) {
            std::wstring strName;
            {
                RegKey entry;
                if (entry.Open(network.Handle(), strEntry, false, KEY_READ)) strName = entry.ReadString(kNameValue);
            }
            // Network entries are named after a port, so the spooler is not asked about them: only
            // a missing name makes one stale, and it is deleted without the mark.
            if (!strName.empty()) continue;
            trace.Write(L"stale network entry %s\n", strEntry.c_str());
            if (network.DeleteSubtree(strEntry)) {
                ++nRemoved;
            } else {
                trace.Write(L"Error : cannot delete %s\n", strEntry.c_str());
            }
        }
    } else {
        trace.Write(L"Error : cannot open %s\n", kNetworkTargetListKey);
    }
    return bAnyList ? nRemoved : -1;
}

int DeleteTargetPrnKey(const std::wstring& strEntryPath) {
    CTraceScope trace(L"DeleteTargetPrnKey");
    std::wstring strList, strEntry;
    // Gives the list key and the entry name separately, because the deletion is done from the
    // parent key.
    if (!SplitEntryPath(strEntryPath, strList, strEntry)) {
        trace.Write(L"Error : not a target entry : %s\n", strEntryPath.c_str());
        return -1;
    }
    {
        RegKey entry;
        if (!entry.Open(HKEY_CURRENT_USER, strEntryPath, false, KEY_ALL_ACCESS)) {
            trace.Write(L"Error : cannot open %s : %u\n", strEntryPath.c_str(), static_cast<unsigned>(::GetLastError()));
            return -1;
        }
        // A reader that has the entry open sees it as being removed.
        if (!entry.WriteDword(kSettingValue, kSettingRemoving)) {
            trace.Write(L"Error : cannot mark %s\n", strEntryPath.c_str());
        }
    }
    RegKey list;
    // The entry's own handle is out of scope by now. DeleteSubtree takes the name relative to the
    // list key, so the list itself and its other entries are not touched.
    if (!list.Open(HKEY_CURRENT_USER, strList, false, KEY_ALL_ACCESS) || !list.DeleteSubtree(strEntry)) {
        trace.Write(L"Error : cannot delete %s : %u\n", strEntryPath.c_str(), static_cast<unsigned>(::GetLastError()));
        return -1;
    }
    return 0;
}

bool FindPrinterEntry(const std::wstring& strPrinterName, const std::wstring& strPortName, std::wstring& strKey) {
    // Chooses the list and the name together: a printer name searches the local list, an empty one
    // makes the port name search the network list. With both empty the next check returns false.
    const bool bNetwork = strPrinterName.empty();
    const std::wstring& strName = bNetwork ? strPortName : strPrinterName;
    if (strName.empty()) {
        CTraceScope trace(L"FindPrinterEntry");
        trace.Write(L"ERROR : PrinterName/PortName is NULL\n");
        return false;
    }
    // The lookup is read-only: a missing entry is reported and never created. The trace scopes
    // here are opened on the failure paths only.
    if (GetTargetPrnKey(strName, bNetwork, strKey) == TARGETKEY_FOUND) return true;
    CTraceScope trace(L"FindPrinterEntry");
    trace.Write(L"ERROR : GetTargetPrnKey Not Found!!\n");
    trace.Write(L"Name : %s\n", strName.c_str());
    return false;
}

}  // namespace pm
