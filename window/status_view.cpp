/*
 * Shows the printer's current status as a title, a headline message, a picture and, where they
 * apply, a troubleshooting button and a document name. SetViewStatus gathers these from
 * CPrinterStatus and CProgressInfo, and rewrites the title and picture only when they change.
 * ApplyControls derives visibility from the panel's flags together with m_bTrouble and m_nMode, so
 * those are stored before it is called. Initialize must precede SetMode, since it measures the two
 * title places that PlaceTitle chooses between.
 */
#include "window/status_view.h"

#include "core/decoding/printer_status.h"
#include "core/decoding/progress_info.h"
#include "shared/trace_log.h"
#include "window/short_text.h"
#include "window/status_window_ids.h"

namespace pm {

namespace {

// The document of the job on display, else the job the printer reports.
std::wstring DocumentName(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) {
    if (pProgress != nullptr) {
        PMJobRecord record = {};
        // A record without a document name does not end the search; the printer's own job name is
        // tried next.
        if (pProgress->GetProgressData(record, 0) && record.szDocument[0] != 0) {
            // Forces an end within the array, since the conversion to a string reads up to the
            // first zero.
            record.szDocument[VKM_TEXT_CHARS - 1] = 0;
            return record.szDocument;
        }
    }
    RawStatusRecord raw = {};
    // A job ID of 0 is taken as no job, so whatever name the record holds is then ignored.
    if (pStatus != nullptr && pStatus->GetRawStatus(raw) && raw.dwJobId != 0) {
        raw.szJobName[kMaxJobName] = 0;
        std::wstring strName;
        if (AnsiToWide(raw.szJobName, strName)) return strName;
    }
    return {};
}

bool SameDisplayRow(const DisplayRow& a, const DisplayRow& b) {
    return a.nKey == b.nKey && a.nResource1 == b.nResource1 && a.nResource2 == b.nResource2 &&
           a.nResource3 == b.nResource3 && a.nFlag == b.nFlag;
}

}  // namespace

CStatusView::CStatusView()
    : CViewPanel(IDC_MARK_STATUS_TOP, IDC_MARK_PROGRESS_TOP,
                 {IDC_STATUS_HEADER, IDC_STATUS_PICTURE, IDC_STATUS_TITLE, IDC_STATUS_MESSAGE, IDC_TROUBLE_SHOOT_ICON,
                  IDC_TROUBLE_SHOOT_BTN, IDC_STATUS_DOCUMENT}) {}

bool CStatusView::Initialize(HWND hDlg, HINSTANCE hResource, const PanelInitInfo& info) {
    CTraceScope trace(L"CStatusView::Initialize");
    if (!CViewPanel::Initialize(hDlg, hResource, info)) return false;
    HINSTANCE hPictures = info.hBitmapModule ? info.hBitmapModule : hResource;
    if (m_header.Attach(hDlg, IDC_STATUS_HEADER, hPictures)) {
        m_header.SetSize(120, 42);
        m_header.SetBitmaps({IDB_HEADER});
    }
    // Only the size is set here; the bitmaps follow from the display row in SetViewStatus.
    if (m_picture.Attach(hDlg, IDC_STATUS_PICTURE, hPictures)) m_picture.SetSize(111, 88);

    // The headline: the dialog's font at 12 points (a roman font when the control has none).
    HWND hMessage = ::GetDlgItem(hDlg, IDC_STATUS_MESSAGE);
    LOGFONTW lf = {};
    HFONT hFont = hMessage ? reinterpret_cast<HFONT>(::SendMessageW(hMessage, WM_GETFONT, 0, 0)) : nullptr;
    // Starting from the control's own font keeps its face and character set, and only the size
    // changes below. The fallback names no face and leaves the choice to the font mapper by family
    // and character set.
    if (hFont == nullptr || ::GetObjectW(hFont, sizeof(lf), &lf) == 0) {
        lf = {};
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
        lf.lfWeight = FW_NORMAL;
    }
    HDC hScreen = ::GetDC(nullptr);
    // A negative height asks for the character height without internal leading. 12 points give -16
    // at 96 dpi and -24 at 144 dpi.
    lf.lfHeight = -::MulDiv(12, hScreen ? ::GetDeviceCaps(hScreen, LOGPIXELSY) : 96, 72);
    // Zero lets the font mapper pick a width that suits the new height; the old width would
    // distort the letters.
    lf.lfWidth = 0;
    if (hScreen) ::ReleaseDC(nullptr, hScreen);
    // WM_SETFONT does not hand over ownership, so the member has to keep the font alive while the
    // control uses it.
    m_hMessageFont.Reset(::CreateFontIndirectW(&lf));
    if (hMessage && m_hMessageFont.IsValid()) {
        ::SendMessageW(hMessage, WM_SETFONT, reinterpret_cast<WPARAM>(m_hMessageFont.Get()), TRUE);
    }

    const int nIcon = ScaleForScreen(16);
    m_hTroubleIcon.Reset(static_cast<HICON>(
        ::LoadImageW(hResource, MAKEINTRESOURCEW(IDI_TROUBLE_SHOOT), IMAGE_ICON, nIcon, nIcon, 0)));
    if (m_hTroubleIcon.IsValid()) {
        ::SendDlgItemMessageW(hDlg, IDC_TROUBLE_SHOOT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_hTroubleIcon.Get()), 0);
    } else {
        trace.Write(L"icon missing : %d\n", IDI_TROUBLE_SHOOT);
    }

    // The title's two places, relative to the panel's top.
    m_rcTitle = ControlRect(IDC_STATUS_TITLE);
    ::OffsetRect(&m_rcTitle, 0, -m_nTop);
    // The detail place keeps the title's sides and bottom but starts at the picture's top. A title
    // from 60 to 80 beside a picture starting at 10 becomes 10 to 80.
    m_rcTitleDetail = m_rcTitle;
    RECT rcPicture = ControlRect(IDC_STATUS_PICTURE);
    m_rcTitleDetail.top = rcPicture.top - m_nTop;
    return true;
}

void CStatusView::Stop() {
    m_header.Stop();
    m_picture.Stop();
}

bool CStatusView::Enable(bool bEnable) {
    const bool bPrevious = CViewPanel::Enable(bEnable);
    ApplyControls();
    return bPrevious;
}

bool CStatusView::Show(bool bShow) {
    const bool bPrevious = CViewPanel::Show(bShow);
    ApplyControls();
    return bPrevious;
}

void CStatusView::ApplyControls() const {
    for (int idCtl : {IDC_STATUS_HEADER, IDC_STATUS_PICTURE, IDC_STATUS_TITLE, IDC_STATUS_MESSAGE}) {
        ShowControl(idCtl, m_bShown);
        EnableControl(idCtl, m_bEnabled);
    }
    for (int idCtl : {IDC_TROUBLE_SHOOT_ICON, IDC_TROUBLE_SHOOT_BTN}) {
        // The troubleshooting pair needs both the panel flag and a known trouble, so showing the
        // panel does not bring it up by itself.
        ShowControl(idCtl, m_bShown && m_bTrouble);
        EnableControl(idCtl, m_bEnabled && m_bTrouble);
    }
    ShowControl(IDC_STATUS_DOCUMENT, m_bShown && m_nMode == STATUSVIEW_MODE_POPUP);
    EnableControl(IDC_STATUS_DOCUMENT, m_bEnabled && m_nMode == STATUSVIEW_MODE_POPUP);
}

int CStatusView::SetMode(int nMode) {
    const int nPrevious = m_nMode;
    // An unknown mode or the current one changes nothing. The mode in force before the call is
    // returned either way.
    if (nMode < 1 || nMode > 5 || nMode == m_nMode) return nPrevious;
    // Stored first because PlaceTitle and ApplyControls both read it. The document text is emptied
    // as well and stays so until the next SetViewStatus.
    m_nMode = nMode;
    ::SetDlgItemTextW(m_hDlg, IDC_STATUS_DOCUMENT, L"");
    PlaceTitle();
    ApplyControls();
    return nPrevious;
}

void CStatusView::PlaceTitle() const {
    HWND hTitle = ::GetDlgItem(m_hDlg, IDC_STATUS_TITLE);
    if (hTitle == nullptr) return;
    RECT rc = m_nMode == STATUSVIEW_MODE_DETAIL ? m_rcTitleDetail : m_rcTitle;
    ::OffsetRect(&rc, 0, m_nTop);
    ::SetWindowPos(hTitle, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(hTitle, nullptr, TRUE);
}

void CStatusView::SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo* pProgress) {
    std::wstring strDetail, strMessage;
    DisplayRow display = {};
    int nTrouble = TROUBLE_NONE;
    // Without a status the empty strings, the zeroed row and TROUBLE_NONE go through the same
    // steps, which blanks the panel instead of keeping old content.
    if (pStatus != nullptr) {
        pStatus->GetSubMessage(strDetail);
        pStatus->GetStatusMessage(strMessage);
        pStatus->GetDisplayInfo(display);
        nTrouble = pStatus->GetTroubleInfo(nullptr);
    }
    // The flag forces the first write even for an empty text, so whatever the dialog template put
    // there is replaced.
    if (!m_bHaveDetail || strDetail != m_strDetail) {
        ::SetDlgItemTextW(m_hDlg, IDC_STATUS_TITLE, strDetail.c_str());
        m_strDetail = strDetail;
        m_bHaveDetail = true;
    }
    // An unchanged row leaves the picture control alone, so repeated status reads do not set its
    // bitmaps again.
    if (!SameDisplayRow(display, m_display)) {
        m_display = display;
        if (display.nResource2 != 0) {
            m_picture.SetBitmaps({display.nResource2});
        } else {
            // Resource 0 means no picture, and the empty list replaces the bitmaps of the previous
            // row.
            m_picture.SetBitmaps({});
        }
        m_picture.SetOverlay(display.nResource1, display.nFlag == 1, display.nResource3);
    }
    ::SetDlgItemTextW(m_hDlg, IDC_STATUS_MESSAGE, strMessage.c_str());
    m_bTrouble = nTrouble != TROUBLE_NONE;
    ApplyControls();
    // Refreshed on each call in every mode, though ApplyControls shows the control in popup mode
    // only.
    SetShortenedText(::GetDlgItem(m_hDlg, IDC_STATUS_DOCUMENT), DocumentName(pStatus, pProgress));
}

}  // namespace pm
