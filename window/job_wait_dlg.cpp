/*
 * Runs the modal waits in which a print job needs the user, with the progress meter's messages
 * turned to the dialog for that time. DoModal keeps the job's data, opens a status channel if the
 * dialog owns one, and runs the loop; the derived OnInitDialog then redirects the meter through
 * TakeOverMeter. The dialog procedures turn buttons, meter messages and channel results into a
 * call of End. End and DoModal share Finish, which undoes the takeover once per run and has to
 * come before a new wait is passed on to the status window.
 */
#include "window/job_wait_dlg.h"

#include <richedit.h>

#include <algorithm>
#include <vector>

#include "consumables/cartridge.h"
#include "core/binding/bxapi.h"
#include "core/decoding/printer_status.h"
#include "shared/outside_library.h"
#include "shared/trace_log.h"
#include "window/ink_set_check.h"
#include "window/progress_defs.h"
#include "window/progress_meter.h"
#include "window/view_text.h"
#include "window/window_messages.h"

namespace pm {

namespace {

// The rich edit control of RichEdit 1.0 (RichEd32.Dll).
constexpr wchar_t kRichEditClass[] = L"RICHEDIT";
constexpr wchar_t kRichEditName[] = L"DbSideRichEditWnd";

// The window rectangle of a child in its parent's client coordinates.
RECT ChildRect(HWND hParent, HWND hChild) {
    // The RECT is mapped as two points; with a count of 2 MapWindowPoints also keeps left and
    // right in order when the parent window is mirrored.
    RECT rc = {};
    ::GetWindowRect(hChild, &rc);
    ::MapWindowPoints(nullptr, hParent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// The first strongly directional character of the text reads right to left.
bool StartsRightToLeft(const std::wstring& strText) {
    if (strText.empty()) return false;
    // CT_CTYPE2 yields one WORD for each UTF-16 unit, so the array has the length of the text.
    std::vector<WORD> vecTypes(strText.size());
    if (!::GetStringTypeW(CT_CTYPE2, strText.c_str(), static_cast<int>(strText.size()), vecTypes.data())) return false;
    // Digits, spaces and punctuation are passed over: "12" before a Hebrew word gives true, while
    // a Latin word before the same Hebrew word gives false.
    for (WORD wType : vecTypes) {
        if (wType == C2_RIGHTTOLEFT) return true;
        if (wType == C2_LEFTTORIGHT) return false;
    }
    // A text of neutral characters only counts as left to right.
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CJobWaitDlg

CJobWaitDlg::CJobWaitDlg(HINSTANCE hResource, int idTemplate, bool bOwnStatusChannel,
                         const StatusThreadTimings& timings)
    : CModelessDialogBase(hResource, idTemplate), m_bOwnStatusChannel(bOwnStatusChannel), m_timings(timings) {}

// After Finish m_bMeterTaken is false and m_pChannel is null, so nothing here is done twice. An
// open channel has its thread stopped before the pointer deletes it.
CJobWaitDlg::~CJobWaitDlg() {
    // Only the parts of Finish that need no derived object: the dialog has ended before.
    if (m_bMeterTaken && m_pMeter != nullptr) m_pMeter->SetNotification(PM_NOTIFY_WINDOW, reinterpret_cast<LONG_PTR>(m_hStatusWnd));
    m_bMeterTaken = false;
    if (m_pChannel) {
        m_pChannel->EndStatusThread(1);
        m_pChannel->CloseChannel();
    }
}

INT_PTR CJobWaitDlg::DoModal(DWORD dwWaitReason, CProgressMeter* pMeter, int bUsePrinterName, const wchar_t* pszName,
                             DWORD dwJobId) {
    CTraceScope trace(L"CJobWaitDlg::DoModal");
    if (pMeter == nullptr || pszName == nullptr || *pszName == L'\0' || dwJobId == 0) {
        trace.Write(L"parameter error: return IDOK\n");
        return WAITDLG_RESULT_DONE;
    }
    m_dwWaitReason = dwWaitReason;
    m_pMeter = pMeter;
    m_dwJobId = dwJobId;
    // The members of the last run are reset, because the same object can run again. An m_bFinished
    // left at true would make Finish return at once, and the meter would go on notifying a dialog
    // that has ended.
    m_hStatusWnd = nullptr;
    m_bMeterTaken = false;
    m_bFinished = false;
    m_forward = {};

    if (m_bOwnStatusChannel) {
        // The channel stays in a local until it is open, so the later steps can take a non-null
        // m_pChannel as an open one.
        auto pChannel =
            std::make_unique<CBxStatChannel>(bUsePrinterName ? BX_ADDR_PRINTER : BX_ADDR_PORT, pszName, m_timings);
        const int nOpen = pChannel->OpenStatusChannel();
        if (nOpen != 1) {
            trace.Write(L"Error : OpenStatusChannel() = %d : return IDOK\n", nOpen);
            pChannel->CloseChannel();
            return WAITDLG_RESULT_DONE;
        }
        m_pChannel = std::move(pChannel);
    }

    // A handle whose window no longer exists is replaced by null, so the dialog is started without
    // an owner and not with a dead one.
    HWND hOwner = pMeter->GetNotificationWindow();
    if (hOwner != nullptr && !::IsWindow(hOwner)) hOwner = nullptr;
    INT_PTR nResult = CModelessDialogBase::DoModal(hOwner);
    // Does nothing if End already ran it, and cleans up when the loop was left in another way. It
    // has to precede the forwarding below, so that the status window has the meter's notifications
    // back before it handles the new wait.
    Finish();
    // The caller sees 1 or 2 and nothing else: -1 (no dialog) becomes 1, 1 stays, and any other
    // value, such as 0, becomes 2.
    if (nResult == -1) {
        trace.Write(L"no dialog : return IDOK\n");
        nResult = WAITDLG_RESULT_DONE;
    } else if (nResult != WAITDLG_RESULT_DONE) {
        nResult = WAITDLG_RESULT_CANCELLED;
    }
    // A new wait goes to the status window once this loop is left, so that its wait handling
    // is not entered again from inside the dialog it is running.
    if (m_forward.bPending && m_hStatusWnd != nullptr && ::IsWindow(m_hStatusWnd)) {
        ::PostMessageW(m_hStatusWnd, WM_PROGRESSIF_WAIT, m_forward.wParam, m_forward.lParam);
    }
    m_forward = {};
    return nResult;
}

// Finish goes before EndDialog, so the meter is given back and the status thread is stopped while
// the dialog is still there. OnInitDialog may call this too, and must then return without further
// work on the dialog.
void CJobWaitDlg::End(INT_PTR nResult) {
    if (!IsRunning()) return;
    Finish();
    EndDialog(nResult);
}

void CJobWaitDlg::Finish() {
    if (m_bFinished) return;
    // Set before the work starts: SetNotification or OnFinish may lead back here through End or
    // WM_DESTROY, and that inner call has to return at once.
    m_bFinished = true;
    if (m_bMeterTaken && m_pMeter != nullptr) {
        m_pMeter->SetNotification(PM_NOTIFY_WINDOW, reinterpret_cast<LONG_PTR>(m_hStatusWnd));
    }
    m_bMeterTaken = false;
    if (m_pChannel) {
        m_pChannel->EndStatusThread(1);
        m_pChannel->CloseChannel();
        m_pChannel.reset();
    }
    // The last step, and a virtual one: a derived class finds the meter given back and the channel
    // gone, but StatusWindow() still valid for a farewell message.
    OnFinish();
}

DWORD CJobWaitDlg::TakeOverMeter(bool& bThreadStarted) {
    CTraceScope trace(L"CJobWaitDlg::OnInitDialog");
    // Read before SetNotification replaces it; in the other order the dialog would save its own
    // window, and the meter would never be turned back to the status window.
    m_hStatusWnd = m_pMeter->GetNotificationWindow();
    m_pMeter->SetNotification(PM_NOTIFY_WINDOW, reinterpret_cast<LONG_PTR>(m_hWnd));
    m_bMeterTaken = true;
    DWORD dwReason = 0;
    m_pMeter->GetWaitReason(dwReason);
    // Stays true when there is no thread to start, either because the dialog owns no channel or
    // because the meter has no reason. The caller therefore tests the returned reason as well as
    // this flag.
    bThreadStarted = true;
    if (dwReason != 0 && m_pChannel) {
        bThreadStarted = m_pChannel->StartStatusThread(m_hWnd, nullptr, nullptr) == 1;
        if (!bThreadStarted) trace.Write(L"Error : StartStatusThread()\n");
    }
    trace.Write(L"dwWaitReason = 0x%08X\n", dwReason);
    return dwReason;
}

// On false End has already run, so the calling OnInitDialog should simply return.
bool CJobWaitDlg::InitWait() {
    bool bThreadStarted = false;
    const DWORD dwReason = TakeOverMeter(bThreadStarted);
    if (dwReason == 0 || !bThreadStarted) {
        End(WAITDLG_RESULT_DONE);
        return false;
    }
    return true;
}

void CJobWaitDlg::OnProgressIFStatus(WPARAM, LPARAM) { End(WAITDLG_RESULT_CANCELLED); }

void CJobWaitDlg::OnProgressIFWait(WPARAM wParam, LPARAM lParam) {
    // There is a single slot, which DoModal empties after the loop; a later wait replaces an
    // earlier one. The result comes from NewWaitResult, which is 1 here and 2 in CDoubleSidesDlg.
    m_forward = {true, wParam, lParam};
    End(NewWaitResult());
}

void CJobWaitDlg::OnResultBXStChannel(int) { End(WAITDLG_RESULT_DONE); }

// The derived procedures look at a message first and pass on what they leave, so a case here is
// the default for both dialogs.
INT_PTR CJobWaitDlg::DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_PROGRESSIF_STATUS:
        OnProgressIFStatus(wParam, lParam);
        return TRUE;
    case WM_PROGRESSIF_WAIT:
        OnProgressIFWait(wParam, lParam);
        return TRUE;
    case WM_RESULT_BXSTCHANNEL:
        // The cast goes through the signed INT_PTR, so a negative result survives the trip in the
        // unsigned wParam: -1 sent arrives as -1.
        OnResultBXStChannel(static_cast<int>(static_cast<INT_PTR>(wParam)));
        return TRUE;
    case WM_RESULT_BXSTATUS:
        OnResultBXStatus(static_cast<int>(static_cast<INT_PTR>(wParam)));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            End(WAITDLG_RESULT_CANCELLED);
            return TRUE;
        }
        // No button of these dialogs is IDOK: Enter without a default button does nothing.
        if (LOWORD(wParam) == IDOK) return TRUE;
        break;
    case WM_CLOSE:
        End(WAITDLG_RESULT_CANCELLED);
        return TRUE;
    // Covers a window that is destroyed without End, so the meter is not left notifying a dead
    // window. After End this call does nothing.
    case WM_DESTROY:
        Finish();
        break;
    default:
        break;
    }
    return FALSE;
}

void CJobWaitDlg::EnableItem(int idCtl, bool bEnable) const {
    if (HWND hCtl = ::GetDlgItem(m_hWnd, idCtl)) ::EnableWindow(hCtl, bEnable ? TRUE : FALSE);
}

void CJobWaitDlg::ShowItem(int idCtl, bool bShow) const {
    if (HWND hCtl = ::GetDlgItem(m_hWnd, idCtl)) ::ShowWindow(hCtl, bShow ? SW_SHOW : SW_HIDE);
}

void CJobWaitDlg::BringForward() const {
    // Windows can refuse the foreground to a process that does not own it. Passing through topmost
    // and back then lifts the dialog above the others without giving it the focus.
    if (!::SetForegroundWindow(m_hWnd)) {
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// ---------------------------------------------------------------------------------------------
// CDoubleSidesDlg

CDoubleSidesDlg::CDoubleSidesDlg(HINSTANCE hResource, HINSTANCE hBitmaps)
    : CJobWaitDlg(hResource, IDD_DOUBLE_SIDES, false, StatusThreadTimings()),
      m_hBitmaps(hBitmaps != nullptr ? hBitmaps : hResource),
      m_hRichEdit(LoadOutsideLibrary(L"RichEd32.Dll")) {}

CDoubleSidesDlg::~CDoubleSidesDlg() { m_picture.Detach(); }

// m_hMessage is not cleared when the dialog ends, so the dialog's own handle is what decides.
HWND CDoubleSidesDlg::MessageControl() const { return m_hWnd != nullptr ? m_hMessage : nullptr; }

// The reason is checked twice: first the one given to DoModal, then the meter's current one, which
// may have changed since. The meter is taken over only after the first check, so an early end
// there leaves its notifications untouched. The window is shown after both have passed.
BOOL CDoubleSidesDlg::OnInitDialog() {
    CTraceScope trace(L"CDoubleSidesDlg::OnInitDialog");
    KeepOnScreen();
    // Lifted to the top of the other windows without staying there.
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Only greys the menu entry; DialogProc also swallows the close command itself, whichever way
    // it arrives.
    if (HMENU hMenu = ::GetSystemMenu(m_hWnd, FALSE)) ::EnableMenuItem(hMenu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);

    const std::wstring strText = LoadResourceText(m_hResource, IDS_DBSIDE_MESSAGE);
    HWND hMessage = ::GetDlgItem(m_hWnd, IDC_DBSIDE_MESSAGE);
    // The template's control is the default and stays in use when the rich edit window cannot be
    // made, so the message is still shown.
    m_hMessage = hMessage;
    m_bRtl = false;
    if (JudgeRtlRightReading(strText)) {
        trace.Write(L"Window style is RTL\n");
        if (HWND hRtl = hMessage != nullptr ? CreateRtlMessageControl(hMessage) : nullptr) {
            m_hMessage = hRtl;
            m_bRtl = true;
            ::ShowWindow(hMessage, SW_HIDE);
        } else {
            trace.Write(L"Error : rich edit window not created\n");
            if (hMessage != nullptr) ::ShowWindow(hMessage, SW_SHOW);
        }
    } else {
        trace.Write(L"Window style is not RTL\n");
    }
    // A rich edit control does not ask its parent for colours through WM_CTLCOLOR messages, so its
    // background is set here. DialogProc does the same for the template's control.
    if (m_bRtl) ::SendMessageW(m_hMessage, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(::GetSysColor(COLOR_BTNFACE)));

    if (m_dwWaitReason != VKM_WAIT_MANUALDUPLEX2) {
        trace.Write(L"wait reason 0x%08X : return IDOK\n", m_dwWaitReason);
        End(WAITDLG_RESULT_DONE);
        return FALSE;
    }
    if (m_hMessage != nullptr) {
        bool bSet = false;
        if (m_bRtl) {
            // 1200 is the code page of UTF-16, which strText holds. A control that does not know
            // EM_SETTEXTEX returns 0, and SetWindowTextW then sets the text instead.
            SETTEXTEX text = {ST_DEFAULT, 1200};
            bSet = ::SendMessageW(m_hMessage, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&text),
                                  reinterpret_cast<LPARAM>(strText.c_str())) != 0;
        }
        if (!bSet) ::SetWindowTextW(m_hMessage, strText.c_str());
        UpdateMessageFrame(m_hMessage);
    }

    bool bThreadStarted = false;
    const DWORD dwReason = TakeOverMeter(bThreadStarted);
    // Here a meter without a reason gives 2, unlike InitWait, which gives 1. A different reason
    // gives 1.
    if (dwReason == 0) {
        trace.Write(L"no wait reason : return IDCANCEL\n");
        End(WAITDLG_RESULT_CANCELLED);
        return FALSE;
    }
    if (dwReason != VKM_WAIT_MANUALDUPLEX2) {
        trace.Write(L"meter waits for 0x%08X : return IDOK\n", dwReason);
        End(WAITDLG_RESULT_DONE);
        return FALSE;
    }

    // The picture is optional: if it cannot be attached, the dialog goes on without it.
    if (m_picture.Attach(m_hWnd, IDC_DBSIDE_PICTURE, m_hBitmaps)) {
        m_picture.SetSize(418, 102);
        // The picture keeps its size at every DPI; it stays centred over the dialog.
        RECT rcClient = {};
        ::GetClientRect(m_hWnd, &rcClient);
        const RECT rcPicture = ChildRect(m_hWnd, m_picture.Handle());
        // With a width of 418 and a client area of 600 the left edge is (600 - 418) / 2 = 91. A
        // client area of 400 would give -9, which is raised to 0 so that the picture's left part
        // stays visible.
        const SIZE size = m_picture.PixelSize();
        ::SetWindowPos(m_picture.Handle(), nullptr, std::max(0L, (rcClient.right - size.cx) / 2), rcPicture.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_picture.SetBitmaps({IDB_DBSIDE_PICTURE});
    }
    BringForward();
    ::ShowWindow(m_hWnd, SW_SHOW);
    if (HWND hStatus = StatusWindow(); hStatus != nullptr && ::IsWindow(hStatus)) {
        ::SendMessageW(hStatus, WM_SETWAITDLG, 0, reinterpret_cast<LPARAM>(m_hWnd));
        // Remembered so that OnFinish signs off only if the dialog had signed on; the early ends
        // above send the status window nothing.
        m_bRegistered = true;
    }
    // WM_NEXTDLGCTL moves the default button mark along with the focus, which SetFocus alone would
    // not do.
    if (HWND hContinue = ::GetDlgItem(m_hWnd, IDC_DBSIDE_CONTINUE)) {
        ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hContinue), TRUE);
    }
    return FALSE;  // the focus is on the continue button
}

void CDoubleSidesDlg::OnFinish() {
    m_picture.Stop();
    if (m_bRegistered) {
        // Cleared before the message is sent, so the status window is told once even if its
        // handler leads back here.
        m_bRegistered = false;
        if (HWND hStatus = StatusWindow(); hStatus != nullptr && ::IsWindow(hStatus)) {
            ::SendMessageW(hStatus, WM_SETWAITDLG, 0, 0);
        }
    }
}

INT_PTR CDoubleSidesDlg::DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_DBSIDE_CONTINUE: {
            CTraceScope trace(L"CDoubleSidesDlg::OnContinueBtn");
            // Both buttons are disabled first, so that a second click cannot follow while the
            // dialog is ending.
            EnableItem(IDC_DBSIDE_CONTINUE, false);
            EnableItem(IDC_DBSIDE_STOP, false);
            End(WAITDLG_RESULT_DONE);
            return TRUE;
        }
        case IDC_DBSIDE_STOP: {
            CTraceScope trace(L"CDoubleSidesDlg::OnStopBtn");
            // The dialog stays open with both buttons disabled, so the job is cancelled once.
            EnableItem(IDC_DBSIDE_CONTINUE, false);
            EnableItem(IDC_DBSIDE_STOP, false);
            // The dialog ends with the meter's next status read, once the job is gone.
            if (m_pMeter != nullptr) m_pMeter->CancelJob(m_dwJobId, DBSIDE_CANCEL_REASON);
            return TRUE;
        }
        case IDCANCEL:
        case IDOK:
            return TRUE;  // only the buttons end this dialog
        default:
            break;
        }
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command internally, so they are masked off: 0xF063
        // becomes 0xF060, which is SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SetMessageResult(0);
            return TRUE;
        }
        break;
    case WM_CLOSE:
        return TRUE;
    case WM_WAITDLG_ERROR: {
        CTraceScope trace(L"CDoubleSidesDlg::OnWaitDlgError");
        End(WAITDLG_RESULT_CANCELLED);
        return TRUE;
    }
    case WM_MOVE:
        OnMove();
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
        // A read-only or disabled edit control asks through WM_CTLCOLORSTATIC and a writable one
        // through WM_CTLCOLOREDIT, hence both cases. Other controls go on to the base.
        if (reinterpret_cast<HWND>(lParam) == ::GetDlgItem(m_hWnd, IDC_DBSIDE_MESSAGE)) {
            HDC hdc = reinterpret_cast<HDC>(wParam);
            ::SetBkColor(hdc, ::GetSysColor(COLOR_BTNFACE));
            ::SetTextColor(hdc, ::GetSysColor(COLOR_WINDOWTEXT));
            // For the colour messages a dialog procedure returns the brush itself, not TRUE. A
            // system colour brush belongs to Windows and must not be deleted.
            return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    default:
        break;
    }
    return CJobWaitDlg::DialogProc(uMsg, wParam, lParam);
}

void CDoubleSidesDlg::KeepOnScreen() const {
    RECT rcWindow = {};
    if (!::GetWindowRect(m_hWnd, &rcWindow)) return;
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    if (!::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &mi)) return;
    const RECT& rcScreen = mi.rcMonitor;
    int x = rcWindow.left, y = rcWindow.top;
    // Right and bottom are corrected first, left and top last, so the top left corner wins when
    // the window is larger than the monitor. On a monitor from 0 to 1024 a window from 900 to 1300
    // moves to 624; one from 0 to 1200 would move to -176 and is put back to 0.
    if (rcWindow.right > rcScreen.right) x -= rcWindow.right - rcScreen.right;
    if (rcWindow.bottom > rcScreen.bottom) y -= rcWindow.bottom - rcScreen.bottom;
    x = std::max(x, static_cast<int>(rcScreen.left));
    y = std::max(y, static_cast<int>(rcScreen.top));
    if (x != rcWindow.left || y != rcWindow.top) {
        ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Either the window's style or the text is enough, so a right-to-left string is recognised even in
// a template that is not mirrored.
bool CDoubleSidesDlg::JudgeRtlRightReading(const std::wstring& strText) const {
    const LONG_PTR lExStyle = ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
    if ((lExStyle & (WS_EX_LAYOUTRTL | WS_EX_RTLREADING)) != 0) return true;
    return StartsRightToLeft(strText);
}

HWND CDoubleSidesDlg::CreateRtlMessageControl(HWND hMessage) {
    // Loading the library registers the window class, so without it there is nothing to create. On
    // null the caller keeps the template's control.
    if (!m_hRichEdit.IsValid()) return nullptr;
    RECT rcClient = {};
    ::GetClientRect(m_hWnd, &rcClient);
    const RECT rc = ChildRect(m_hWnd, hMessage);
    const int nWidth = rc.right - rc.left;
    // Takes over the template control's style, but without WS_VISIBLE: the new control appears
    // only once its font and format are set.
    const DWORD dwStyle = (static_cast<DWORD>(::GetWindowLongPtrW(hMessage, GWL_STYLE)) & ~WS_VISIBLE) |
                          ES_MULTILINE | ES_READONLY | ES_RIGHT;
    HWND hRtl = ::CreateWindowExW(WS_EX_RTLREADING | WS_EX_RIGHT, kRichEditClass, kRichEditName, dwStyle,
                                  (rcClient.right - nWidth) / 2, rc.top, nWidth, rc.bottom - rc.top, m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_DBSIDE_RICHEDIT)),
                                  reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(m_hWnd, GWLP_HINSTANCE)), nullptr);
    if (hRtl == nullptr) return nullptr;
    // Next to the message control in the tab order, with its character format.
    ::SetWindowPos(hRtl, hMessage, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    HFONT hFont = reinterpret_cast<HFONT>(::SendMessageW(hMessage, WM_GETFONT, 0, 0));
    ::SendMessageW(hRtl, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
    LOGFONTW lf = {};
    if (hFont != nullptr && ::GetObjectW(hFont, sizeof(lf), &lf) != 0) {
        CHARFORMATW format = {};
        format.cbSize = sizeof(format);
        format.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC;
        HDC hdc = ::GetDC(m_hWnd);
        const int nLogPixelsY = hdc != nullptr ? ::GetDeviceCaps(hdc, LOGPIXELSY) : 96;
        if (hdc != nullptr) ::ReleaseDC(m_hWnd, hdc);
        // yHeight is in twips, 1440 to the inch: an lfHeight of -12 at 96 DPI gives 12 * 1440 / 96
        // = 180 twips, or 9 points. The sign is dropped because lfHeight is negative when it
        // measures the character and not the cell.
        format.yHeight = ::MulDiv(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, 1440, nLogPixelsY);
        format.dwEffects = (lf.lfWeight >= FW_BOLD ? CFE_BOLD : 0) | (lf.lfItalic ? CFE_ITALIC : 0);
        format.bCharSet = lf.lfCharSet;
        // Cuts a long name to the size of szFaceName and always ends it with a null.
        lstrcpynW(format.szFaceName, lf.lfFaceName, LF_FACESIZE);
        ::SendMessageW(hRtl, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    }
    ::ShowWindow(hRtl, SW_SHOW);
    return hRtl;
}

void CDoubleSidesDlg::UpdateMessageFrame(HWND hMessage) const {
    // Measured without the frame: the text needs a scroll bar when its lines are taller than
    // the control.
    LONG_PTR lStyle = ::GetWindowLongPtrW(hMessage, GWL_STYLE) & ~WS_BORDER;
    // A frame takes room from the client area and a scroll bar narrows the lines, so both are
    // removed before measuring. SWP_FRAMECHANGED is needed for the new styles to take effect on
    // the window's frame.
    LONG_PTR lExStyle = ::GetWindowLongPtrW(hMessage, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE;
    ::SetWindowLongPtrW(hMessage, GWL_STYLE, lStyle);
    ::SetWindowLongPtrW(hMessage, GWL_EXSTYLE, lExStyle);
    ::SetWindowPos(hMessage, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ::ShowScrollBar(hMessage, SB_VERT, FALSE);

    RECT rcClient = {};
    ::GetClientRect(hMessage, &rcClient);
    const int nLines = static_cast<int>(::SendMessageW(hMessage, EM_GETLINECOUNT, 0, 0));
    int nLineHeight = 0;
    if (HDC hdc = ::GetDC(hMessage)) {
        // A fresh DC holds the system font, so the control's own font is selected for the
        // measurement, and the old one is put back before the DC is released.
        HGDIOBJ hOld = ::SelectObject(hdc, reinterpret_cast<HFONT>(::SendMessageW(hMessage, WM_GETFONT, 0, 0)));
        TEXTMETRICW tm = {};
        if (::GetTextMetricsW(hdc, &tm)) nLineHeight = tm.tmHeight;
        ::SelectObject(hdc, hOld);
        ::ReleaseDC(hMessage, hdc);
    }
    // Eight lines of 16 pixels make 128: a client height of 120 needs the scroll bar, one of 128
    // does not. If the font could not be measured the line height is 0 and the text stays
    // unframed.
    const bool bScroll = nLines * nLineHeight > rcClient.bottom;
    if (!bScroll) return;
    // A scrolled text is framed.
    ::SetWindowLongPtrW(hMessage, GWL_STYLE, lStyle | WS_BORDER);
    ::SetWindowLongPtrW(hMessage, GWL_EXSTYLE, lExStyle | WS_EX_CLIENTEDGE);
    ::SetWindowPos(hMessage, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ::ShowScrollBar(hMessage, SB_VERT, TRUE);
}

void CDoubleSidesDlg::OnMove() const {
    HWND hStatus = StatusWindow();
    // Only a hidden status window follows the dialog's top left corner; a visible one keeps its
    // place.
    if (hStatus == nullptr || !::IsWindow(hStatus) || ::IsWindowVisible(hStatus)) return;
    RECT rc = {};
    if (!::GetWindowRect(m_hWnd, &rc)) return;
    ::SetWindowPos(hStatus, nullptr, rc.left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------------------------
// CInkSetDlg

CInkSetDlg::CInkSetDlg(HINSTANCE hResource, CStatusInfo& decoder, int nLanguage, const StatusThreadTimings& timings)
    : CJobWaitDlg(hResource, IDD_INKSET, true, timings), m_decoder(decoder), m_nLanguage(nLanguage) {}

INT_PTR CInkSetDlg::DoModal(DWORD dwWaitReason, CProgressMeter* pMeter, int bUsePrinterName, const wchar_t* pszName,
                            DWORD dwJobId) {
    CTraceScope trace(L"CInkSetDlg::DoModal");
    trace.Write(L"dwWaitType = %X\n", dwWaitReason);
    // The cast fits the pointer to %X; in a 64-bit process this logs its low 32 bits.
    trace.Write(L"pProgressIF = %X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(pMeter)));
    trace.Write(L"iNameType = %d\n", bUsePrinterName);
    trace.Write(L"lpPrinter = %s\n", pszName != nullptr ? pszName : L"(null)");
    trace.Write(L"dwJobId = 0x%08X\n", dwJobId);
    return CJobWaitDlg::DoModal(dwWaitReason, pMeter, bUsePrinterName, pszName, dwJobId);
}

std::wstring CInkSetDlg::HeldInkSetText(const std::wstring& strTemplate, const std::wstring& strName) {
    // Checked first, because formatting a text that has, say, %d in place of %s would read the
    // name as a number.
    if (!IsFormatFor(strTemplate, {FormatArg::String})) return strTemplate;
    return FormatTemplateText(strTemplate, strName);
}

BOOL CInkSetDlg::OnInitDialog() {
    CTraceScope trace(L"CInkSetDlg::OnInitDialog");
    // This also starts the status thread, whose answer arrives later as a message and is handled
    // in OnResultBXStatus. That answer either ends the dialog or shows it.
    if (!InitWait()) return FALSE;
    if (m_dwWaitReason != VKM_WAIT_INKSET) {
        trace.Write(L"wait reason 0x%08X : return IDOK\n", m_dwWaitReason);
        End(WAITDLG_RESULT_DONE);
        return FALSE;
    }
    if (HWND hIcon = ::GetDlgItem(m_hWnd, IDC_INKSET_ICON)) {
        ::SendMessageW(hIcon, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_WARNING)), 0);
    }
    // Without the model's language handling the job cannot be resumed from here: no dead button.
    if (m_nLanguage == 0) {
        EnableItem(IDC_INKSET_RESUME, false);
        ShowItem(IDC_INKSET_RESUME, false);
    }
    // Hidden until the printer's answer shows that the user must act.
    return TRUE;
}

// Shows the dialog only for a proven mismatch with a name to display. Each way of lacking data (no
// reply, no ink codes, no name) ends with 1, so the user is not held up by an unanswered question.
void CInkSetDlg::OnResultBXStatus(int nResult) {
    CTraceScope trace(L"CInkSetDlg::OnResultBXStatus");
    // Finish deletes the channel, so a result still in the queue at that time can arrive with
    // m_pChannel null.
    if (nResult <= 0 || !m_pChannel) {
        trace.Write(L"no status : %d : return IDOK\n", nResult);
        End(WAITDLG_RESULT_DONE);
        return;
    }
    std::vector<BYTE> vecReply = m_pChannel->GetStatusReply();
    CPrinterStatus* pStatus =
        vecReply.empty() ? nullptr
                         : m_decoder.CreateStatusObject(m_pChannel->GetSelectChannel(), vecReply.data(), vecReply.size(), 0,
                                                        m_pChannel->GetSelectMode() & BX_MODE_NETWORK, 0);
    // GetRawStatus fills this local record, so the status object can be released before the first
    // return below and the rest works on the record.
    RawStatusRecord record = {};
    const int bRaw = pStatus != nullptr ? pStatus->GetRawStatus(record) : 0;
    CStatusInfo::ReleaseStatusObject(pStatus);
    if (!bRaw || record.bInkCodeCount == 0) {
        trace.Write(L"no ink information : return IDOK\n");
        End(WAITDLG_RESULT_DONE);
        return;
    }

    BYTE abInkSet[VKM_INKSET_SIZE] = {};
    m_pMeter->CopyInkSetData(abInkSet);
    const InkSetData inkSet = ParseInkSetData(abInkSet);
    trace.Write(L"byInkNum = %d\n", record.bInkCodeCount);
    // The count comes from the printer's reply, so the loop is also bounded by kMaxInkSlots.
    for (size_t i = 0; i < record.bInkCodeCount && i < kMaxInkSlots; ++i) {
        trace.Write(L"Status.InkCode[%d] = %x\n", static_cast<int>(i), record.awInkCode[i]);
    }
    const int nMismatch = FindInkSetMismatch(record, inkSet);
    // A negative index means that no slot differs; otherwise it is the first index used in the
    // trace below.
    if (nMismatch < 0) {
        trace.Write(L"InkSet OK return 0\n");
        End(WAITDLG_RESULT_DONE);
        return;
    }
    trace.Write(L"iInkSet = %d, Status.InkCode[%d] = %x, InkSetID.wOPIC[%d] = %x\n", static_cast<int>(inkSet.wCount),
                nMismatch, record.awInkCode[nMismatch], nMismatch, inkSet.awCodes[nMismatch]);

    std::wstring strName;
    if (!GetInkSetName(record, strName, m_hResource) || strName.empty()) {
        trace.Write(L"no ink set name : return IDOK\n");
        End(WAITDLG_RESULT_DONE);
        return;
    }
    ::SetDlgItemTextW(m_hWnd, IDC_INKSET_HELD,
                      HeldInkSetText(LoadResourceText(m_hResource, IDC_INKSET_HELD), strName).c_str());
    ::SetDlgItemTextW(m_hWnd, IDC_INKSET_ADVICE, LoadResourceText(m_hResource, IDC_INKSET_ADVICE).c_str());
    BringForward();
    ::ShowWindow(m_hWnd, SW_SHOW);
    // The focus starts on Stop, not on Resume, which may be hidden.
    if (HWND hStop = ::GetDlgItem(m_hWnd, IDC_INKSET_STOP)) ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hStop), TRUE);
}

INT_PTR CInkSetDlg::DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDC_INKSET_RESUME) {
            OnResume();
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_INKSET_STOP) {
            OnStop();
            return TRUE;
        }
    }
    // Escape and WM_CLOSE go on to the base, which ends with 2 but does not cancel the job as Stop
    // does.
    return CJobWaitDlg::DialogProc(uMsg, wParam, lParam);
}

void CInkSetDlg::OnResume() {
    CTraceScope trace(L"CInkSetDlg::OnResumeBtn");
    if (m_nLanguage == 0) return;
    EnableItem(IDC_INKSET_RESUME, false);
    EnableItem(IDC_INKSET_STOP, false);
    // Resuming only reports the wait as over; the job itself is not touched here.
    End(WAITDLG_RESULT_DONE);
}

void CInkSetDlg::OnStop() {
    CTraceScope trace(L"CInkSetDlg::OnStopBtn");
    if (m_nLanguage != 0) EnableItem(IDC_INKSET_RESUME, false);
    EnableItem(IDC_INKSET_STOP, false);
    // Unlike Stop in CDoubleSidesDlg, this does not wait for the meter's next status: the cancel
    // is requested and the dialog ends right after it with 2.
    if (m_pMeter != nullptr) m_pMeter->CancelJob(m_dwJobId, INKSET_CANCEL_REASON);
    trace.Write(L"CInkSetDlg::OnStopBtn After m_pProgressIFTask->CancelJob()\n");
    End(WAITDLG_RESULT_CANCELLED);
}

}  // namespace pm
