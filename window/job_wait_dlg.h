// The dialogs the status window opens while a print job waits for the user (CDetail's
// OnProgressIFWait runs them in a nested loop of its own thread):
//
// CJobWaitDlg: the base. It takes the progress meter's notifications over while it runs (the
//   meter's status and wait messages then reach the dialog, not the status window) and gives them
//   back when it ends; the dialog that needs one also owns a one-shot status channel of the
//   printer. Results: 1 the wait is over (the status window clears the wait reason), 2 cancelled
//   or superseded (the status window keeps the reason and disables the displayed job progress).
// CDoubleSidesDlg (template 105): manual double-sided printing; tells the user to turn the printed
//   sheets over and lets them continue or stop the job. It registers with the status window
//   (WM_SETWAITDLG with its window, and with 0 when it ends) and ends with 2 on WM_WAITDLG_ERROR.
//   It cannot be closed but by its buttons.
// CInkSetDlg (template 110): the job needs an ink set; reads the printer's status once and stays
//   hidden when the printer holds the cartridges the job wants, else names the ink set the
//   printer holds and lets the user stop the job (or resume it, where the model allows that).
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "core/decoding/status_info.h"
#include "core/threads/status_thread.h"
#include "shared/win_util.h"
#include "window/dialog_base.h"
#include "window/picture_control.h"

namespace pm {

class CProgressMeter;

// Results of the wait dialogs.
constexpr INT_PTR WAITDLG_RESULT_DONE = 1;
constexpr INT_PTR WAITDLG_RESULT_CANCELLED = 2;

// Double-sided printing dialog.
constexpr int IDD_DOUBLE_SIDES = 105;
constexpr int IDC_DBSIDE_MESSAGE = 390;
constexpr int IDC_DBSIDE_PICTURE = 391;
constexpr int IDC_DBSIDE_STOP = 308;
constexpr int IDC_DBSIDE_CONTINUE = 309;
constexpr int IDC_DBSIDE_RICHEDIT = 3999;   // the message control made for right-to-left text
constexpr UINT IDS_DBSIDE_MESSAGE = 4000;
constexpr int IDB_DBSIDE_PICTURE = 30500;   // 418 x 102
constexpr DWORD DBSIDE_CANCEL_REASON = 0xFFFF0000;

// Ink-set dialog.
constexpr int IDD_INKSET = 110;
constexpr int IDC_INKSET_HELD = 30588;      // also the string: the ink set the printer holds (%s)
constexpr int IDC_INKSET_ADVICE = 30589;    // also the string: what the user may do
constexpr int IDC_INKSET_RESUME = 341;
constexpr int IDC_INKSET_STOP = 342;
constexpr int IDC_INKSET_ICON = 343;        // takes the system's warning icon, when the template has it
constexpr DWORD INKSET_CANCEL_REASON = 0x40000;

class CJobWaitDlg : public CModelessDialogBase {
public:
    ~CJobWaitDlg() override;

    // Runs the wait: dwWaitReason is the reason the status window handles, pMeter its progress
    // meter, pszName the printer name (bUsePrinterName 1) or the port name (0), dwJobId the
    // Windows job. A missing meter, name or job ID gives 1 at once. A dialog with its own status
    // channel opens the channel first and gives 1 without a dialog when that fails. The dialog is
    // owned by the meter's notification window (the status window), which is disabled while it
    // runs. Returns WAITDLG_RESULT_DONE or WAITDLG_RESULT_CANCELLED (also when a quit for an outer
    // loop ends it); 1 when the template cannot be loaded.
    INT_PTR DoModal(DWORD dwWaitReason, CProgressMeter* pMeter, int bUsePrinterName, const wchar_t* pszName,
                    DWORD dwJobId);
    // Gives the meter's notifications back, stops and deletes the own status channel, and ends
    // the dialog with nResult. Calls after the first are ignored.
    void End(INT_PTR nResult);

    // The window the meter notified before this dialog (the status window).
    HWND StatusWindow() const { return m_hStatusWnd; }
    bool HasStatusChannel() const { return m_pChannel != nullptr; }

protected:
    CJobWaitDlg(HINSTANCE hResource, int idTemplate, bool bOwnStatusChannel, const StatusThreadTimings& timings);

    // The base's initialisation: saves the meter's notification window and makes this dialog the
    // meter's notification window, then starts the own status thread (when there is one) with
    // this dialog as its target. Returns the meter's current wait reason (0 when none); false in
    // bThreadStarted when the thread could not be started.
    DWORD TakeOverMeter(bool& bThreadStarted);
    // OnInitDialog of the plain base: ends with 1 unless the meter has a wait reason and the own
    // status thread (if any) started. False when it ended.
    bool InitWait();

    INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    // Message defaults: a status read ends with 2; a new wait ends with NewWaitResult() and is
    // posted on to the status window (with its parameters) once the dialog's loop is left, so
    // that the status window's wait handling is not entered from inside the dialog it runs; a
    // channel that could not be opened ends with 1. Escape and WM_CLOSE end with 2.
    virtual void OnProgressIFStatus(WPARAM wParam, LPARAM lParam);
    virtual void OnProgressIFWait(WPARAM wParam, LPARAM lParam);
    virtual INT_PTR NewWaitResult() const { return WAITDLG_RESULT_DONE; }
    virtual void OnResultBXStChannel(int nResult);
    virtual void OnResultBXStatus(int nResult) { (void)nResult; }
    // Called once when the dialog ends, however it ends, after the meter was given back.
    virtual void OnFinish() {}

    void EnableItem(int idCtl, bool bEnable) const;
    void ShowItem(int idCtl, bool bShow) const;
    // Brings the dialog to the foreground, or lifts it to the top of the others when that is refused.
    void BringForward() const;

    DWORD m_dwWaitReason = 0;
    CProgressMeter* m_pMeter = nullptr;
    DWORD m_dwJobId = 0;
    std::unique_ptr<CBxStatChannel> m_pChannel;

private:
    void Finish();

    bool m_bOwnStatusChannel;
    StatusThreadTimings m_timings;
    HWND m_hStatusWnd = nullptr;
    bool m_bMeterTaken = false;
    bool m_bFinished = false;
    // A new wait that came while the dialog ran, handed to the status window after the loop.
    struct {
        bool bPending = false;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    } m_forward;
};

class CDoubleSidesDlg : public CJobWaitDlg {
public:
    // hBitmaps: the picture library with bitmap 30500 (null: the resource module).
    CDoubleSidesDlg(HINSTANCE hResource, HINSTANCE hBitmaps);
    ~CDoubleSidesDlg() override;

    // The control that shows the message (390, or 3999 for right-to-left text); null before the
    // dialog runs.
    HWND MessageControl() const;
    bool IsRightToLeft() const { return m_bRtl; }

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    INT_PTR NewWaitResult() const override { return WAITDLG_RESULT_CANCELLED; }
    void OnResultBXStChannel(int) override {}
    void OnFinish() override;

private:
    void KeepOnScreen() const;
    bool JudgeRtlRightReading(const std::wstring& strText) const;
    HWND CreateRtlMessageControl(HWND hMessage);
    void UpdateMessageFrame(HWND hMessage) const;
    void OnMove() const;

    HINSTANCE m_hBitmaps;
    CScopedModule m_hRichEdit;
    CPictureCtrl m_picture;
    HWND m_hMessage = nullptr;
    bool m_bRtl = false;
    bool m_bRegistered = false;
};

class CInkSetDlg : public CJobWaitDlg {
public:
    // decoder: the status window's decoder (the printer's model profile); nLanguage: the model
    // profile's "Language" value (resuming a job is offered only when it is not 0); timings: the
    // status thread's pace.
    CInkSetDlg(HINSTANCE hResource, CStatusInfo& decoder, int nLanguage,
               const StatusThreadTimings& timings = StatusThreadTimings());

    // Logs its arguments, then runs the wait as the base does.
    INT_PTR DoModal(DWORD dwWaitReason, CProgressMeter* pMeter, int bUsePrinterName, const wchar_t* pszName,
                    DWORD dwJobId);

    // The text of string 30588 filled with the name of the ink set: formatted only when the
    // string takes exactly one text argument, otherwise shown as it stands.
    static std::wstring HeldInkSetText(const std::wstring& strTemplate, const std::wstring& strName);

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnResultBXStatus(int nResult) override;

private:
    void OnResume();
    void OnStop();

    CStatusInfo& m_decoder;
    int m_nLanguage;
};

}  // namespace pm
