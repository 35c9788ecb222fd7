/*
 * Turns a printer reply, or a bare status number, into a CPrinterStatus by joining the
 * platform-free decoder and its tables with the registry, the spooler, the model profile and the
 * model's utility library. CreateStatusObject drives the work: it decodes the reply, picks a
 * status info row, adjusts a copy of it for the channel and the print queue, and lets
 * SetTroubleDialogInfo choose the trouble-shooting action. SetProfile comes first where model data
 * matters, since without a profile the ink count is the default and no action is chosen. Printer,
 * port and model names come from the shared module state. The ink count and utility module are
 * cached between calls.
 */
#include "core/decoding/status_info.h"

#include <winspool.h>

#include <memory>
#include <new>

#include "core/binding/bx_api.h"
#include "shared/fault_guard.h"
#include "core/frame/module_state.h"
#include "shared/model_profile.h"
#include "shared/outside_library.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {

namespace {

// The length test comes first because size() - 4 would wrap for a shorter name and substr would
// throw.
bool EndsWithExe(const std::wstring& strName) {
    return strName.size() >= 4 && EqualsNoCase(strName.substr(strName.size() - 4), L".EXE");
}

using PFN_UtIsSupportTypeW = WORD(WINAPI*)(const wchar_t*, const wchar_t*, int);

// The model's utility library for the trouble-shooting choice.
class CUtilityLibrary {
public:
    // The handle is borrowed: CStatusInfo keeps the module in m_utility, and this wrapper never
    // frees it.
    explicit CUtilityLibrary(HMODULE hModule) : m_hModule(hModule) {}
    bool IsLoaded() const { return m_hModule != nullptr; }
    bool Exports(const char* pszName) const {
        return m_hModule != nullptr && ::GetProcAddress(m_hModule, pszName) != nullptr;
    }
    bool HasSupportQuery() const { return Exports("UtIsSupportTypeW"); }
    // The library answers whether it supports function k for the printer.
    bool Supports(const CBaseInfo& info, int k) const {
        auto pfn = reinterpret_cast<PFN_UtIsSupportTypeW>(
            reinterpret_cast<void*>(::GetProcAddress(m_hModule, "UtIsSupportTypeW")));
        // A library without the query reads as "not supported". Callers that want the opposite
        // default must test HasSupportQuery first.
        if (pfn == nullptr) return false;
        WORD wResult = 0;
        // The call runs foreign code, so it goes through Guarded, and a false from there also
        // counts as not supported.
        if (!Guarded([&] { wResult = pfn(info.PrinterName().c_str(), info.DriverName().c_str(), k); })) return false;
        return wResult != 0;
    }

private:
    HMODULE m_hModule;
};

}  // namespace

HMODULE CStatusInfo::UtilityModule(const std::wstring& strPath) const {
    // A failed load is remembered too: the same path is not tried again and keeps giving null. The
    // tried flag makes the first call load even if strPath equals the still empty
    // m_strUtilityPath. Another path replaces m_utility, so don't hold an earlier handle across
    // such a call.
    if (!m_bUtilityTried || strPath != m_strUtilityPath) {
        m_utility = LoadOutsideLibrary(strPath);
        m_strUtilityPath = strPath;
        m_bUtilityTried = true;
    }
    return m_utility.Get();
}

void CStatusInfo::SetProfile(const wchar_t* pszProfileName) {
    m_strProfile = pszProfileName ? pszProfileName : L"";
    // Drops the count cached from the previous profile; the next InkColorNum call reads the new
    // one.
    m_nInkColorNum.reset();
    CScopedRegKey key;
    // Only the existence of the key is tested, not which program it names.
    m_bHtmlViewer = ::RegOpenKeyExW(HKEY_CLASSES_ROOT, L".HTM", 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

int CStatusInfo::InkColorNum() const {
    if (m_strProfile.empty()) return kDefaultInkColorNum;
    if (!m_nInkColorNum) {
        // The model id is taken at this first read, so a later change of it shows only after
        // another SetProfile.
        m_nInkColorNum =
            CModelProfile(m_strProfile).ReadInt(GetModuleState().baseInfo.ModelId(), L"INKCOLORNUM", kDefaultInkColorNum);
    }
    return *m_nInkColorNum;
}

int CStatusInfo::ConvertStatusInfo(RawStatusRecord& record, BYTE* pReply, size_t nSize) {
    CTraceScope trace(L"CStatusInfo::ConvertStatusInfo");
    trace.Write(L"Status size : %u\n", static_cast<unsigned>(nSize));
    // Dumped before decoding, because the binary decoder may rewrite ink bytes in the reply; the
    // trace shows them as received.
    if (pReply != nullptr) trace.StatusDump(pReply, nSize, 1);
    DecodeFailure failure = DecodeFailure::None;
    // The pm:: prefix selects the free decoder function; without it the name would resolve to this
    // member. A null reply is passed with size 0.
    int nResult = pm::ConvertStatusInfo(record, pReply, pReply ? nSize : 0, &failure);
    if (nResult == 0) trace.Write(L"Error : Decode failed : %S\n", DecodeFailureName(failure));
    return nResult;
}

int CStatusInfo::GetStatusNo(const RawStatusRecord& record) {
    CTraceScope trace(L"CStatusInfo::GetStatusNo");
    int nRow = -1;
    int nStatusNo = pm::GetStatusNo(record, InkColorNum(), &nRow);
    trace.Write(L"StatusCode Table index : %d\n", nRow);
    // An unmatched record gives status 0 with row -1 and does not count as a communication error
    // here.
    if (nStatusNo == STATUSNO_UNKNOWN || nStatusNo == STATUSNO_COMMUNICATION_ERROR) {
        trace.Write(L"CStatusInfo::COMMUNICATION_ERROR\n");
    }
    return nStatusNo;
}

int CStatusInfo::SearchStatusInfo(int nKind, int nRealStatusNo) { return pm::SearchStatusInfo(nKind, nRealStatusNo); }

// A result of 0 also covers a printer that can't be opened or queried, so it doesn't prove the
// printer is online.
int CStatusInfo::CheckPrinterOffline(const std::wstring& strPrinterName) {
    CTraceScope trace(L"CStatusInfo::CheckPrinterOffline");
    CScopedPrinter printer = OpenPrinterForUse(strPrinterName);
    if (!printer.IsValid()) return 0;
    std::string info = GetPrinterInfo(printer.Get(), 2);
    if (info.empty()) return 0;
    // The structure sits at the start of the string's buffer, so pInfo is valid only while info
    // lives.
    const PRINTER_INFO_2W* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    trace.Write(L"Printer Attributes : %08X\n", static_cast<unsigned>(pInfo->Attributes));
    trace.Write(L"Printer Status : %08X\n", static_cast<unsigned>(pInfo->Status));
    if (pInfo->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) {
        trace.Write(L"Printer is Offline !!\n");
        return 1;
    }
    return 0;
}

void CStatusInfo::SetTroubleDialogInfo(StatusClassInfo& info) {
    CTraceScope trace(L"CStatusInfo::SetTroubleDialogInfo");
    TroubleInfo& ts = info.tsInfo;
    // Reset first, so each early return leaves the default, empty choice.
    ts = TroubleInfo();
    if (info.pStatusInfo == nullptr) return;
    const StatusInfoRow& row = *info.pStatusInfo;
    const CBaseInfo& base = GetModuleState().baseInfo;

    wchar_t szKey[16] = {};
    // Trouble number 7 gives "TSS007". The limit of 15 leaves the last zero of the buffer as
    // terminator.
    if (_snwprintf(szKey, 15, L"TSS%03d", row.nTroubleNo) < 0) return;
    if (CModelProfile(m_strProfile).ReadLangInt(szKey, 0) == 0) {
        trace.Write(L"CStatusInfo::SetTroubleDialogInfo GetCurLangInt() == 0\n");
        return;
    }

    // Only rows with an ink slot consult the utility, paper jam and maintenance tank rows
    // included; others go straight to the guide.
    if (row.sInkSlot >= 0) {
        // Connection test on the status channel: local unless the printer is reached over the network.
        const bool bByPort = base.PrinterName().empty();
        CBxApiChannel channel(bByPort ? BX_ADDR_PORT : BX_ADDR_PRINTER,
                              bByPort ? base.PortName().c_str() : base.PrinterName().c_str(), 0x10000005, 3);
        // A channel that isn't enabled counts as not local, which rules out the setup and ink
        // replacement utilities below.
        const bool bLocal = channel.IsEnable() && (channel.GetSelectMode() & BX_MODE_NETWORK) == 0;
        const int nReal = row.nRealStatusNo;
        const std::wstring& strUtility = base.UtilityDllName();
        trace.Write(L"strUtilityName = %s\n", strUtility.c_str());

        // An executable has no exports to ask, so the status number alone decides, and the guide
        // is never reached: 6 gives the jam window, 31 the tank window, 19 the ink window with the
        // row's slot.
        if (EndsWithExe(strUtility)) {
            if (nReal == 6) {
                trace.Write(L"Paper Jam Window\n");
                ts.dwType = TROUBLE_PAPER_JAM_WINDOW;
            } else if (nReal == 31 || nReal == 32 || nReal == 62) {
                trace.Write(L"Maintenance tank window\n");
                ts.dwType = TROUBLE_MAINTENANCE_TANK;
                ts.nParam = 0;
            } else {
                trace.Write(L"Ink Replacement Window\n");
                ts.dwType = TROUBLE_INK_WINDOW;
                ts.nParam = row.sInkSlot;
            }
            return;
        }

        CUtilityLibrary utility(UtilityModule(strUtility));
        if (utility.IsLoaded()) {
            const int nSetupUtility = CModelProfile(m_strProfile).ReadInt(base.ModelId(), L"SetupUtility", 0);
            if (nReal == 6) {
                // If either test fails, dwType stays TROUBLE_NONE and the guide below gets its
                // turn. The other branches fall back the same way.
                if (utility.Supports(base, 4) && utility.Exports("WndMethodPaperJamW")) {
                    trace.Write(L"Paper Jam Window\n");
                    ts.dwType = TROUBLE_PAPER_JAM_WINDOW;
                }
            } else if (nReal == 31 || nReal == 32 || nReal == 62) {
                trace.Write(L"Maintenance tank window\n");
                if (utility.HasSupportQuery() && utility.Supports(base, 3)) {
                    trace.Write(L"Success to GetProcAddress\n");
                    ts.dwType = TROUBLE_MAINTENANCE_TANK;
                    ts.nParam = 0;
                }
            } else if (nReal == 19 && bLocal && nSetupUtility != 0) {
                // Once this branch is taken, a missing export leads to the guide, not to ink
                // replacement.
                trace.Write(L"Setup Utility\n");
                if (utility.Exports("UtSetupfromHlxW")) {
                    ts.dwType = TROUBLE_SETUP_UTILITY;
                    ts.nParam = 0;
                }
            } else if (bLocal) {
                // A library without the query is assumed to support function 0, so HasSupportQuery
                // must be tested before Supports, which would answer false.
                if (!utility.HasSupportQuery() || utility.Supports(base, 0)) {
                    trace.Write(L"Ink Replacement Utility\n");
                    if (utility.Exports("UtInkReplacementW")) {
                        ts.dwType = TROUBLE_INK_UTILITY;
                        ts.nParam = 0;
                    }
                } else {
                    trace.Write(L"Ink Replacement Window\n");
                    if (utility.Exports("WndInkReplacementW")) {
                        ts.dwType = TROUBLE_INK_WINDOW;
                        ts.nParam = row.sInkSlot;
                    }
                }
            } else {
                trace.Write(L"Ink Replacement Window\n");
                if (utility.Exports("WndInkReplacementW")) {
                    ts.dwType = TROUBLE_INK_WINDOW;
                    ts.nParam = row.sInkSlot;
                }
            }
            if (ts.dwType != TROUBLE_NONE) return;
        }
    }

    // The built-in guide of the resource module.
    HINSTANCE hResource = GetModuleState().ResourceModule();
    // Trouble number 5 looks up resource 11015. Only the resource is located here; nothing is
    // loaded.
    HRSRC hGuide = hResource ? ::FindResourceW(hResource, MAKEINTRESOURCEW(11010 + row.nTroubleNo),
                                               MAKEINTRESOURCEW(10) /* RT_RCDATA */)
                             : nullptr;
    if (hGuide != nullptr) {
        ts.dwType = TROUBLE_GUIDE;
        ts.hGuide = hGuide;
        return;
    }
    trace.Write(L"CStatusInfo::SetTroubleDialogInfo pTsInfo->dwType = 0 return\n");
}

CPrinterStatus* CStatusInfo::CreateStatusObject(unsigned long dwChannelId, BYTE* pReply, size_t nSize,
                                                int nForcedStatusNo, int bForceButtonChange, int nKeepButtons) {
    CTraceScope trace(L"CStatusInfo::CreateStatusObject");
    const int nKind = ReplyKindOfChannel(dwChannelId);
    RawStatusRecord record = {};
    bool bDecoded = false;
    int nStatusNo = -1;
    if (pReply != nullptr && nKind == REPLYKIND_STATUS) {
        // A reply that fails to decode ends the call even when a forced status number is given.
        if (!ConvertStatusInfo(record, pReply, nSize)) return nullptr;
        nStatusNo = GetStatusNo(record);
        // Must follow decoding, which resets the whole record, Condition included.
        SetConditionFlags(record, InkColorNum());
        bDecoded = true;
    }
    // Zero means "not forced". A forced number replaces only the status number; the decoded record
    // is still passed on.
    if (nForcedStatusNo != 0) nStatusNo = nForcedStatusNo;

    int nRow = SearchStatusInfo(nKind, nStatusNo);
    // A number without its own row falls back to the default row of its kind. Replies that aren't
    // decoded arrive here with -1 already, unless a number is forced.
    if (nRow < 0) nRow = SearchStatusInfo(nKind, -1);
    if (nRow < 0) {
        trace.Write(L"Error : No status info for kind %d, status %d\n", nKind, nStatusNo);
        return nullptr;
    }
    // A copy, because the table is constant and the buttons and special action below are adjusted
    // per status.
    StatusInfoRow row = g_aStatusInfoTable[nRow];
    trace.Write(L"Status info row %d : real %d simple %d notify %d\n", nRow, row.nRealStatusNo, row.nSimpleStatusNo,
                row.nNotifyStatusNo);

    if (row.nSpecialAction == STATUS_SPECIAL_OFFLINE) {
        trace.Write(L"Status is Offline\n");
        CScopedPrinter printer = OpenPrinterForUse(GetModuleState().baseInfo.PrinterName());
        DWORD dwNeeded = 0, dwReturned = 0;
        // Asks for one job with no buffer: a queued job makes the spooler report the bytes needed,
        // while an empty queue leaves dwNeeded at 0. A printer that can't be opened also leaves 0,
        // so both clear the special action.
        if (printer.IsValid()) ::EnumJobsW(printer.Get(), 0, 1, 1, nullptr, 0, &dwNeeded, &dwReturned);
        if (dwNeeded == 0) {
            trace.Write(L"Job Not found\n");
            row.nSpecialAction = 0;
        }
    } else if (bForceButtonChange || (dwChannelId != 0 && dwChannelId != 0x10000005)) {
        const bool bPaperNearEnd = row.nRealStatusNo == STATUSNO_PAPERNEAREND_CM ||
                                   row.nRealStatusNo == STATUSNO_PAPERNEAREND_FT ||
                                   row.nRealStatusNo == STATUSNO_PAPERNEAREND_PA;
        const bool bNoButtons = row.nButtonSet == 1600 && row.nSpecialAction == 0;
        if (!bPaperNearEnd && !bNoButtons) {
            trace.Write(L"Button info changing\n");
            // A non-zero nKeepButtons preserves the row's button set, except 1605, which becomes
            // 1601 regardless. The special action is cleared either way.
            if (nKeepButtons == 0 || row.nButtonSet == 1605) row.nButtonSet = 1601;
            row.nSpecialAction = 0;
        }
    }

    StatusClassInfo info;
    // The record and row pointers refer to locals and are valid only until this call returns.
    info.pStatusBuff = bDecoded ? &record : nullptr;
    info.pStatusInfo = &row;
    info.pDisplayInfo = FindDisplayRow(row.nDisplayKey);
    info.nKeepButtons = nKeepButtons;
    // Runs last because it reads pStatusInfo, which has to be set by then.
    if (!m_strProfile.empty() && m_bTroubleShooting) SetTroubleDialogInfo(info);
    // Running out of memory gives null as well, so callers must check the result in every case.
    return new (std::nothrow) CPrinterStatus(info);
}

}  // namespace pm
