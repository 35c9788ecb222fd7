/*
 * Opens dialog template 102 around a view and keeps its messages moving while a test looks at it.
 * The dialog pointer travels through WM_INITDIALOG into DWLP_USER, from where Proc hands
 * owner-draw messages to the view. On the way out the view is stopped while its window still
 * exists, then the window and the test's registry key go.
 */
#include "view_test_util.h"

#include "shared/reg_key.h"

namespace viewtest {

void PumpMessages(DWORD dwMs) {
    // The signed difference in the loop survives a tick count that wraps: end 5 minus tick
    // 0xFFFFFFFB gives 10 ms left.
    const DWORD dwEnd = ::GetTickCount() + dwMs;
    // With dwMs 0 the body still runs once, emptying the queue without sleeping.
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (dwMs) ::Sleep(5);
    } while (static_cast<LONG>(dwEnd - ::GetTickCount()) > 0);
}

CViewWindow::CViewWindow(HINSTANCE hResource, HINSTANCE hTemplate, const wchar_t* pszPrinter) {
    pm::RegKey key;
    key.Open(HKEY_CURRENT_USER, kTargetKey, true);
    m_hDlg = ::CreateDialogParamW(hTemplate, MAKEINTRESOURCEW(102), nullptr, Proc, reinterpret_cast<LPARAM>(this));
    if (m_hDlg == nullptr) return;
    pm::PanelInitInfo info;
    info.strPrinterName = pszPrinter;
    info.strPortName = kPort;
    info.strDriverName = L"PM View Test Driver";
    info.strTargetKey = kTargetKey;
    m_bOpen = m_view.Initialize(m_hDlg, hResource, info);
}

CViewWindow::~CViewWindow() {
    m_view.StopAll();
    if (m_hDlg) ::DestroyWindow(m_hDlg);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kTargetKey);
    ::RegDeleteKeyW(HKEY_CURRENT_USER, kTargetKey);
}

int CViewWindow::ClientHeight() const {
    RECT rc = {};
    ::GetClientRect(m_hDlg, &rc);
    return rc.bottom;
}

int CViewWindow::DluY(int n) const {
    RECT rc = {0, 0, 0, n};
    ::MapDialogRect(m_hDlg, &rc);
    return rc.bottom;
}

INT_PTR CALLBACK CViewWindow::Proc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        ::SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        return TRUE;
    }
    // Null for messages that come before WM_INITDIALOG.
    auto* pThis = reinterpret_cast<CViewWindow*>(::GetWindowLongPtrW(hDlg, DWLP_USER));
    if (uMsg == WM_DRAWITEM && pThis) {
        return pThis->m_view.DrawItem(static_cast<UINT>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    }
    return FALSE;
}

}  // namespace viewtest
