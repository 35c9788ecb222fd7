#include "window/tip_view.h"

#include <commctrl.h>

#include <algorithm>

#include "core/decoding/printer_status.h"
#include "core/decoding/progress_info.h"
#include "shared/model_profile.h"
#include "shared/trace_log.h"
#include "window/picture_control.h"
#include "window/status_window_ids.h"
#include "shared/view_shell.h"
#include "window/view_text.h"

namespace pm {

namespace {

constexpr UINT_PTR kSubclassId = 0x54495053;  // 'TIPS'
constexpr uint32_t kInkLowWarningBits = 0x11111111;
constexpr wchar_t kDriverInfoSection[] = L"User Mode Printer Driver Information";

bool EndsWithNoCase(const std::wstring& strText, const std::wstring& strEnd) {
    return strText.size() >= strEnd.size() && EqualsNoCase(strText.substr(strText.size() - strEnd.size()), strEnd);
}

// A file name alone: no folder, drive or stream, not "." or "..".
bool IsPlainFileName(const std::wstring& strName) {
    return !strName.empty() && strName != L"." && strName != L".." &&
           strName.find_first_of(L"\\/:") == std::wstring::npos;
}

}  // namespace

std::vector<TipEntry> LoadTipList(HINSTANCE hResource, bool& bHasSpecialTip) {
    std::vector<TipEntry> vecTips;
    int nCount = ParseDecimalCount(LoadResourceText(hResource, IDS_TIP_COUNT));
    bHasSpecialTip = !LoadResourceText(hResource, IDS_SPECIAL_TIP).empty() &&
                     !LoadResourceText(hResource, IDS_SPECIAL_TIP_HELP).empty();
    if (bHasSpecialTip && nCount > 0) --nCount;
    for (int k = 0; k < nCount; ++k) {
        const TipEntry tip = {IDS_TIP_FIRST + k, IDS_TIP_HELP_FIRST + k};
        if (!LoadResourceText(hResource, static_cast<UINT>(tip.idText)).empty() &&
            !LoadResourceText(hResource, static_cast<UINT>(tip.idHelp)).empty()) {
            vecTips.push_back(tip);
        }
    }
    return vecTips;
}

CTipView::CTipView()
    : CViewPanel(IDC_MARK_TIPS_TOP, IDC_MARK_TIPS_BOTTOM, {IDC_TIPS_BTN, IDC_TIPS_TEXT, IDC_TIPS_ICON, IDC_TIPS_HELP_BTN}) {}

CTipView::~CTipView() {
    StopTimer();
    if (m_hText) ::RemoveWindowSubclass(m_hText, TextSubclassProc, kSubclassId);
}

bool CTipView::Initialize(HWND hDlg, HINSTANCE hResource, const PanelInitInfo& info) {
    CTraceScope trace(L"CTipView::Initialize");
    if (!CViewPanel::Initialize(hDlg, hResource, info)) return false;
    m_info = info;
    m_vecTips = LoadTipList(hResource, m_bHasSpecial);
    if (m_bHasSpecial) m_special = {IDS_SPECIAL_TIP, IDS_SPECIAL_TIP_HELP};
    trace.Write(L"tips : %d, special tip : %d\n", static_cast<int>(m_vecTips.size()), m_bHasSpecial ? 1 : 0);

    m_hText = ::GetDlgItem(hDlg, IDC_TIPS_TEXT);
    if (m_hText) ::SetWindowSubclass(m_hText, TextSubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    const RECT rcText = ControlRect(IDC_TIPS_TEXT);
    m_nCollapsedHeight = m_hText ? std::clamp(static_cast<int>(rcText.top) - m_nTop, 0, m_nHeight) : m_nHeight;

    const int nIcon = ScaleForScreen(32);
    m_hIcon.Reset(static_cast<HICON>(::LoadImageW(hResource, MAKEINTRESOURCEW(IDI_TROUBLE_SHOOT), IMAGE_ICON, nIcon, nIcon, 0)));
    if (m_hIcon.IsValid()) {
        ::SendDlgItemMessageW(hDlg, IDC_TIPS_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_hIcon.Get()), 0);
    }
    m_nIndex = -1;
    NextTip();
    m_nCountdown = kTipTicks;
    return true;
}

void CTipView::Stop() { StopTimer(); }

void CTipView::StartTimer() {
    if (!m_bTimer && m_hText) m_bTimer = ::SetTimer(m_hText, kTipTimerId, kTipTimerMs, nullptr) != 0;
}

void CTipView::StopTimer() {
    if (m_bTimer && m_hText) ::KillTimer(m_hText, kTipTimerId);
    m_bTimer = false;
}

bool CTipView::Enable(bool bEnable) {
    const bool bPrevious = CViewPanel::Enable(bEnable);
    ApplyControls();
    // The tips button takes the focus, unless that would activate an inactive window.
    HWND hButton = ::GetDlgItem(m_hDlg, IDC_TIPS_BTN);
    if (bEnable && m_bShown && hButton && ::GetActiveWindow() == m_hDlg) {
        ::SendMessageW(m_hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hButton), TRUE);
    }
    return bPrevious;
}

bool CTipView::Show(bool bShow) {
    const bool bPrevious = CViewPanel::Show(bShow);
    if (bShow) {
        StartTimer();
        if (m_nIndex < 0) {
            NextTip();
            m_nCountdown = kTipTicks;
        }
    } else {
        StopTimer();
        m_nIndex = -1;
    }
    ApplyControls();
    return bPrevious;
}

void CTipView::ApplyControls() const {
    ShowControl(IDC_TIPS_BTN, m_bShown);
    EnableControl(IDC_TIPS_BTN, m_bEnabled);
    for (int idCtl : {IDC_TIPS_TEXT, IDC_TIPS_HELP_BTN, IDC_TIPS_ICON}) {
        ShowControl(idCtl, m_bShown && m_bDisplay);
        EnableControl(idCtl, m_bEnabled && m_bDisplay);
    }
}

void CTipView::GetSize(int& nWidth, int& nHeight) const {
    nWidth = m_nWidth;
    nHeight = m_bDisplay ? m_nHeight : m_nCollapsedHeight;
}

void CTipView::SetDisplayTips(bool bDisplay) {
    m_bDisplay = bDisplay;
    ApplyControls();
}

void CTipView::NextTip() {
    CTraceScope trace(L"CTipView::NextTip");
    if (m_vecTips.empty()) {
        m_nIndex = -1;
        return;
    }
    m_nIndex = (m_nIndex < 0 || m_nIndex + 1 >= static_cast<int>(m_vecTips.size())) ? 0 : m_nIndex + 1;
    trace.Write(L"m_iNowIndex = %d\n", m_nIndex);
    const std::wstring strTip = LoadResourceText(m_hResource, static_cast<UINT>(m_vecTips[m_nIndex].idText));
    ::SetDlgItemTextW(m_hDlg, IDC_TIPS_TEXT, strTip.c_str());
}

void CTipView::OnTimerTick() {
    if (--m_nCountdown > 0) return;
    m_nCountdown = kTipTicks;
    // Near the end of the job a new tip would hardly be read.
    if (m_dwRemainValid && m_dwRemainTime <= 14) return;
    NextTip();
}

void CTipView::SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) {
    PMJobRecord record = {};
    RawStatusRecord raw = {};
    if (pProgress == nullptr || !pProgress->GetProgressData(record, 0) || pStatus == nullptr ||
        !pStatus->GetRawStatus(raw)) {
        return;
    }
    const uint64_t qwError = raw.Condition.qwError;
    const uint64_t qwWarning = raw.Condition.qwWarning;
    if (qwError == 0 && qwWarning == 0) {
        if (m_bSpecialInList) {
            m_vecTips.erase(std::find(m_vecTips.begin(), m_vecTips.end(), m_special));
            m_bSpecialInList = false;
            if (m_nIndex >= static_cast<int>(m_vecTips.size())) --m_nIndex;
        }
    } else if (m_bHasSpecial && !m_bSpecialInList &&
               ((static_cast<uint32_t>(qwWarning) & kInkLowWarningBits) != 0 || ((qwWarning >> 32) & 0x1) != 0)) {
        m_vecTips.push_back(m_special);
        m_bSpecialInList = true;
    }
    if (m_bSeenStatus && record.dwJobId != 0 && record.dwJobId != m_dwJobId) {
        NextTip();
        m_nCountdown = kTipTicks;
    }
    m_bSeenStatus = true;
    m_dwRemainValid = record.dwRemainTimeValid;
    m_dwRemainTime = record.dwRemainTime;
    m_dwJobId = record.dwJobId;
}

int CTipView::CurrentHelpContext() const {
    if (m_nIndex < 0 || m_nIndex >= static_cast<int>(m_vecTips.size())) return -1;
    return ParseHelpContext(LoadResourceText(m_hResource, static_cast<UINT>(m_vecTips[m_nIndex].idHelp)));
}

std::wstring CTipView::HelpFile() const {
    CTraceScope trace(L"CTipView::HelpFile");
    CScopedPrinter printer = OpenPrinterForUse(m_info.strPrinterName);
    std::string strDriverInfo = printer.IsValid() ? GetPrinterDriverInfo(printer.Get(), 3) : std::string();
    const auto* pInfo = strDriverInfo.size() >= sizeof(DRIVER_INFO_3W)
                            ? reinterpret_cast<const DRIVER_INFO_3W*>(strDriverInfo.data())
                            : nullptr;
    const std::wstring strDataFile = (pInfo && pInfo->pDataFile) ? pInfo->pDataFile : m_info.strProfileName;

    std::wstring strKey;
    const CModelProfile profile(m_info.strProfileName);
    if (profile.ReadLangString(L"VifHelpFile", strKey) == 0 && !strKey.empty() && !strDataFile.empty()) {
        const std::wstring strName = CModelProfile(strDataFile).ReadString(kDriverInfoSection, strKey);
        if (IsPlainFileName(strName)) {
            std::wstring strFolder;
            if (!LocateInstallPath(m_info.strDriverName, m_info.strPrinterName, strFolder)) {
                strFolder = FolderOf(strDataFile) + L"\\";
            }
            return strFolder + strName;
        }
        if (!strName.empty()) trace.Write(L"help file name refused : %s\n", strName.c_str());
    }
    if (pInfo && pInfo->pHelpFile && pInfo->pHelpFile[0] != 0) return pInfo->pHelpFile;
    trace.Write(L"no help file\n");
    return {};
}

HWND CTipView::OnHelpButton(HWND hOwner) const {
    CTraceScope trace(L"CTipView::OnHelpButton");
    const int nContext = CurrentHelpContext();
    if (nContext < 0) return nullptr;
    const std::wstring strFile = HelpFile();
    if (strFile.empty()) return nullptr;
    trace.Write(L"help : %s, context %d\n", strFile.c_str(), nContext);
    if (EndsWithNoCase(strFile, L".chm")) return ViewShell().OpenHtmlHelp(::GetDesktopWindow(), strFile, nContext);
    ViewShell().OpenWinHelp(hOwner, strFile, nContext);
    return nullptr;
}

LRESULT CALLBACK CTipView::TextSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR dwRef) {
    auto* pThis = reinterpret_cast<CTipView*>(dwRef);
    if (uMsg == WM_TIMER && wParam == kTipTimerId) {
        pThis->OnTimerTick();
        return 0;
    }
    if (uMsg == WM_NCDESTROY) {
        ::RemoveWindowSubclass(hWnd, TextSubclassProc, kSubclassId);
        pThis->m_hText = nullptr;
        pThis->m_bTimer = false;
    }
    return ::DefSubclassProc(hWnd, uMsg, wParam, lParam);
}

}  // namespace pm
