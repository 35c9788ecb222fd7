/*
 * Builds the identity of the printer a process works for from the names a caller passes in. The
 * four required names are stored first and the driver helper is bound. Then the profile, resource
 * library, bitmap library, settings key, install directory and utility path are filled in, in that
 * order. Lookups use the names stored just before them, and the utility path also needs the
 * profile and the install directory. The enable state records how far this got and is also the
 * return value.
 */
#include "core/identity/base_info.h"

#include "settings/target_entry.h"
#include "shared/driver_helper.h"
#include "shared/install_info.h"
#include "shared/model_profile.h"
#include "shared/trace_log.h"

namespace pm {

namespace {

bool IsGiven(const wchar_t* psz) { return psz != nullptr && *psz != L'\0'; }

}  // namespace

int CBaseInfo::SetPrinterInformation(const wchar_t* pszPrinterName, const wchar_t* pszDriverName,
                                     const wchar_t* pszPortName, const wchar_t* pszModelId,
                                     const wchar_t* pszProfileName, const wchar_t* pszResDllName, int* pbKeyCreated,
                                     SettingsKeyMode eKeyMode) {
    CTraceScope trace(L"CBaseInfo::SetPrinterInformation");
    // The state drops to -1 before the checks, so a call that fails early also ends the validity
    // of an identity stored by an earlier call.
    m_nEnable = PRNINFO_NONE;
    if (!IsGiven(pszPrinterName) || !IsGiven(pszDriverName) || !IsGiven(pszPortName) || !IsGiven(pszModelId)) {
        trace.Write(L"Error : Printer Information is NULL\n");
        return PRNINFO_NONE;
    }
    m_strPrinterName = pszPrinterName;
    m_strDriverName = pszDriverName;
    m_strPortName = pszPortName;
    m_strModelId = pszModelId;
    trace.Write(L"PrinterName : %s\n", pszPrinterName);
    trace.Write(L"DriverName : %s\n", pszDriverName);
    trace.Write(L"PortName : %s\n", pszPortName);
    trace.Write(L"ModelID : %s\n", pszModelId);

    if (BindDriverHelper(DRIVER_HELPER_BY_DRIVER, m_strDriverName) < 0) {
        trace.Write(L"Error : BindDriverHelper\n");
        return PRNINFO_NONE;
    }

    // From here on the result is at least 0. The located values of an earlier printer are emptied
    // first, because the return without a profile would otherwise leave its files beside the new
    // names.
    m_nEnable = PRNINFO_INCOMPLETE;
    m_strProfileName.clear();
    m_strResDllName.clear();
    m_strBmpResName.clear();
    m_strCurrentUserKey.clear();
    m_strInstallPath.clear();
    m_strUtilityDllName.clear();

    if (IsGiven(pszProfileName)) {
        m_strProfileName = pszProfileName;
    } else {
        LocateProfile(m_strDriverName, m_strModelId, m_strPrinterName, m_strProfileName);
        trace.Write(L"ProfileName : %s\n", m_strProfileName.c_str());
    }
    if (m_strProfileName.empty()) {
        trace.Write(L"Error : No Profile\n");
        return m_nEnable;
    }

    if (IsGiven(pszResDllName)) {
        m_strResDllName = pszResDllName;
    } else {
        LocateResourceDll(m_strDriverName, m_strModelId, m_strPrinterName, m_strResDllName);
    }
    // A missing resource library only keeps the state at 0; the remaining values are still looked
    // up.
    if (!m_strResDllName.empty()) m_nEnable = PRNINFO_COMPLETE;
    trace.Write(L"ResDllName : %s\n", m_strResDllName.c_str());

    LocateBitmapDll(m_strDriverName, m_strModelId, m_strPrinterName, m_strBmpResName);
    trace.Write(L"BmpResName : %s\n", m_strBmpResName.c_str());

    if (eKeyMode == SettingsKeyMode::FindOnly) {
        const bool bNetwork = m_strPrinterName.empty() && !m_strPortName.empty();
        std::wstring strKey;
        if (GetTargetPrnKey(bNetwork ? m_strPortName : m_strPrinterName, bNetwork, strKey) == TARGETKEY_FOUND) {
            m_strCurrentUserKey = strKey;
        } else {
            trace.Write(L"No settings key : none is made\n");
        }
    } else {
        int bNetwork = 0;
        int bCreated = 0;
        std::wstring strKey;
        const int nKeyResult =
            GetCurrentUserKey(m_strPrinterName, m_strPortName, m_strModelId, &bNetwork, strKey, &bCreated);
        if (nKeyResult != 0) trace.Write(L"Error : GetCurrentUserKey : %d\n", nKeyResult);
        // A new entry whose defaults could not be written is still the printer's entry: the
        // settings chosen later are kept under it.
        m_strCurrentUserKey = strKey;
        // Only 1 is ever written here, so the caller's starting value stands when the entry
        // already existed or its defaults failed.
        if (nKeyResult == 0 && bCreated && pbKeyCreated != nullptr) *pbKeyCreated = 1;
    }
    trace.Write(L"CurrentUserKey : %s\n", m_strCurrentUserKey.c_str());

    LocateInstallPath(m_strDriverName, m_strPrinterName, m_strInstallPath);
    trace.Write(L"InstallPath : %s\n", m_strInstallPath.c_str());

    // The member function of the same name hides the free function inside this class, hence the
    // pm:: qualifier.
    m_strHlxDriverKey = pm::HlxDriverKey(m_strDriverName);
    trace.Write(L"HlxDriverKey : %s\n", m_strHlxDriverKey.c_str());

    const std::wstring strUtility = CModelProfile(m_strProfileName).ReadString(m_strModelId, L"UTILITY");
    if (!strUtility.empty()) {
        // Without an install directory the bare name is kept rather than a root-relative "\\name".
        std::wstring strDir = m_strInstallPath;
        if (!strDir.empty() && strDir.back() != L'\\') strDir += L'\\';
        m_strUtilityDllName = strDir + strUtility;
        trace.Write(L"UtilityDllName : %s\n", m_strUtilityDllName.c_str());
    }
    return m_nEnable;
}

}  // namespace pm
