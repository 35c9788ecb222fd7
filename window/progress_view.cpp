/*
 * Turns the first job record of a CProgressInfo into the texts, bar position and button states of
 * the progress panel. Initialize has to run first, because it attaches the wrappers and stores the
 * icon that later calls use. SetViewStatus then does the regular work, and caches the job ID,
 * paper property and pause caption so that unchanged parts are not redone. Visibility and enabling
 * meet in ApplyControls, which combines the panel's shown and enabled flags with the ink-order
 * flag.
 */
#include "window/progress_view.h"

#include <cstring>
#include <cwchar>

#include "core/decoding/printer_status.h"
#include "core/decoding/progress_info.h"
#include "shared/trace_log.h"
#include "window/short_text.h"
#include "window/status_window_ids.h"
#include "window/view_text.h"

namespace pm {

namespace {

// A COLORREF is laid out as 0x00BBGGRR, so this is red 255, green 204, blue 0: an amber, not a
// light blue.
constexpr COLORREF kBuyButtonFill = 0x00CCFF;

// A resource string used as a format: its conversions must take exactly the arguments given.
std::wstring FormatResource(HINSTANCE hResource, int idString, std::initializer_list<FormatArg> args, int n1, int n2 = 0) {
    const std::wstring strFormat = LoadResourceText(hResource, static_cast<UINT>(idString));
    if (strFormat.empty()) return {};
    // The check comes before swprintf because a conversion that does not match its argument would
    // make it read the variadic arguments wrongly. An unusable string gives an empty text instead.
    if (!IsFormatFor(strFormat, args)) {
        CTraceScope trace(L"CProgressView::FormatResource");
        trace.Write(L"string %d is not a usable format\n", idString);
        return {};
    }
    wchar_t sz[512] = {};
    // A format with one conversion leaves n2 unread, as surplus variadic arguments are ignored.
    std::swprintf(sz, 512, strFormat.c_str(), n1, n2);
    return sz;
}

std::wstring FieldText(const WCHAR* pszField) {
    // The length is bounded by the field size, so a field filled to its last character without a
    // terminator is not read past its end.
    return std::wstring(pszField, wcsnlen(pszField, VKM_TEXT_CHARS));
}

}  // namespace

CProgressView::CProgressView()
    : CViewPanel(IDC_MARK_PROGRESS_TOP, IDC_MARK_SUPPORT_TOP,
                 {IDC_PROGRESS_HEADER, IDC_PROGRESS_DOCUMENT, IDC_PROGRESS_PAGES, IDC_PROGRESS_REMAIN,
                  IDC_PROGRESS_ANIMATION, IDC_PROGRESS_BAR, IDC_PROGRESS_JOBINFO, IDC_PRNSTOP_BTN, IDC_PRNPAUSE_BTN,
                  IDC_PROGRESS_BUY_BTN, IDC_PROGRESS_QUEUE_LINK, IDC_PRNCANCEL_BTN}) {}

bool CProgressView::Initialize(HWND hDlg, HINSTANCE hResource, const PanelInitInfo& info) {
    CTraceScope trace(L"CProgressView::Initialize");
    if (!CViewPanel::Initialize(hDlg, hResource, info)) return false;
    // Only the pictures come from the separate bitmap module when there is one; strings and the
    // pause icon stay with hResource.
    HINSTANCE hPictures = info.hBitmapModule ? info.hBitmapModule : hResource;
    if (m_header.Attach(hDlg, IDC_PROGRESS_HEADER, hPictures)) {
        m_header.SetSize(120, 42);
        m_header.SetBitmaps({IDB_HEADER});
    }
    if (m_animation.Attach(hDlg, IDC_PROGRESS_ANIMATION, hPictures)) {
        m_animation.SetSize(111, 88);
        m_animation.SetBitmaps({IDB_PRINTING_FIRST, IDB_PRINTING_FIRST + 1, IDB_PRINTING_FIRST + 2});
    }
    if (m_bar.Attach(hDlg, IDC_PROGRESS_BAR)) {
        m_bar.SetColours(::GetSysColor(COLOR_ACTIVECAPTION), RGB(255, 255, 255), false);
        m_bar.SetRange(0, 100, false);
        m_bar.SetPosition(0);
    }
    for (int idCtl : {IDC_PROGRESS_DOCUMENT, IDC_PROGRESS_PAGES, IDC_PROGRESS_REMAIN, IDC_PROGRESS_JOBINFO}) {
        ::SetDlgItemTextW(hDlg, idCtl, L"");
    }
    m_buyButton.Attach(hDlg, IDC_PROGRESS_BUY_BTN, hResource, IDS_BUY_INK, kBuyButtonFill, FW_BOLD);
    const int nIcon = ScaleForScreen(32);
    m_hPauseIcon.Reset(static_cast<HICON>(::LoadImageW(hResource, MAKEINTRESOURCEW(IDI_PAUSE), IMAGE_ICON, nIcon, nIcon, 0)));
    // m_nPauseCaption is still 0 here, so the caption is written and remembered. Later calls then
    // count as real changes of state.
    SetPauseCaption(false);
    return true;
}

void CProgressView::Stop() {
    m_header.Stop();
    m_animation.Stop();
}

bool CProgressView::Enable(bool bEnable) {
    const bool bPrevious = CViewPanel::Enable(bEnable);
    // Runs after the base call so that the special cases of the cancel and buy buttons are what
    // remains on the controls.
    ApplyControls();
    return bPrevious;
}

bool CProgressView::Show(bool bShow) {
    const bool bPrevious = CViewPanel::Show(bShow);
    ApplyControls();
    return bPrevious;
}

void CProgressView::SetInkOrderAvailable(bool bAvailable) {
    m_bInkOrder = bAvailable;
    ApplyControls();
}

void CProgressView::ApplyControls() const {
    for (int idCtl : {IDC_PROGRESS_HEADER, IDC_PROGRESS_DOCUMENT, IDC_PROGRESS_PAGES, IDC_PROGRESS_REMAIN,
                      IDC_PROGRESS_ANIMATION, IDC_PROGRESS_BAR, IDC_PROGRESS_JOBINFO, IDC_PRNSTOP_BTN,
                      IDC_PRNPAUSE_BTN, IDC_PROGRESS_QUEUE_LINK}) {
        ShowControl(idCtl, m_bShown);
        EnableControl(idCtl, m_bEnabled);
    }
    ShowControl(IDC_PRNCANCEL_BTN, false);
    EnableControl(IDC_PRNCANCEL_BTN, m_bEnabled);
    // With the panel shown but no ink order available, the buy button alone stays hidden among the
    // visible buttons.
    ShowControl(IDC_PROGRESS_BUY_BTN, m_bShown && m_bInkOrder);
    EnableControl(IDC_PROGRESS_BUY_BTN, m_bEnabled && m_bInkOrder);
}

void CProgressView::EnablePauseButton(bool bEnable) const { EnableControl(IDC_PRNPAUSE_BTN, bEnable); }

// Acts on the controls without touching m_bEnabled, so the next ApplyControls, for example from
// Show, overrides what is set here.
void CProgressView::EnableStopButtons(bool bEnable) const {
    EnableControl(IDC_PRNSTOP_BTN, bEnable);
    EnableControl(IDC_PRNCANCEL_BTN, bEnable);
}

void CProgressView::SetPauseCaption(bool bPaused) {
    const int idCaption = bPaused ? IDS_RESUME : IDS_PAUSE;
    // Repeated status updates end here. This also keeps a pause button that was disabled for a
    // pending command disabled until the paused state really changes.
    if (idCaption == m_nPauseCaption) return;
    const std::wstring strCaption = LoadResourceText(m_hResource, static_cast<UINT>(idCaption));
    HWND hPause = ::GetDlgItem(m_hDlg, IDC_PRNPAUSE_BTN);
    // The cached caption is not updated on this path, so a later call tries again.
    if (hPause == nullptr) return;
    ::SetWindowTextW(hPause, strCaption.c_str());
    ::SendMessageW(hPause, BM_SETIMAGE, IMAGE_ICON,
                   reinterpret_cast<LPARAM>(bPaused ? m_hPauseIcon.Get() : nullptr));
    // Taken before the field is overwritten: the initial caption is no answer to a command and
    // must not move the focus. The test below also wants the stop button enabled, so pause is not
    // offered again while stop is withheld.
    const bool bFirst = m_nPauseCaption == 0;
    m_nPauseCaption = idCaption;
    // The pause button was disabled while its command was on its way: the changed caption says
    // the job's state has followed, so it is offered again.
    if (!bFirst && m_bEnabled && !::IsWindowEnabled(hPause) && ::IsWindowEnabled(::GetDlgItem(m_hDlg, IDC_PRNSTOP_BTN))) {
        ::EnableWindow(hPause, TRUE);
        ::SetFocus(hPause);
    }
}

void CProgressView::SetViewStatus(const CPrinterStatus*, const CProgressInfo* pProgress) {
    PMJobRecord record = {};
    // Without a record the panel keeps showing the last job's data.
    if (pProgress == nullptr || !pProgress->GetProgressData(record, 0)) return;
    SetShortenedText(::GetDlgItem(m_hDlg, IDC_PROGRESS_DOCUMENT), FieldText(record.szDocument));
    const std::wstring strPages = FormatResource(m_hResource, IDS_SHEETS, {FormatArg::Int, FormatArg::Int},
                                                 static_cast<int>(record.adwSheets[0]), static_cast<int>(record.adwSheets[1]));
    ::SetDlgItemTextW(m_hDlg, IDC_PROGRESS_PAGES, strPages.c_str());

    // m_bHaveProperty makes the first record count as a change even when its property words are
    // all zero like the initial array. Afterwards the paper text is rebuilt only when those words
    // differ.
    if (!m_bHaveProperty || std::memcmp(m_awProperty, record.awPaperProperty, sizeof(m_awProperty)) != 0) {
        std::memcpy(m_awProperty, record.awPaperProperty, sizeof(m_awProperty));
        m_bHaveProperty = true;
        const std::wstring strInfo = LoadResourceText(m_hResource, IDS_MEDIA_TYPE) + L" : " +
                                     FieldText(record.szMediaType) + L"\r\n" +
                                     LoadResourceText(m_hResource, IDS_PAPER_SIZE) + L" : " +
                                     FieldText(record.szPaperSize) + L"\r\n";
        ::SetDlgItemTextW(m_hDlg, IDC_PROGRESS_JOBINFO, strInfo.c_str());
        ::HideCaret(::GetDlgItem(m_hDlg, IDC_PROGRESS_JOBINFO));
    }

    std::wstring strRemain;
    // When the time is not valid the string stays empty, which clears an earlier estimate from the
    // control.
    if (record.dwRemainTimeValid) {
        const DWORD dwSeconds = record.dwRemainTime;
        // Minutes are rounded down: 59 shows as 59 seconds, 60 as 1 minute and 119 still as 1
        // minute.
        strRemain = dwSeconds >= 60
                        ? FormatResource(m_hResource, IDS_REMAIN_MINUTES, {FormatArg::Int}, static_cast<int>(dwSeconds / 60))
                        : FormatResource(m_hResource, IDS_REMAIN_SECONDS, {FormatArg::Int}, static_cast<int>(dwSeconds));
    }
    ::SetDlgItemTextW(m_hDlg, IDC_PROGRESS_REMAIN, strRemain.c_str());

    // Totals are 32-bit unsigned; the bar takes them whole.
    const int64_t nTotal = record.adwProgress[1];
    // The range is set before the position so that the position is measured against this job's
    // total. A total of 0 has no usable range and shows an empty bar of 0 to 100.
    if (nTotal > 0) {
        m_bar.SetRange(0, nTotal, false);
        m_bar.SetPosition(record.adwProgress[0]);
    } else {
        m_bar.SetRange(0, 100, false);
        m_bar.SetPosition(0);
    }

    // A new job gets its buttons back after a command disabled them for the previous one, unless
    // the whole panel is disabled. This precedes SetPauseCaption, which then finds the pause
    // button already enabled and does not pull the focus to it.
    if (record.dwJobId != m_dwJobId) {
        m_dwJobId = record.dwJobId;
        EnableStopButtons(m_bEnabled);
        EnablePauseButton(m_bEnabled);
    }
    SetPauseCaption((record.dwJobStatus & VKM_JOBSTATUS_PAUSED) != 0);
}

bool CProgressView::DrawItem(UINT, const DRAWITEMSTRUCT* pDraw) { return m_buyButton.Draw(pDraw); }

}  // namespace pm
