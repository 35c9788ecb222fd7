/*
 * Decides from a printer status whether the user should be asked to order ink, starts the ordering
 * program with a request file, and opens the buying page. PopupInkOrder drives a check: it
 * compares the reported levels with those stored last time, resets the order levels after a
 * cartridge replacement, tests the lowest level against the thresholds, and finally stores the new
 * levels. The state between checks lives in the printer's per-user key, while the thresholds come
 * from the driver's "BorderLine" text. CInkOrder is switched on in its constructor by a non-empty
 * ink tank type; while it is off, its checks, writes and launches return early with false, 0 or an
 * empty text.
 */
#include "consumables/ink_order.h"

#include <algorithm>
#include <utility>

#include "consumables/request_launch.h"
#include "core/frame/module_state.h"
#include "shared/driver_helper.h"
#include "shared/install_info.h"
#include "shared/model_profile.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"
#include "shared/view_shell.h"
#include "shared/web_address.h"
#include "shared/win_util.h"

namespace pm {

namespace {

constexpr wchar_t kInkOrderSubkey[] = L"\\InkOrder";
// Strings of the ordering key are read up to 259 characters and the terminating null.
constexpr DWORD kOrderingStringBytes = 260 * sizeof(wchar_t);
constexpr DWORD kCheckInkOrderRegTries = 3;
// With three tries, CheckInkOrderReg sleeps for at most about 3 seconds.
constexpr DWORD kCheckInkOrderRegPauseMs = 1000;

// The part of a path after its last separator.
std::wstring LastComponent(const std::wstring& strPath) {
    // A path without a separator is returned whole; one that ends in a separator gives an empty
    // text.
    const size_t nSlash = strPath.find_last_of(L"\\/");
    return nSlash == std::wstring::npos ? strPath : strPath.substr(nSlash + 1);
}

// The driver a target names: the name itself, or the spooler's driver of a printer.
bool TargetDriver(const std::wstring& strTarget, int nTargetKind, std::wstring& strDriverName, CTraceScope& trace) {
    strDriverName.clear();
    if (strTarget.empty()) {
        trace.Write(L"Error : no printer or driver name\n");
        return false;
    }
    // Any kind other than INKORDER_TARGET_DRIVER is taken as a printer name and looked up in the
    // spooler.
    if (nTargetKind == INKORDER_TARGET_DRIVER) {
        strDriverName = strTarget;
        return true;
    }
    if (!GetPrinterDriverName(strTarget, strDriverName) || strDriverName.empty()) {
        trace.Write(L"Error : no driver for the printer %s : %u\n", strTarget.c_str(),
                    static_cast<unsigned>(::GetLastError()));
        strDriverName.clear();
        return false;
    }
    return true;
}

// Opens a printer's per-user key (never creating it); a failure is traced and leaves the key
// closed, so that reads answer their defaults.
bool OpenTargetKey(RegKey& key, const std::wstring& strTargetKey, REGSAM samDesired) {
    if (!strTargetKey.empty() && key.Open(HKEY_CURRENT_USER, strTargetKey, false, samDesired)) return true;
    CTraceScope(L"OpenTargetKey").Write(L"Error : cannot open %s : %u\n", strTargetKey.c_str(),
                                        static_cast<unsigned>(::GetLastError()));
    return false;
}

}  // namespace

InkOrderPrinter CurrentInkOrderPrinter() {
    const ModuleState& state = GetModuleState();
    const CBaseInfo& info = state.baseInfo;
    InkOrderPrinter printer;
    printer.strPrinterName = info.PrinterName();
    printer.strDriverName = info.DriverName();
    printer.strPortName = info.PortName();
    printer.strModelId = info.ModelId();
    printer.strProfileName = info.ProfileName();
    printer.strCurrentUserKey = info.CurrentUserKey();
    printer.hResource = state.ResourceModule();
    return printer;
}

// Slots count from 0 in the code but from 1 in the registry: slot 0 is "InkOrderLast_1".
// PopupInkOrder must read and write under the same name, or replacements go unnoticed.
std::wstring InkOrderLastValueName(int nSlot) { return L"InkOrderLast_" + std::to_wstring(nSlot + 1); }
std::wstring InkOrderLevelValueName(int nSlot) { return L"InkOrderLevel_" + std::to_wstring(nSlot + 1); }

std::wstring InkOrderMutexName(const std::wstring& strTargetKey, const std::wstring& strProgramPath) {
    // Only last components are used, so no backslash reaches the kernel object name. A key ending
    // in "\P1" and a program "order.exe" give "/P P1/M order.exe", with no space before "/M".
    return L"/P " + LastComponent(strTargetKey) + L"/M " + LastComponent(strProgramPath);
}

CInkOrder::CInkOrder() : CInkOrder(CurrentInkOrderPrinter()) {}

CInkOrder::CInkOrder(InkOrderPrinter printer) : m_printer(std::move(printer)) {
    CTraceScope trace(L"CInkOrder::CInkOrder");
    const std::wstring strKey = HlxDriverKey(m_printer.strDriverName);
    // The printer name takes precedence, and the driver name serves only when there is none. With
    // neither, both texts stay empty and the object is off.
    if (!m_printer.strPrinterName.empty()) {
        m_strProgramPath = GetInstallInfoString(m_printer.strPrinterName, strKey, L"DepExe");
        GetInkTankType(L"InkTankType", m_printer.strPrinterName, INKORDER_TARGET_PRINTER, m_strInkTankType);
    } else if (!m_printer.strDriverName.empty()) {
        m_strProgramPath = GetDriverInstallInfoString(m_printer.strDriverName, strKey, L"DepExe");
        GetInkTankType(L"InkTankType", m_printer.strDriverName, INKORDER_TARGET_DRIVER, m_strInkTankType);
    }
    // The tank type alone switches the object on. A missing program path does not switch it off;
    // CheckPopupState and CallInkOrder handle that case themselves.
    m_bEnabled = !m_strInkTankType.empty();
    ReadBorderLine();
    trace.Write(L"DepExe = %s, InkTankType = %s, Enable = %d\n", m_strProgramPath.c_str(), m_strInkTankType.c_str(),
                m_bEnabled ? 1 : 0);
}

void CInkOrder::ReadBorderLine() {
    CTraceScope trace(L"CInkOrder::ReadBorderLine");
    // Starts from the default thresholds, then replaces the whole set with what ParseBorderLine
    // makes of the text, which is empty when the value cannot be read.
    m_thresholds = OrderThresholds();
    const std::wstring strValue =
        ReadDriverDataString(OrderingKeyPath(m_printer.strDriverName), L"BorderLine", std::wstring(), kOrderingStringBytes);
    m_thresholds = ParseBorderLine(strValue);
    const uint32_t(&t)[4] = m_thresholds.adwLevel;
    trace.Write(L"BorderLine = %s : %u, %u, %u, %u\n", strValue.c_str(), t[0], t[1], t[2], t[3]);
}

// Gives each order level that does not exist yet the first threshold. A failed write does not stop
// the loop, so false can still mean that some slots were written.
bool CInkOrder::InitLevels(const std::wstring& strTargetKey) {
    CTraceScope trace(L"CInkOrder::InitLevels");
    if (!m_bEnabled) return false;
    RegKey key;
    if (!OpenTargetKey(key, strTargetKey, KEY_ALL_ACCESS)) return false;
    bool bWritten = true;
    for (int n = 0; n < kOrderSlots; ++n) {
        const std::wstring strName = InkOrderLevelValueName(n);
        // An existing level is kept, so a repeated call does not undo what ResetOrderLevels or an
        // earlier run stored.
        if (key.HasValue(strName.c_str())) continue;
        if (!key.WriteDword(strName.c_str(), m_thresholds.adwLevel[0])) {
            trace.Write(L"Error : cannot write %s\n", strName.c_str());
            bWritten = false;
        }
    }
    return bWritten;
}

bool CInkOrder::SetDisableState(const std::wstring& strTargetKey, DWORD dwValue) {
    CTraceScope trace(L"CInkOrder::SetDisableState");
    if (!m_bEnabled) return false;
    trace.Write(L"dwValue : %d\n", static_cast<int>(dwValue));
    RegKey key;
    // The write is tried only when the key could be opened; either failure ends in the same trace
    // and false.
    if (!OpenTargetKey(key, strTargetKey, KEY_ALL_ACCESS) || !key.WriteDword(L"InkOrderDisable", dwValue)) {
        trace.Write(L"Error : cannot write InkOrderDisable in %s : %u\n", strTargetKey.c_str(),
                    static_cast<unsigned>(::GetLastError()));
        return false;
    }
    return true;
}

// The user's "IoEnablePopup" overrides the driver's "EnablePopup", which is consulted only when
// the user's value cannot be read. A user value of 0 therefore turns requests off even where the
// driver has 1.
bool CInkOrder::IsPopupEnabled() const {
    CTraceScope trace(L"CInkOrder::IsPopupEnabled");
    if (!m_bEnabled) return false;
    RegKey key;
    OpenTargetKey(key, m_printer.strCurrentUserKey, KEY_READ);
    DWORD dwEnable = key.ReadDwordOrNone(L"IoEnablePopup");
    if (dwEnable == REGKEY_NONE) {
        dwEnable = ReadDriverDataDword(OrderingKeyPath(m_printer.strDriverName), L"EnablePopup", 0);
        trace.Write(L"EnablePopup = %d\n", static_cast<int>(dwEnable));
    } else {
        trace.Write(L"IoEnablePopup = %d\n", static_cast<int>(dwEnable));
    }
    // Exactly 1 enables; any other number counts as off.
    return dwEnable == 1;
}

DWORD CInkOrder::GetLastRemain(const std::wstring& strTargetKey, const std::wstring& strValueName) const {
    if (!m_bEnabled) return 0;
    RegKey key;
    OpenTargetKey(key, strTargetKey, KEY_READ);
    // A slot with no stored level, or a key that does not open, answers kDefaultLastRemain,
    // whereas a switched-off object answers 0.
    return key.ReadDword(strValueName.c_str(), kDefaultLastRemain);
}

bool CInkOrder::SetLastRemain(const std::wstring& strTargetKey, const std::wstring& strValueName, DWORD dwLevel) {
    if (!m_bEnabled) return false;
    RegKey key;
    if (!OpenTargetKey(key, strTargetKey, KEY_ALL_ACCESS) || !key.WriteDword(strValueName.c_str(), dwLevel)) {
        CTraceScope(L"CInkOrder::SetLastRemain")
            .Write(L"Error : cannot write %s in %s : %u\n", strValueName.c_str(), strTargetKey.c_str(),
                   static_cast<unsigned>(::GetLastError()));
        return false;
    }
    return true;
}

// Returns the stored number as it is, not a yes or no. PopupInkOrder suppresses requests only when
// it is 1.
DWORD CInkOrder::IsDisabled(const std::wstring& strTargetKey) const {
    if (!m_bEnabled) return 0;
    RegKey key;
    OpenTargetKey(key, strTargetKey, KEY_READ);
    return key.ReadDword(L"InkOrderDisable", 0);
}

// The result is the lowest level over the slots: with 50 in every slot but one that holds 20, it
// is 20. A key that does not open gives ORDERLEVEL_NONE, which is distinct from the 0 of a
// switched-off object.
DWORD CInkOrder::GetOrderLevel(const std::wstring& strTargetKey) const {
    CTraceScope trace(L"CInkOrder::GetOrderLevel");
    if (!m_bEnabled) return 0;
    RegKey key;
    if (!OpenTargetKey(key, strTargetKey, KEY_READ)) return ORDERLEVEL_NONE;
    DWORD dwLevel = ORDERLEVEL_NONE;
    for (int n = 0; n < kOrderSlots; ++n) {
        dwLevel = std::min(dwLevel, key.ReadDwordOrNone(InkOrderLevelValueName(n).c_str()));
    }
    return dwLevel;
}

bool CInkOrder::ResetOrderLevels(const std::wstring& strTargetKey, DWORD dwLowest) {
    CTraceScope trace(L"CInkOrder::ResetOrderLevels");
    if (!m_bEnabled) return false;
    // Reads the thresholds afresh, so a "BorderLine" changed since construction counts both for
    // this reset and for the checks that follow on the same object.
    ReadBorderLine();
    const DWORD dwLevel = ResetLevel(m_thresholds, dwLowest);
    trace.Write(L"lowest = %u, level = %u\n", static_cast<unsigned>(dwLowest), static_cast<unsigned>(dwLevel));
    RegKey key;
    if (!OpenTargetKey(key, strTargetKey, KEY_ALL_ACCESS)) return false;
    bool bWritten = true;
    // All slots get the same level, so GetOrderLevel's minimum becomes that level. A slot whose
    // write fails keeps its old value and still takes part in the minimum, which is why the result
    // is false then.
    for (int n = 0; n < kOrderSlots; ++n) {
        if (!key.WriteDword(InkOrderLevelValueName(n).c_str(), dwLevel)) bWritten = false;
    }
    if (!bWritten) trace.Write(L"Error : the order levels were not all written\n");
    return bWritten;
}

DWORD CInkOrder::NextThreshold(DWORD dwLevel) const {
    if (!m_bEnabled) return 0;
    // The qualifier is needed: inside the class the plain name finds this one-argument member,
    // which hides the namespace function.
    return pm::NextThreshold(m_thresholds, dwLevel);
}

// Recognises an open ordering dialog by its mutex, whose name combines the printer's key and the
// program. Without a program path there is no such name to look for, so the answer is false.
bool CInkOrder::CheckPopupState(const std::wstring& strTargetKey) const {
    CTraceScope trace(L"CInkOrder::CheckPopupState");
    if (!m_bEnabled || m_strProgramPath.empty()) return false;
    const std::wstring strMutex = InkOrderMutexName(strTargetKey, m_strProgramPath);
    trace.Write(L"Registry Key Name : %s\n", LastComponent(strTargetKey).c_str());
    trace.Write(L"Mutex Name : %s\n", strMutex.c_str());
    // Opens but never creates the mutex, so the check cannot itself make the dialog look open. The
    // scoped handle is released on return; holding it would keep the name alive after the dialog
    // has closed.
    CScopedKernelHandle mutex(::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, strMutex.c_str()));
    return mutex.IsValid();
}

bool CInkOrder::CallInkOrder(const RawStatusRecord& record, DWORD dwLevel) {
    CTraceScope trace(L"CInkOrder::CallInkOrder");
    if (!m_bEnabled) return false;
    // No configured program counts as success, so PopupInkOrder answers Requested rather than
    // RequestFailed in that case.
    if (m_strProgramPath.empty()) {
        trace.Write(L"no ink order program\n");
        return true;
    }
    OrderRequest request;
    request.strKeyword = UrgencyKeyword(m_thresholds, dwLevel);
    request.strPrinterName = m_printer.strPrinterName;
    request.strDriverName = m_printer.strDriverName;
    request.strModelId = m_printer.strModelId;
    request.strPortName = m_printer.strPortName;
    // The request points into the record instead of copying it, so the record must stay valid
    // until FormatOrderRequest has built the text.
    request.pbRemain = record.abInkRemain;
    request.pwInkCode = record.awInkCode;
    // The reported ink count is capped by both the ordering slots and the record's array size, so
    // a large count cannot lead past the arrays. The explicit size_t lets std::min accept the
    // mixed types.
    request.nSlots = std::min<size_t>({record.bInkCount, static_cast<size_t>(kOrderSlots), kMaxInkSlots});
    std::wstring strText;
    const wchar_t* pszRefused = L"";
    if (!FormatOrderRequest(request, strText, &pszRefused)) {
        trace.Write(L"Error : the %s cannot be carried by the request file\n", pszRefused);
        return false;
    }
    return LaunchWithRequestFile(m_strProgramPath, strText, trace);
}

bool CInkOrder::IsOrderKeyPresent(const std::wstring& strDriverName) const {
    if (!m_bEnabled) return false;
    CDriverDataKey key;
    // Tests only that the key opens; its values may still be missing. The driver is the one passed
    // in, not necessarily the object's own.
    return key.Open(OrderingKeyPath(strDriverName));
}

// An empty caption can mean that the object is off, that the key is missing or that the value is
// empty; callers cannot tell these apart.
std::wstring CInkOrder::GetWhereToBuyCaption(const std::wstring& strDriverName) const {
    if (!m_bEnabled) return {};
    return ReadDriverDataString(OrderingKeyPath(strDriverName), L"Custom_BtnWhereToBuy", std::wstring(),
                                kOrderingStringBytes);
}

bool CInkOrder::OpenBuyPage() const {
    if (!m_bEnabled) return false;
    // Passes no owner window and no extra text, so nothing is repainted after the question and the
    // address gets no suffix.
    return OpenBuyNowURL(nullptr, std::wstring(), m_printer);
}

InkOrderResult PopupInkOrder(const CPrinterStatus& status, const std::wstring& strTargetKey) {
    RawStatusRecord record = {};
    // A return of 0 means that nothing was decoded, so the zeroed record must not go on: its
    // levels of 0 would look like empty inks.
    if (status.GetRawStatus(record) == 0) {
        CTraceScope(L"PopupInkOrder").Write(L"no decoded status\n");
        return {InkOrderCheck::NoStatus, 0};
    }
    return PopupInkOrder(record, strTargetKey, CurrentInkOrderPrinter());
}

InkOrderResult PopupInkOrder(const RawStatusRecord& record, const std::wstring& strTargetKey,
                             const InkOrderPrinter& printer) {
    CTraceScope trace(L"PopupInkOrder");
    CInkOrder order(printer);
    // Returning here leaves the stored levels untouched, so the first check after requests are
    // enabled again compares with the levels from before they were turned off.
    if (!order.IsPopupEnabled()) {
        trace.Write(L"EnablePopup is 0\n");
        return {InkOrderCheck::PopupDisabled, 0};
    }

    uint32_t adwLast[kOrderSlots] = {};
    // The previous levels must be read before the loop at the end overwrites them, since
    // ScanOrderRemain needs them to notice a replaced cartridge.
    for (int n = 0; n < kOrderSlots; ++n) adwLast[n] = order.GetLastRemain(strTargetKey, InkOrderLastValueName(n));
    const OrderScan scan = ScanOrderRemain(record.abInkRemain, kMaxInkSlots, record.bInkCount, adwLast);
    if (!scan.bInkReported) {
        trace.Write(L"the status reports no inks\n");
        return {InkOrderCheck::NoInk, 0};
    }
    if (scan.bReplaced) {
        trace.Write(L"a cartridge was replaced\n");
        // Must come before GetOrderLevel, so that the due level read next belongs to the new
        // cartridge and not to the one taken out.
        order.ResetOrderLevels(strTargetKey, scan.dwLowest);
    }
    const DWORD dwDue = order.GetOrderLevel(strTargetKey);
    InkOrderResult result{InkOrderCheck::NoRequest, 0};
    uint32_t dwLevel = 0;
    const bool bDue = IsOrderRequestDue(order.Thresholds(), scan.dwLowest, dwDue, dwLevel);
    trace.Write(L"lowest = %u, due = %u, request = %d, level = %u\n", scan.dwLowest, static_cast<unsigned>(dwDue),
                bDue ? 1 : 0, dwLevel);
    if (bDue) {
        // The level is set before the outcome is known, so a suppressed or failed request still
        // tells the caller which level was reached.
        result.dwLevel = dwLevel;
        // The cheaper registry flag is tested first; the mutex is looked up only when requests are
        // not disabled, and the program is started only when neither stands in the way.
        if (order.IsDisabled(strTargetKey) == 1) {
            trace.Write(L"requests are disabled\n");
            result.eCheck = InkOrderCheck::Suppressed;
        } else if (order.CheckPopupState(strTargetKey)) {
            trace.Write(L"the ink order dialog is open\n");
            result.eCheck = InkOrderCheck::Suppressed;
        } else {
            result.eCheck = order.CallInkOrder(record, dwLevel) ? InkOrderCheck::Requested : InkOrderCheck::RequestFailed;
        }
    }
    // Runs whether a request was started, suppressed, failed or not due, so that the next status
    // is compared with this one. Skipping it after a failure would make the next check compare
    // with outdated levels.
    for (int n = 0; n < scan.nStoredSlots; ++n) {
        order.SetLastRemain(strTargetKey, InkOrderLastValueName(n), record.abInkRemain[n]);
    }
    return result;
}

bool OpenBuyNowURL(HWND hOwner, const std::wstring& strExtra) {
    return OpenBuyNowURL(hOwner, strExtra, CurrentInkOrderPrinter());
}

bool OpenBuyNowURL(HWND hOwner, const std::wstring& strExtra, const InkOrderPrinter& printer) {
    CTraceScope trace(L"OpenBuyNowURL");
    std::wstring strUrl;
    // The result is not tested: on failure the address stays empty, and the web address check
    // below judges whatever the prefix and extra text make of it.
    GetNewInkOrderURL(L"INK_OrderURL", printer.strDriverName, INKORDER_TARGET_DRIVER, strUrl);

    const std::wstring strMessage = LoadResourceText(printer.hResource, IDS_BUYINK_MESSAGE);
    std::wstring strCaption = LoadResourceText(printer.hResource, IDS_BUYINK_CAPTION);
    if (strCaption.empty()) strCaption = kDefaultBuyInkCaption;

    // Asking is the default, also without a profile or an entry for the model. Only a
    // "BuyInkMsgDlg" other than 1 opens the page without a question.
    int nAsk = 1;
    if (!printer.strProfileName.empty()) {
        nAsk = CModelProfile(printer.strProfileName).ReadInt(printer.strModelId, L"BuyInkMsgDlg", 1);
    }
    if (nAsk == 1) {
        const int nAnswer = ViewShell().MessageBox(nullptr, strMessage, strCaption, MB_ICONINFORMATION | MB_OKCANCEL);
        // Repaints the owner at once, before the page opens. The null test matters because
        // RedrawWindow takes a null window as the desktop.
        if (hOwner != nullptr) ::RedrawWindow(hOwner, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        if (nAnswer != IDOK) {
            trace.Write(L"not confirmed (%d)\n", nAnswer);
            return false;
        }
    }

    const std::wstring strPrefix = LoadResourceText(printer.hResource, IDS_BUYINK_PREFIX);
    // The prefix goes in front and the extra text behind: prefix P, address U and extra X give
    // PUX.
    if (!strPrefix.empty()) strUrl = strPrefix + strUrl;
    if (!strExtra.empty()) strUrl += strExtra;
    trace.Write(L"open url = %s\n", strUrl.c_str());
    // Checked on the finished text, since the prefix can supply or change the scheme. The shell
    // opens files and programs as well as addresses, so anything but http or https stops here.
    if (!IsWebAddress(strUrl)) {
        trace.Write(L"Error : not an http or https address, not opened\n");
        return false;
    }
    const INT_PTR nResult = ViewShell().OpenTarget(hOwner, strUrl);
    // ShellExecute reports success with a value above 32; 32 and below are error codes.
    if (nResult <= 32) {
        trace.Write(L"Error : ShellExecute : %d\n", static_cast<int>(nResult));
        return false;
    }
    return true;
}

bool GetNewInkOrderURL(const std::wstring& strValueName, const std::wstring& strTarget, int nTargetKind,
                       std::wstring& strOut) {
    CTraceScope trace(L"GetNewInkOrderURL");
    // Cleared first, so a caller that ignores the result, as OpenBuyNowURL does, finds an empty
    // text and not an older address.
    strOut.clear();
    std::wstring strDriverName;
    if (!TargetDriver(strTarget, nTargetKind, strDriverName, trace)) return false;
    const std::wstring strKey = OrderingKeyPath(strDriverName);
    CDriverDataKey key;
    if (!key.Open(strKey)) {
        trace.Write(L"error : %d\n", static_cast<int>(::GetLastError()));
        trace.Write(L"can't open resigtry. (%s)\n", strKey.c_str());
        return false;
    }
    strOut = key.ReadString(strValueName.c_str(), std::wstring(), kOrderingStringBytes);
    // A value that exists but is empty is treated like a missing one.
    if (strOut.empty()) {
        trace.Write(L"error : %d\n", static_cast<int>(::GetLastError()));
        trace.Write(L"can't query value resigtry. (%s)\n", strValueName.c_str());
        return false;
    }
    return true;
}

bool GetInkTankType(const std::wstring& strValueName, const std::wstring& strTarget, int nTargetKind,
                    std::wstring& strOut) {
    CTraceScope trace(L"GetInkTankType");
    strOut.clear();
    std::wstring strDriverName;
    if (TargetDriver(strTarget, nTargetKind, strDriverName, trace)) {
        const std::wstring strKey = HlxDriverKey(strDriverName) + kInkOrderSubkey;
        // The driver name is needed for the key path in both cases, but a printer target is then
        // queried by its printer name. Unlike the order address, this value comes from the install
        // information and not from the ordering key.
        strOut = nTargetKind == INKORDER_TARGET_DRIVER ? GetDriverInstallInfoString(strDriverName, strKey, strValueName)
                                                       : GetInstallInfoString(strTarget, strKey, strValueName);
    }
    trace.Write(L"Exit GetInkTankType sInkTankType = %s\n", strOut.c_str());
    // An empty type is reported as false, and the same emptiness is what switches CInkOrder off in
    // its constructor.
    return !strOut.empty();
}

// Waits for the driver's ordering key to appear. It blocks the calling thread while it sleeps, but
// returns without any pause when the key is already there.
bool CheckInkOrderReg(const std::wstring& strDriverName) {
    CTraceScope trace(L"CheckInkOrderReg");
    const std::wstring strKey = OrderingKeyPath(strDriverName);
    bool bFound = false;
    {
        // The inner scope closes this key before the waiting starts. The direct path is tried only
        // once; the retries go through RedirectedRegKey alone.
        RegKey direct;
        bFound = direct.Open(HKEY_LOCAL_MACHINE, strKey, false, KEY_READ);
    }
    RedirectedRegKey redirected;
    if (!bFound) bFound = redirected.Open(HKEY_LOCAL_MACHINE, strKey, false, KEY_READ);
    // The first two attempts have already failed when the loop begins, so each round sleeps before
    // it looks again, and a hit ends the loop at once.
    for (DWORD dwTry = 1; !bFound && dwTry <= kCheckInkOrderRegTries; ++dwTry) {
        trace.Write(L"Wait 1000ms x %d.\n", static_cast<int>(dwTry));
        ::Sleep(kCheckInkOrderRegPauseMs);
        bFound = redirected.Open(HKEY_LOCAL_MACHINE, strKey, false, KEY_READ);
    }
    trace.Write(bFound ? L"Key is found.\n" : L"Key is not found.\n");
    return bFound;
}

}  // namespace pm
