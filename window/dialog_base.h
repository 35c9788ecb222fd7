// The two bases of every dialog of the monitoring library.
//
// CModelessDialogBase creates its dialog from a template of the resource library, disables its
// owner while it runs and runs a message loop of its own (get message, pre-translate hook,
// dialog message test, translate, dispatch) until EndDialog, which destroys the dialog and
// posts a quit message carrying the result. Loops nest: a dialog started from a handler of
// another runs its loop inside the outer one. A quit that belongs to an outer loop (its dialog
// ended, or the thread is asked to quit) ends the inner dialog with IDCANCEL and is handed on,
// so closing the outer window always ends its loop.
//
// CModalDialogBase runs the platform's modal dialog call; on its init message it stores itself
// with the window, on double-byte systems replaces an old bitmap dialog font by the default GUI
// font, and centres the dialog on the screen.
//
// Both dispatch to DialogProc, which returns TRUE for a handled message (with the result set by
// SetMessageResult where one is needed) or the value the dialog manager passes on unchanged
// (a brush for WM_CTLCOLOR*, for example).
#pragma once
#include <windows.h>

namespace pm {

class CModelessDialogBase {
public:
    CModelessDialogBase(HINSTANCE hResource, int idTemplate);
    virtual ~CModelessDialogBase();
    CModelessDialogBase(const CModelessDialogBase&) = delete;
    CModelessDialogBase& operator=(const CModelessDialogBase&) = delete;

    // Creates the dialog owned by hOwner (may be null), runs its loop and returns the result
    // given to EndDialog; -1 when the dialog could not be created.
    INT_PTR DoModal(HWND hOwner);
    // Ends the loop with nResult: the owner is enabled again, the dialog destroyed and a quit
    // message posted. Calls after the first are ignored.
    void EndDialog(INT_PTR nResult);

    HWND GetSafeHwnd() const { return m_hWnd; }
    bool IsRunning() const { return m_hWnd != nullptr && !m_bEnded; }

protected:
    // WM_INITDIALOG: TRUE lets the dialog manager set the focus.
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Called for every message of the loop before the dialog sees it; true when consumed.
    virtual bool PreTranslateMessage(MSG* pMsg) {
        (void)pMsg;
        return false;
    }
    void SetMessageResult(LRESULT lResult) const;

    HWND m_hWnd = nullptr;
    HINSTANCE m_hResource;
    int m_idTemplate;

private:
    static INT_PTR CALLBACK StaticDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hOwner = nullptr;
    bool m_bOwnerDisabled = false;
    bool m_bEnded = false;
    INT_PTR m_nResult = -1;
    CModelessDialogBase* m_pOuterLoop = nullptr;  // the loop this one runs inside, if any
};

class CModalDialogBase {
public:
    CModalDialogBase(HINSTANCE hResource, int idTemplate);
    virtual ~CModalDialogBase() = default;
    CModalDialogBase(const CModalDialogBase&) = delete;
    CModalDialogBase& operator=(const CModalDialogBase&) = delete;

    // The platform's modal dialog call; its result (-1 when the dialog could not be created).
    INT_PTR DoModal(HWND hOwner);
    void EndDialog(INT_PTR nResult);
    HWND GetSafeHwnd() const { return m_hWnd; }

protected:
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void SetMessageResult(LRESULT lResult) const;

    HWND m_hWnd = nullptr;
    HINSTANCE m_hResource;
    int m_idTemplate;

private:
    static INT_PTR CALLBACK StaticDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
};

// Replaces a "MS Sans Serif" or "Helv" dialog font by the default GUI font in the dialog and its
// child controls (at the default GUI font's size when the dialog font was 8 points, else at the
// dialog font's size). Returns the font set (owned by the dialog until it is destroyed), or null
// when the dialog's font is another one. The modal base calls it on double-byte systems.
HFONT ReplaceDialogFont(HWND hDlg);

// Centres a window on the work area of the screen it is on.
void CenterOnScreen(HWND hWnd);

}  // namespace pm
