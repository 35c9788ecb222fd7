#include "core/bid/driver_settings.h"

#include <winspool.h>

#include <vector>

#include "core/binding/bx_call.h"
#include "shared/fault_guard.h"
#include "shared/model_profile.h"
#include "shared/outside_library.h"
#include "shared/trace_log.h"

namespace pm {

namespace {

// Section of the driver's data file in which GetHelpFile looks up the help file name.
constexpr wchar_t kDriverInfoSection[] = L"User Mode Printer Driver Information";

// Pfn is deduced from the member passed in, so each pointer gets its own function type. The
// pointer is written even on failure, when it becomes null.
template <class Pfn>
bool Resolve(HMODULE hModule, const char* pszName, Pfn& pfn) {
    pfn = reinterpret_cast<Pfn>(reinterpret_cast<void*>(::GetProcAddress(hModule, pszName)));
    return pfn != nullptr;
}

// Data file and help file of the printer's driver (level 3), or of the installed driver of that
// name when no printer name is given. False when neither can be read.
bool ReadDriverFiles(const std::wstring& strPrinterName, const std::wstring& strDriverName, std::wstring& strDataFile,
                     std::wstring& strHelpFile) {
    // Cleared first, so a false return leaves both strings empty and not holding old values.
    strDataFile.clear();
    strHelpFile.clear();
    // Copies the strings out while the buffer is alive, since the structure only points to its
    // text. A null pointer leaves that string empty and still counts as success.
    auto take = [&](const DRIVER_INFO_3W& info) {
        if (info.pDataFile != nullptr) strDataFile = info.pDataFile;
        if (info.pHelpFile != nullptr) strHelpFile = info.pHelpFile;
        return true;
    };
    // A printer name takes precedence: if that printer cannot be opened or read, the driver name
    // is not tried instead.
    if (!strPrinterName.empty()) {
        CScopedPrinter printer = OpenPrinterForUse(strPrinterName);
        if (!printer.IsValid()) return false;
        const std::string info = GetPrinterDriverInfo(printer.Get(), 3);
        // A buffer shorter than the fixed structure cannot be read as one, so it counts as
        // failure; this covers an empty result as well.
        if (info.size() < sizeof(DRIVER_INFO_3W)) return false;
        return take(*reinterpret_cast<const DRIVER_INFO_3W*>(info.data()));
    }
    if (strDriverName.empty()) return false;
    // Drivers may be added between the size query and the read; the read is retried then.
    std::vector<BYTE> buf;
    DWORD dwCount = 0;
    bool bRead = false;
    // Each pass asks for the size again and then reads. If the list grew in between, the read
    // fails with ERROR_INSUFFICIENT_BUFFER and the next pass uses the new size; any other error
    // ends the search. Four passes bound the loop.
    for (int nTry = 0; nTry < 4 && !bRead; ++nTry) {
        DWORD dwNeeded = 0;
        ::EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &dwNeeded, &dwCount);
        if (dwNeeded == 0) return false;
        buf.assign(dwNeeded, 0);
        bRead = ::EnumPrinterDriversW(nullptr, nullptr, 3, buf.data(), dwNeeded, &dwNeeded, &dwCount) != FALSE;
        if (!bRead && ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    }
    if (!bRead) return false;
    // The buffer starts with dwCount structures in a row, followed by the strings they point to,
    // so buf must outlive the search below. The count comes from the successful read, not from the
    // size query.
    const auto* pInfo = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
    for (DWORD i = 0; i < dwCount; ++i) {
        // The name must match exactly, including case.
        if (pInfo[i].pName != nullptr && strDriverName == pInfo[i].pName) return take(pInfo[i]);
    }
    return false;
}

// A guarded call of an entry point; a failure result gets a trace line.
template <class Fn>
int CallEntry(CTraceScope& trace, const wchar_t* pszName, Fn&& fn) {
    // The guard's own result for a faulted call passes through here unchanged, and it is traced
    // again if it is negative.
    const int nResult = GuardedBxCall(trace, pszName, fn);
    if (nResult < 0) trace.Write(L"%s : %d\n", pszName, nResult);
    return nResult;
}

// True (with a trace line) when no settings handle is open.
bool NotOpen(CTraceScope& trace, VKDM_HANDLE hSettings) {
    if (hSettings != nullptr) return false;
    trace.Write(L"Error : Not Open\n");
    return true;
}

std::wstring ReadIniString(const std::wstring& strFile, const wchar_t* pszSection, const std::wstring& strKey) {
    std::vector<wchar_t> buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetPrivateProfileStringW(pszSection, strKey.c_str(), L"", buf.data(),
                                                   static_cast<DWORD>(buf.size()), strFile.c_str());
        // A truncated read returns the buffer size minus one, so n + 1 equal to the size means the
        // value may have been cut. With 260 characters, a result of 258 is accepted, while 259
        // doubles the buffer to 520. Growth stops at 33280, the first doubled size past 32767, and
        // whatever was read then is returned.
        if (n + 1 < buf.size() || buf.size() >= 32767) return std::wstring(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

CDriverSettings::CDriverSettings(const std::wstring& strDriverName, const std::wstring& strModelId,
                                 const std::wstring& strPrinterName, const std::wstring& strPortName)
    : m_strDriverName(strDriverName),
      m_strModelId(strModelId),
      m_strPrinterName(strPrinterName),
      m_strPortName(strPortName) {
    CTraceScope trace(L"CDriverSettings::CDriverSettings");
    std::wstring strInstallPath;
    LocateInstallPath(strDriverName, strPrinterName, strInstallPath);
    // The install directory's file, or without one the plain name (LoadOutsideLibrary).
    m_strLibraryPath = strInstallPath + kDriverSettingsLibrary;
    trace.Write(L"qset32.dll : %s\n", m_strLibraryPath.c_str());
    m_hModule = LoadOutsideLibrary(m_strLibraryPath);
    if (!m_hModule.IsValid()) {
        trace.Write(L"Error : LoadLibrary : %d\n", static_cast<int>(::GetLastError()));
        return;
    }
    const HMODULE h = m_hModule.Get();
    m_bUsable = Resolve(h, "VKDM_OpenW", m_pfnOpenW) && Resolve(h, "VKDM_GetDriverInfo", m_pfnGetDriverInfo) &&
                Resolve(h, "VKDM_GetCommandLevel", m_pfnGetCommandLevel) && Resolve(h, "VKDM_GetRange", m_pfnGetRange) &&
                Resolve(h, "VKDM_GetData", m_pfnGetData) && Resolve(h, "VKDM_SetData", m_pfnSetData) &&
                Resolve(h, "VKDM_CreateDC", m_pfnCreateDC) && Resolve(h, "VKDM_ResetDC", m_pfnResetDC) &&
                Resolve(h, "VKDM_DeleteDC", m_pfnDeleteDC) && Resolve(h, "VKDM_GetDevMode", m_pfnGetDevMode) &&
                Resolve(h, "VKDM_UpdateDevMode", m_pfnUpdateDevMode) && Resolve(h, "VKDM_Close", m_pfnClose);
    if (!m_bUsable) {
        trace.Write(L"Error : GetProcAddress\n");
        m_hModule.Close();
    }
}

CDriverSettings::~CDriverSettings() {
    CTraceScope trace(L"CDriverSettings::~CDriverSettings");
    // The context goes first because deleting it needs the open settings handle, and the module
    // goes last because both calls run code inside it.
    if (m_hDC != nullptr) DeleteDeviceContext();
    if (m_hSettings != nullptr) Close();
    m_hModule.Close();
}

bool CDriverSettings::Open() {
    CTraceScope trace(L"CDriverSettings::Open");
    if (!m_bUsable) {
        trace.Write(L"Error : Not Usable\n");
        return false;
    }
    // Opening again replaces the old handle and its device context. If the new open then fails,
    // the object stays closed and does not return to the old handle.
    if (m_hSettings != nullptr) Close();
    VKDM_HANDLE hSettings = nullptr;
    // The result goes into a local, so m_hSettings is set only after a call that neither faulted
    // nor returned null.
    if (!Guarded([&] { hSettings = m_pfnOpenW(m_strPrinterName.c_str(), m_strModelId.c_str()); })) {
        trace.Write(L"Exception Error : VKDM_OpenW\n");
        return false;
    }
    if (hSettings == nullptr) {
        trace.Write(L"Error : VKDM_OpenW\n");
        return false;
    }
    m_hSettings = hSettings;
    return true;
}

int CDriverSettings::Close() {
    CTraceScope trace(L"CDriverSettings::Close");
    if (NotOpen(trace, m_hSettings)) return VKDM_NOT_BOUND;
    // Must come before the handle is cleared, since DeleteDeviceContext refuses to work without
    // it.
    if (m_hDC != nullptr) DeleteDeviceContext();
    VKDM_HANDLE hSettings = m_hSettings;
    // Cleared before the call, so a close that fails or faults is not tried again by the
    // destructor or the next Open.
    m_hSettings = nullptr;
    const int nResult = GuardedBxCall(trace, L"VKDM_Close", [&] { return m_pfnClose(hSettings); });
    trace.Write(L"VKDM_Close : %d\n", nResult);
    return nResult;
}

int CDriverSettings::GetDriverInfo(VKDM_DRIVERINFO& info) {
    CTraceScope trace(L"CDriverSettings::GetDriverInfo");
    if (NotOpen(trace, m_hSettings)) return VKDM_NOT_BOUND;
    // Filled in here, so callers need not set the structure's size themselves.
    info.cbSize = sizeof(info);
    return CallEntry(trace, L"VKDM_GetDriverInfo", [&] { return m_pfnGetDriverInfo(m_hSettings, &info); });
}

int CDriverSettings::GetCommandLevel() {
    CTraceScope trace(L"CDriverSettings::GetCommandLevel");
    if (NotOpen(trace, m_hSettings)) return VKDM_NOT_BOUND;
    return CallEntry(trace, L"VKDM_GetCommandLevel", [&] { return m_pfnGetCommandLevel(m_hSettings); });
}

int CDriverSettings::GetRange(DWORD dwItemId, LONG& lMin, LONG& lMax) {
    CTraceScope trace(L"CDriverSettings::GetRange");
    // When nothing is open, lMin and lMax keep the caller's values, so the result has to be
    // checked before they are used.
    if (NotOpen(trace, m_hSettings)) return VKDM_NOT_BOUND;
    return CallEntry(trace, L"VKDM_GetRange", [&] { return m_pfnGetRange(m_hSettings, dwItemId, &lMin, &lMax); });
}

int CDriverSettings::GetData(DWORD dwItemId, void* pBuffer, DWORD* pcbSize) {
    CTraceScope trace(L"CDriverSettings::GetData");
    if (NotOpen(trace, m_hSettings)) return VKDM_NOT_BOUND;
    return CallEntry(trace, L"VKDM_GetData",
                         [&] { return m_pfnGetData(m_hSettings, dwItemId, pBuffer, pcbSize); });
}

int CDriverSettings::SetData(DWORD dwItemId, const void* pData, DWORD cbData) {
    CTraceScope trace(L"CDriverSettings::SetData");
    if (NotOpen(trace, m_hSettings)) return VKDM_NOT_BOUND;
    return CallEntry(trace, L"VKDM_SetData", [&] { return m_pfnSetData(m_hSettings, dwItemId, pData, cbData); });
}

int CDriverSettings::GetDevMode(DEVMODEW* pDevMode, DWORD* pcbSize) {
    CTraceScope trace(L"CDriverSettings::GetDevMode");
    if (NotOpen(trace, m_hSettings)) return VKDM_NOT_BOUND;
    return CallEntry(trace, L"VKDM_GetDevMode", [&] { return m_pfnGetDevMode(m_hSettings, pDevMode, pcbSize); });
}

int CDriverSettings::UpdateDevMode(const DEVMODEW* pDevMode) {
    CTraceScope trace(L"CDriverSettings::UpdateDevMode");
    if (NotOpen(trace, m_hSettings)) return VKDM_NOT_BOUND;
    return CallEntry(trace, L"VKDM_UpdateDevMode", [&] { return m_pfnUpdateDevMode(m_hSettings, pDevMode); });
}

HDC CDriverSettings::CreateDeviceContext() {
    CTraceScope trace(L"CDriverSettings::CreateDeviceContext");
    if (NotOpen(trace, m_hSettings)) return nullptr;
    // One context exists at a time: an HDC handed out earlier is deleted here and must not be used
    // afterwards.
    if (m_hDC != nullptr) DeleteDeviceContext();
    HDC hdc = nullptr;
    if (!Guarded([&] { hdc = m_pfnCreateDC(m_hSettings); })) {
        trace.Write(L"Exception Error : VKDM_CreateDC\n");
        return nullptr;
    }
    if (hdc == nullptr) trace.Write(L"Error : VKDM_CreateDC\n");
    // The object keeps ownership of the context it returns, and Close or the destructor deletes
    // it. On failure the member stays null, because any earlier context was already dropped above.
    m_hDC = hdc;
    return hdc;
}

int CDriverSettings::ResetDeviceContext() {
    CTraceScope trace(L"CDriverSettings::ResetDeviceContext");
    if (NotOpen(trace, m_hSettings)) return VKDM_NOT_BOUND;
    if (m_hDC == nullptr) {
        trace.Write(L"Error : No DC\n");
        return VKDM_NOT_BOUND;
    }
    // The context stays stored whatever the result, so a failed reset still leaves it to be
    // deleted later.
    return CallEntry(trace, L"VKDM_ResetDC", [&] { return m_pfnResetDC(m_hSettings, m_hDC); });
}

int CDriverSettings::DeleteDeviceContext() {
    CTraceScope trace(L"CDriverSettings::DeleteDeviceContext");
    if (NotOpen(trace, m_hSettings)) return VKDM_NOT_BOUND;
    if (m_hDC == nullptr) {
        trace.Write(L"Error : No DC\n");
        return VKDM_NOT_BOUND;
    }
    HDC hdc = m_hDC;
    // Forgotten before the call for the same reason as in Close: the context is handed to the
    // library for deletion once, even if that call faults.
    m_hDC = nullptr;
    const int nResult = GuardedBxCall(trace, L"VKDM_DeleteDC", [&] { return m_pfnDeleteDC(m_hSettings, hdc); });
    trace.Write(L"VKDM_DeleteDC : %d\n", nResult);
    return nResult;
}

std::wstring CDriverSettings::GetHelpFile(const std::wstring& strProfileName) const {
    CTraceScope trace(L"CDriverSettings::GetHelpFile");
    std::wstring strDataFile, strSpoolerHelp;
    // Failure is only traced. Both strings are then empty, so the profile lookup finds no name and
    // the function ends by returning an empty string.
    if (!ReadDriverFiles(m_strPrinterName, m_strDriverName, strDataFile, strSpoolerHelp)) {
        trace.Write(L"Error : GetPrinterDriver : %d\n", static_cast<int>(::GetLastError()));
    }

    if (!strProfileName.empty()) {
        std::wstring strKey;
        // The profile gives a key, not a file name. If it holds "HELP1" and the data file's
        // section has HELP1=guide.chm, the result is the install path followed by "guide.chm".
        if (CModelProfile(strProfileName).ReadLangString(L"VifHelpFile", strKey) == 0) {
            trace.Write(L"VifHelpFile : %s\n", strKey.c_str());
            const std::wstring strName = strDataFile.empty() ? std::wstring()
                                                             : ReadIniString(strDataFile, kDriverInfoSection, strKey);
            std::wstring strInstallPath;
            // Both the name and the install path are needed; if either is missing, control falls
            // through to the spooler's help file.
            if (!strName.empty() && LocateInstallPath(m_strDriverName, m_strPrinterName, strInstallPath)) {
                trace.Write(L"HelpFile : %s%s\n", strInstallPath.c_str(), strName.c_str());
                return strInstallPath + strName;
            }
            trace.Write(L"Error : Help File Name : %s\n", strDataFile.c_str());
        }
    }
    trace.Write(L"Spooler HelpFile : %s\n", strSpoolerHelp.c_str());
    return strSpoolerHelp;
}

}  // namespace pm
