// Target entries: the per-user settings key of each monitored printer, below HKEY_CURRENT_USER.
//
// An entry is a key "P" + 16 decimal digits (the entry index) under one of two list keys: local
// printers under VKLTarget, whose "Name" is the printer name, and network connections known only
// by their port under VKNTarget, whose "Name" is the port name. Names are only ever stored as
// the "Name" value, never used in a key path, so any text is a harmless name.
//
// Every function writes its failures to the trace log; none throws.
#pragma once
#include <cstddef>
#include <string>

namespace pm {

class RegKey;

inline constexpr wchar_t kLocalTargetListKey[] = L"Software\\VOREK\\HLX3\\HLXData\\VKLTarget";
inline constexpr wchar_t kNetworkTargetListKey[] = L"Software\\VOREK\\HLX3\\HLXData\\VKNTarget";
// A target key path is at most this many characters (the path buffers hold one more).
constexpr size_t kMaxTargetKeyChars = 260;

// The list key of local (bNetwork false) or network entries.
const wchar_t* TargetListKey(bool bNetwork);

// GetTargetPrnKey results.
constexpr int TARGETKEY_FOUND = 0;
constexpr int TARGETKEY_NOT_FOUND = 1;  // also: the path did not fit the buffer
constexpr int TARGETKEY_NO_LIST = 4;

// Finds the entry whose "Name" equals strName without regard to case (the user's locale) and
// writes list key + "\" + entry key name to pszKey (cchKey characters with the null). An empty
// name, or a path that does not fit, gives TARGETKEY_NOT_FOUND.
int GetTargetPrnKey(const std::wstring& strName, bool bNetwork, wchar_t* pszKey, size_t cchKey);
int GetTargetPrnKey(const std::wstring& strName, bool bNetwork, std::wstring& strKey);

// The target entry of a printer: by printer name, or by port name in the network list when the
// printer name is empty. False (and a trace line) when both are empty or no entry is found.
bool FindPrinterEntry(const std::wstring& strPrinterName, const std::wstring& strPortName, std::wstring& strKey);

// Whether an open entry's "Name" is strName, compared as GetTargetPrnKey compares.
bool IsEntryNamed(const RegKey& entry, const std::wstring& strName);

// CreateTargetPrnKey results.
constexpr int CREATETARGET_OK = 0;
constexpr int CREATETARGET_READBACK_FAILED = 1;
constexpr int CREATETARGET_NAME_NOT_WRITTEN = 2;
constexpr int CREATETARGET_ENTRY_NOT_CREATED = 3;
constexpr int CREATETARGET_NO_LIST = 4;
constexpr int CREATETARGET_PATH_DOES_NOT_FIT = 5;
constexpr int CREATETARGET_PATH_NOT_FORMATTED = 6;

// Creates the entry of the lowest free index with "Name" = strName, "Setting" 0 and "Timer" 10,
// and writes its path to pszKey. A buffer too small for an entry path gives
// CREATETARGET_PATH_DOES_NOT_FIT before anything is created.
int CreateTargetPrnKey(const std::wstring& strName, bool bNetwork, wchar_t* pszKey, size_t cchKey);

// The entry of a printer (by port name, in the network list, when the printer name is empty),
// created when missing: stale entries are removed, the entry is created, and the monitoring
// library named by the model profile ("PrnDll") writes its defaults through its export
// PrSetRegDefaultValue. Returns 0 when found, 1 when no entry could be made (also for two empty
// names or a buffer too small for the path), 4 when the monitoring library cannot be loaded, 5
// when it lacks the export, else the export's result. pszKey receives the entry's path whenever
// the entry exists, also when its defaults could not be written (results 4, 5 and the export's);
// it is empty when there is none. *pnNetwork (may be null) receives the network flag;
// *pbCreated (may be null) is set to 1 when the entry was created and the export returned 0,
// and left alone otherwise.
int GetCurrentUserKey(const std::wstring& strPrinterName, const std::wstring& strPortName,
                      const std::wstring& strModelId, int* pnNetwork, wchar_t* pszKey, size_t cchKey, int* pbCreated);
int GetCurrentUserKey(const std::wstring& strPrinterName, const std::wstring& strPortName,
                      const std::wstring& strModelId, int* pnNetwork, std::wstring& strKey, int* pbCreated);

// Finds the local entry whose "Name" equals the printer name (letters A to Z folded), or makes
// one at the lowest free index, and resets it: "Name" = the printer name, "Setting" 0, "Timer" 10.
// Returns the length of the path written to pszKey, or -1 (empty name, a buffer too small, a key
// that can be neither opened nor created, a failed write).
int CreateMonitoringReg(const std::wstring& strPrinterName, wchar_t* pszKey, size_t cchKey);

// The writer of a printer's profile defaults, PrSetRegDefaultValue of the monitoring library:
// (printer name, driver name, port name, model ID, profile name or null) -> its result.
using PFN_PR_SET_REG_DEFAULT_VALUE = int(__cdecl*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                                                   const wchar_t*);
// The monitoring library registers its own export when it is loaded, so that
// CreateDefaultRegistry inside it runs the export of that same library. Returns the writer
// registered before; null removes it.
PFN_PR_SET_REG_DEFAULT_VALUE SetDefaultsWriter(PFN_PR_SET_REG_DEFAULT_VALUE pfnWriter);

// Removes stale entries, makes the printer's local entry with CreateMonitoringReg and writes the
// profile defaults with the writer registered in this module (SetDefaultsWriter). A module
// without one (the tray program) loads the monitoring library the model profile names
// ("PrnDll") for its export, as GetCurrentUserKey does. False when the entry cannot be made, no
// model profile is found, or no writer can be had; true once the writer ran, whatever it
// returned.
bool CreateDefaultRegistry(const std::wstring& strPrinterName, const std::wstring& strDriverName,
                           const std::wstring& strModelId, const std::wstring& strPortName);

// Removes stale entries: local ones whose "Name" is missing or empty, whose printer the spooler
// does not know, or whose printer has no driver or print processor; network ones whose "Name"
// is missing or empty. A local printer that cannot be opened for a passing reason (access
// denied, spooler not answering) keeps its entry. Returns the number removed, or -1 when neither
// list key exists.
int CleanupTargetPrnKeys();

// Marks the entry as being removed ("Setting" 255), then deletes it with all its subkeys.
// Only a key directly below one of the two list keys is taken. Returns 0, or -1 when the entry
// cannot be opened or deleted or the path is not an entry's.
int DeleteTargetPrnKey(const std::wstring& strEntryPath);

}  // namespace pm
