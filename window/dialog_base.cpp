/*
 * Runs dialogs from resource templates in two ways: CModelessDialogBase creates a modeless window
 * and drives it with a message loop of its own, while CModalDialogBase leaves loop and owner to
 * the system's DialogBoxParam. In both, a static procedure receives the object at WM_INITDIALOG,
 * stores it in DWLP_USER and passes later messages to the virtual DialogProc. The modeless loops
 * of a thread form a chain from the innermost outwards, and each EndDialog stops its loop by
 * posting a quit, which the loop takes or hands on. The helpers swap an old dialog font and centre
 * a window; the modal class applies them before OnInitDialog.
 */
#include "window/dialog_base.h"

#include <cwchar>

#include "shared/trace_log.h"

namespace pm {

namespace {

// The innermost modeless loop running on this thread.
thread_local CModelessDialogBase* t_pInnermostLoop = nullptr;

// The font a dialog got from ReplaceDialogFont, deleted with the dialog.
constexpr wchar_t kReplacedFontProp[] = L"PmReplacedDialogFont";

}  // namespace

// ---------------------------------------------------------------------------------------------
// CModelessDialogBase

CModelessDialogBase::CModelessDialogBase(HINSTANCE hResource, int idTemplate)
    : m_hResource(hResource), m_idTemplate(idTemplate) {}

// The link from window to object is cut first, because DestroyWindow sends messages and the
// derived part of the object, with its DialogProc, is already gone. The owner is enabled again in
// case the dialog never reached EndDialog.
CModelessDialogBase::~CModelessDialogBase() {
    if (m_hWnd != nullptr) {
        ::SetWindowLongPtrW(m_hWnd, DWLP_USER, 0);
        ::DestroyWindow(m_hWnd);
    }
    if (m_bOwnerDisabled && m_hOwner != nullptr) ::EnableWindow(m_hOwner, TRUE);
}

// Returns the value of the first EndDialog, or -1 if the window could not be created. Every way
// out of the loop leaves the dialog ended.
INT_PTR CModelessDialogBase::DoModal(HWND hOwner) {
    CTraceScope trace(L"CModelessDialogBase::DoModal");
    m_bEnded = false;
    m_nResult = -1;
    m_hOwner = hOwner;
    HWND hWnd = ::CreateDialogParamW(m_hResource, MAKEINTRESOURCEW(m_idTemplate), hOwner, StaticDialogProc,
                                     reinterpret_cast<LPARAM>(this));
    // A null window alone is not a failure: OnInitDialog may have called EndDialog, which destroys
    // the window before creation returns. m_bEnded tells the two apart.
    if (hWnd == nullptr && !m_bEnded) {
        trace.Write(L"CreateDialogParam error : template %d, error %lu\n", m_idTemplate, ::GetLastError());
        m_hOwner = nullptr;
        return -1;
    }
    // A dialog that ended in its own initialisation still takes its quit from the loop below.
    if (!m_bEnded && hOwner != nullptr && ::IsWindowEnabled(hOwner)) {
        ::EnableWindow(hOwner, FALSE);
        // Set only if this call disabled the owner. An owner that was disabled before stays so
        // when the dialog ends.
        m_bOwnerDisabled = true;
    }

    // Links this loop in front of the one it interrupts, so that it can see which outer dialogs
    // have ended.
    m_pOuterLoop = t_pInnermostLoop;
    t_pInnermostLoop = this;
    bool bHandOnQuit = false;
    WPARAM wQuitCode = 0;
    for (;;) {
        MSG msg;
        const BOOL bGot = ::GetMessageW(&msg, nullptr, 0, 0);
        if (bGot == -1) {
            trace.Write(L"GetMessage error : %lu\n", ::GetLastError());
            EndDialog(IDCANCEL);
            break;
        }
        if (bGot == 0) {
            // A quit ends this loop. It is this dialog's own unless an outer loop has ended too
            // (quits do not queue up: one may stand for several) or this dialog has not ended.
            wQuitCode = msg.wParam;
            // Example: an outer dialog ends with 5 while this one runs. Its quit arrives here, the
            // outer m_bEnded is found set, and the quit is posted again below; otherwise the outer
            // loop would wait for a quit already used up.
            for (CModelessDialogBase* p = m_pOuterLoop; p != nullptr; p = p->m_pOuterLoop) {
                if (p->m_bEnded) bHandOnQuit = true;
            }
            if (!m_bEnded) {
                trace.Write(L"quit for an outer loop : ending the dialog\n");
                bHandOnQuit = true;
                // Posts a quit with IDCANCEL as its code, which the PostQuitMessage after the loop
                // replaces with the code that was received.
                EndDialog(IDCANCEL);
            }
            break;
        }
        // Derived classes see each message before the dialog keys are handled; one they accept
        // goes no further.
        if (PreTranslateMessage(&msg)) continue;
        // The window may be gone while the loop still runs, since a quit is delivered only after
        // the posted messages. Those that remain are dispatched in the ordinary way.
        if (m_hWnd != nullptr && ::IsDialogMessageW(m_hWnd, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // The chain is restored before the quit is handed on, so the next loop to read it is the outer
    // one.
    t_pInnermostLoop = m_pOuterLoop;
    m_pOuterLoop = nullptr;
    if (bHandOnQuit) ::PostQuitMessage(static_cast<int>(wQuitCode));
    return m_nResult;
}

// The first call wins, later ones change nothing. The flag is set before the window is destroyed,
// as the messages sent meanwhile can lead back here. The posted quit is what makes DoModal return.
void CModelessDialogBase::EndDialog(INT_PTR nResult) {
    if (m_bEnded) return;
    m_bEnded = true;
    m_nResult = nResult;
    // The owner is enabled before the dialog goes, so that it gets the activation back.
    if (m_bOwnerDisabled && m_hOwner != nullptr) ::EnableWindow(m_hOwner, TRUE);
    m_bOwnerDisabled = false;
    if (m_hWnd != nullptr) {
        HWND hWnd = m_hWnd;
        ::DestroyWindow(hWnd);  // clears m_hWnd at WM_NCDESTROY
        m_hWnd = nullptr;
    }
    ::PostQuitMessage(static_cast<int>(nResult));
}

INT_PTR CModelessDialogBase::DialogProc(UINT uMsg, WPARAM wParam, LPARAM) {
    if (uMsg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(LOWORD(wParam));
        return TRUE;
    }
    if (uMsg == WM_CLOSE) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// Windows passes this value to the sender only if DialogProc then returns TRUE. Set it last, as
// other messages handled in between may overwrite it.
void CModelessDialogBase::SetMessageResult(LRESULT lResult) const {
    if (m_hWnd != nullptr) ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, lResult);
}

// WM_INITDIALOG goes to OnInitDialog and never to DialogProc. m_hWnd is set first, so OnInitDialog
// can already use the window.
INT_PTR CALLBACK CModelessDialogBase::StaticDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CModelessDialogBase* pThis = nullptr;
    if (uMsg == WM_INITDIALOG) {
        pThis = reinterpret_cast<CModelessDialogBase*>(lParam);
        ::SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        pThis->m_hWnd = hWnd;
        return pThis->OnInitDialog();
    }
    pThis = reinterpret_cast<CModelessDialogBase*>(::GetWindowLongPtrW(hWnd, DWLP_USER));
    // Messages that come before WM_INITDIALOG find no object yet, and those after the destructor
    // cut the link find none any more.
    if (pThis == nullptr) return FALSE;
    const INT_PTR nResult = pThis->DialogProc(uMsg, wParam, lParam);
    // Done after DialogProc has seen this last message. The object is still used here, so
    // DialogProc must not delete it.
    if (uMsg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hWnd, DWLP_USER, 0);
        if (pThis->m_hWnd == hWnd) pThis->m_hWnd = nullptr;
    }
    return nResult;
}

// ---------------------------------------------------------------------------------------------
// CModalDialogBase

CModalDialogBase::CModalDialogBase(HINSTANCE hResource, int idTemplate)
    : m_hResource(hResource), m_idTemplate(idTemplate) {}

INT_PTR CModalDialogBase::DoModal(HWND hOwner) {
    CTraceScope trace(L"CModalDialogBase::DoModal");
    const INT_PTR nResult = ::DialogBoxParamW(m_hResource, MAKEINTRESOURCEW(m_idTemplate), hOwner, StaticDialogProc,
                                              reinterpret_cast<LPARAM>(this));
    if (nResult == -1) trace.Write(L"DialogBoxParam error : template %d, error %lu\n", m_idTemplate, ::GetLastError());
    return nResult;
}

// The system only marks the dialog as ended; the window goes after the dialog procedure has
// returned, so a handler can still use m_hWnd after this call.
void CModalDialogBase::EndDialog(INT_PTR nResult) {
    if (m_hWnd != nullptr) ::EndDialog(m_hWnd, nResult);
}

INT_PTR CModalDialogBase::DialogProc(UINT uMsg, WPARAM wParam, LPARAM) {
    if (uMsg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

void CModalDialogBase::SetMessageResult(LRESULT lResult) const {
    if (m_hWnd != nullptr) ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, lResult);
}

INT_PTR CALLBACK CModalDialogBase::StaticDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        auto* pThis = reinterpret_cast<CModalDialogBase*>(lParam);
        ::SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        pThis->m_hWnd = hWnd;
        // On systems with a double-byte character set the font is replaced for every modal dialog;
        // elsewhere a dialog has to ask for it in OnInitDialog.
        if (::GetSystemMetrics(SM_DBCSENABLED)) ReplaceDialogFont(hWnd);
        CenterOnScreen(hWnd);
        return pThis->OnInitDialog();
    }
    auto* pThis = reinterpret_cast<CModalDialogBase*>(::GetWindowLongPtrW(hWnd, DWLP_USER));
    if (uMsg == WM_NCDESTROY) {
        // Comes before the check for an object, so that the font is deleted in any case.
        if (HANDLE hFont = ::RemovePropW(hWnd, kReplacedFontProp)) ::DeleteObject(static_cast<HFONT>(hFont));
    }
    if (pThis == nullptr) return FALSE;
    const INT_PTR nResult = pThis->DialogProc(uMsg, wParam, lParam);
    if (uMsg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hWnd, DWLP_USER, 0);
        pThis->m_hWnd = nullptr;
    }
    return nResult;
}

// ---------------------------------------------------------------------------------------------

HFONT ReplaceDialogFont(HWND hDlg) {
    // Returns the new font, or null if nothing was replaced. The caller must not delete it: it
    // belongs to the dialog's window property.
    HFONT hDialogFont = reinterpret_cast<HFONT>(::SendMessageW(hDlg, WM_GETFONT, 0, 0));
    LOGFONTW lfDialog = {};
    if (hDialogFont == nullptr || ::GetObjectW(hDialogFont, sizeof(lfDialog), &lfDialog) == 0) return nullptr;
    // Both comparisons are exact; a dialog with any other face keeps its font.
    if (std::wcscmp(lfDialog.lfFaceName, L"MS Sans Serif") != 0 && std::wcscmp(lfDialog.lfFaceName, L"Helv") != 0) {
        return nullptr;
    }
    LOGFONTW lfGui = {};
    if (::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lfGui), &lfGui) == 0) return nullptr;
    // The dialog font's point size: its height in pixels at the screen's vertical resolution.
    HDC hdc = ::GetDC(hDlg);
    const int nLogPixelsY = hdc != nullptr ? ::GetDeviceCaps(hdc, LOGPIXELSY) : 96;
    if (hdc != nullptr) ::ReleaseDC(hDlg, hdc);
    const int nHeight = lfDialog.lfHeight < 0 ? -lfDialog.lfHeight : lfDialog.lfHeight;
    // At 96 pixels per inch, a height of 11 gives 11 * 72 / 96 = 8.25, rounded to 8, and the GUI
    // font keeps its own height. A height of 13 gives 9.75, rounded to 10, so the dialog's
    // lfHeight is carried over, sign included.
    const int nPoints = ::MulDiv(nHeight, 72, nLogPixelsY);
    if (nPoints != 8) lfGui.lfHeight = lfDialog.lfHeight;
    HFONT hFont = ::CreateFontIndirectW(&lfGui);
    if (hFont == nullptr) return nullptr;
    ::SendMessageW(hDlg, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
    for (HWND hChild = ::GetWindow(hDlg, GW_CHILD); hChild != nullptr; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        ::SendMessageW(hChild, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
    }
    // An earlier replacement is deleted only now that the dialog and its direct children all use
    // the new font.
    if (HANDLE hOld = ::GetPropW(hDlg, kReplacedFontProp)) ::DeleteObject(static_cast<HFONT>(hOld));
    ::SetPropW(hDlg, kReplacedFontProp, hFont);
    return hFont;
}

// Centres on the work area of the window's monitor, leaving size, stacking order and activation
// alone. In an area 1920 wide, a window of 400 goes to x = 760.
void CenterOnScreen(HWND hWnd) {
    RECT rcWindow = {};
    if (!::GetWindowRect(hWnd, &rcWindow)) return;
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    RECT rcArea = {};
    if (::GetMonitorInfoW(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY), &mi)) {
        rcArea = mi.rcWork;
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcArea, 0);
    }
    const int nWidth = rcWindow.right - rcWindow.left;
    const int nHeight = rcWindow.bottom - rcWindow.top;
    int x = rcArea.left + ((rcArea.right - rcArea.left) - nWidth) / 2;
    int y = rcArea.top + ((rcArea.bottom - rcArea.top) - nHeight) / 2;
    // A window larger than the area would start outside it: 2000 wide in 1920 gives -40. It is put
    // at the left and top edge instead, which keeps its title bar in view.
    if (x < rcArea.left) x = rcArea.left;
    if (y < rcArea.top) y = rcArea.top;
    ::SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace pm
