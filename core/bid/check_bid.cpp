/*
 * Judges the stack generation during construction, then answers the sharing and monitoring
 * questions by switching on that stored number. The judgement tries the version value first and
 * the library file name second. Both queries look at the machine afresh on each call, so their
 * answers follow later changes there, while the generation stays fixed until the next judgement. A
 * key that cannot be opened gives 0, the same answer as a plain no.
 */
#include "core/bid/check_bid.h"

#include <windows.h>

#include <cwctype>

#include "core/bid/agent_control.h"
#include "shared/install_info.h"
#include "shared/model_profile.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"

namespace pm {

namespace {

// Request-router values: "BXP" + two digits, holding "SHARE" in at most 64 bytes.
constexpr DWORD kRouterDataBytes = 64;

// Opening the key is the whole test, so one that exists but refuses read access counts as absent
// too.
bool KeyExists(const wchar_t* pszKey) {
    RegKey key;
    return key.Open(HKEY_LOCAL_MACHINE, pszKey, false, KEY_READ);
}

// "AllowMonitoring" of a machine-wide key: 1 when present and not 0.
int AllowMonitoring(CTraceScope& trace, const wchar_t* pszKey) {
    RegKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, pszKey, false, KEY_READ)) {
        trace.Write(L"Error : RegOpenKeyEx : %s\n", pszKey);
        return 0;
    }
    const DWORD dwAllow = key.ReadDword(L"AllowMonitoring", 0);
    trace.Write(L"AllowMonitoring : %lu\n", static_cast<unsigned long>(dwAllow));
    return dwAllow != 0 ? 1 : 0;
}

bool IsDecimalDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The digit tests pin the prefix: with digits at positions 3 and 4 of five characters, "BXP" can
// only sit at position 0. "BXP07" passes, "BXP7" fails on length and "XBXP1" on its fourth
// character. The length test comes first and keeps the indexing in range.
bool IsRouterValueName(const std::wstring& strName) {
    return strName.size() == 5 && strName.find(L"BXP") != std::wstring::npos && IsDecimalDigit(strName[3]) &&
           IsDecimalDigit(strName[4]);
}

// Only the text is raised to capitals, so pszPart must already be in capitals or it is never
// found.
bool ContainsNoCase(std::wstring strText, const wchar_t* pszPart) {
    for (wchar_t& c : strText) c = static_cast<wchar_t>(towupper(c));
    return strText.find(pszPart) != std::wstring::npos;
}

}  // namespace

CCheckBid::CCheckBid(const std::wstring& strDriverName, const std::wstring& strPrinterName) {
    CLineLog::Write(L"CCheckBid DriverName", strDriverName.c_str());
    CLineLog::Write(L"CCheckBid PrinterName", strPrinterName.c_str());
    JudgementBiDirectionalModule(strDriverName, strPrinterName);
}

void CCheckBid::JudgementBiDirectionalModule(const std::wstring& strDriverName, const std::wstring& strPrinterName) {
    CTraceScope trace(L"CCheckBid::JudgementBiDirectionalModule");
    // Both names are kept because IsAgentMonitoring needs them later to bind the agent library.
    m_strDriverName = strDriverName;
    m_strPrinterName = strPrinterName;
    // Set before the name check, so that the early return leaves generation 1.
    m_nGeneration = 1;
    if (strDriverName.empty() || strPrinterName.empty()) {
        trace.Write(L"Error : No Name\n");
        return;
    }

    // An absent value (-1) is taken as 0: the library file decides, as it does when the library
    // is loaded.
    const int nVersion = GetBxapiVersion(strDriverName, strPrinterName);
    trace.Write(L"BXAPI_VERSION : %d\n", nVersion);
    // A version of 3 stays 3 and 7 becomes 4; both 0 and -1 go on to the file name.
    if (nVersion > 0) {
        m_nGeneration = nVersion >= 4 ? 4 : nVersion;
    } else {
        const std::wstring strFile = GetInstallInfoString(strPrinterName, HlxDriverKey(strDriverName), L"BXAPI32");
        trace.Write(L"BXAPI32 : %s\n", strFile.c_str());
        // A file named "bxapi3x.dll" gives 3; a name with none of the three parts keeps the 1 set
        // above.
        if (ContainsNoCase(strFile, L"BXAPI4")) {
            m_nGeneration = 4;
        } else if (ContainsNoCase(strFile, L"BXAPI3")) {
            m_nGeneration = 3;
        } else if (ContainsNoCase(strFile, L"BXAPI2")) {
            m_nGeneration = 2;
        }
    }
    trace.Write(L"Generation : %d\n", m_nGeneration);
}

int CCheckBid::IsShared() const {
    CTraceScope trace(L"CCheckBid::IsShared");
    int nShared = 0;
    switch (m_nGeneration) {
    case 4:
        nShared = KeyExists(kBxShare4Key) ? 1 : 0;
        break;
    case 3:
        break;
    default:
        nShared = IsRequestRouterShared();
        break;
    }
    trace.Write(L"Generation : %d, Shared : %d\n", m_nGeneration, nShared);
    return nShared;
}

int CCheckBid::IsAgentMonitoring() const {
    CTraceScope trace(L"CCheckBid::IsAgentMonitoring");
    int nMonitoring = 0;
    switch (m_nGeneration) {
    case 2:
        nMonitoring = AllowMonitoring(trace, kBxSAgent2Key);
        break;
    case 3:
        break;
    case 4: {
        CAgentControl agent;
        // The registry is asked only when binding fails. A bound library whose Check fails gives 0
        // without that fallback. The agent object lives for this block only, so its destructor
        // releases the library before the result is traced.
        if (agent.Bind(m_strDriverName, m_strPrinterName)) {
            int nState = SAGENT_STATE_STOPPED;
            const int nResult = agent.Check(&nState);
            trace.Write(L"CheckSAgent : %d, State : %d\n", nResult, nState);
            nMonitoring = nResult == 0 && (nState == SAGENT_STATE_RUNNING || nState == SAGENT_STATE_RUNNING_IDLE) ? 1 : 0;
        } else {
            nMonitoring = AllowMonitoring(trace, kBxSAgent4Key);
        }
        break;
    }
    default:
        nMonitoring = KeyExists(kBxSAgentKey) ? 1 : 0;
        break;
    }
    trace.Write(L"Generation : %d, Monitoring : %d\n", m_nGeneration, nMonitoring);
    return nMonitoring;
}

int CCheckBid::IsRequestRouterShared() {
    CTraceScope trace(L"CCheckBid::IsRequestRouterShared");
    RegKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, kBxRequestRouterKey, false, KEY_READ)) {
        trace.Write(L"Error : RegOpenKeyEx : %d\n", static_cast<int>(::GetLastError()));
        return 0;
    }
    for (DWORD dwIndex = 0;; ++dwIndex) {
        // Only five-character names count: a longer one does not fit and is skipped. The
        // unnamed value does not end the walk.
        wchar_t szName[16] = {};
        // Reset on each pass, because the call replaces the buffer size with the length of the
        // name it read.
        DWORD cchName = 16;
        const LONG lResult =
            ::RegEnumValueW(key.Handle(), dwIndex, szName, &cchName, nullptr, nullptr, nullptr, nullptr);
        // The loop header still advances the index, so an overlong name costs one step and cannot
        // stall the walk.
        if (lResult == ERROR_MORE_DATA) continue;
        if (lResult != ERROR_SUCCESS) break;
        const std::wstring strName(szName, cchName);
        if (!IsRouterValueName(strName)) continue;
        std::wstring strData;
        // The comparison is exact, so "share" in small letters does not count; the first match
        // ends the walk.
        if (key.TryReadString(strName.c_str(), strData, kRouterDataBytes) && strData == L"SHARE") {
            trace.Write(L"Shared : %s\n", strName.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace pm
