// The trouble-shooting actions of the status window's trouble-shooting button: what the current
// status's trouble-shooting information (TroubleInfo, core/decoding/printer_status.h) names is
// run here, synchronously on the window's thread.
//
// Kinds: 1 opens a text with the shell (only a document of the driver package or an http(s)
// address is ever opened); 2 shows the built-in guide (CGuideDlg); 3 to 7 call the model's
// utility module: a program (a name ending in ".EXE", any case) is started by the hidden program
// runner (CProgramRunner) with fixed switches and waited for, a library is loaded and its entry
// point for the kind called. Kind 0 and kinds above 7 do nothing.
//
// The status window does the rest itself: before the call it saves its automatic flag, sets its
// stop-updates flag and clears the automatic flag; after it restores the automatic flag, clears
// the stop-updates flag and posts itself WM_RESULT_BXSTATUS (wParam 1, lParam 0), for every kind
// but 0 (a record without trouble-shooting information changes nothing and refreshes nothing).
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "core/decoding/printer_status.h"
#include "window/dialog_base.h"
#include "window/picture_control.h"
#include "window/trouble_text.h"

namespace pm {

constexpr int IDD_GUIDE = 103;
constexpr int IDD_PROGRAM_RUNNER = 111;
constexpr int GUIDE_PICTURE_WIDTH = 160;
constexpr int GUIDE_PICTURE_HEIGHT = 120;
constexpr int GUIDE_RESOURCE_BASE = 11010;  // RT_RCDATA 11010 + the status's trouble-shooting number

// The printer an action is for.
struct TroublePrinter {
    std::wstring strPrinterName;
    std::wstring strDriverName;
    std::wstring strPortName;
    std::wstring strModelId;
};

// What RunTroubleShooting did.
enum class TroubleResult {
    Nothing,        // kind 0 or an unknown kind
    Opened,         // kind 1: the shell was asked to open the text
    Refused,        // kind 1: the text is neither a package document nor a web address
    GuideShown,     // kind 2: the guide dialog ran (or ended at once without a guide)
    ProgramRun,     // kinds 3-7: the program runner ran
    LibraryCalled,  // kinds 3-7: the library's entry point was called
    Failed,         // kinds 3-7: no program runner, or no library or entry point
};

// Runs the action of info for the printer. hOwner: the status window (owner of the shell's
// window and of the program runner). strUtilityPath: the utility module (CBaseInfo's
// UtilityDllName). hResource: the resource module that holds the guide resource info.hGuide, the
// guide's texts and templates 103 and 111; hBitmaps: the picture library with the guide's
// pictures (null: the resource module). Returns once the guide or the program has ended or the
// library call has returned (kind 1: once the shell has started the document).
TroubleResult RunTroubleShooting(HWND hOwner, const TroubleInfo& info, const TroublePrinter& printer,
                                 const std::wstring& strUtilityPath, HINSTANCE hResource, HINSTANCE hBitmaps = nullptr);

// The guide dialog (template 103, modal, no owner): the pages of a guide resource, each a text
// (231) and a picture (230, 160 x 120; several pictures are shown in turn every 500 ms), with
// Back (232), Next (233), OK (1) and close (234) as the page's flags say (GuideButtonsFor). A
// missing or unreadable guide ends the dialog at once with IDOK. OK gives IDOK (IDOK ends the
// guide only while OK is shown: Enter on a page whose default button is disabled does nothing);
// close, Escape and WM_CLOSE give IDCANCEL.
class CGuideDlg : public CModalDialogBase {
public:
    CGuideDlg(HINSTANCE hResource, HINSTANCE hBitmaps, HRSRC hGuide);
    ~CGuideDlg() override;

    INT_PTR DoModal() { return CModalDialogBase::DoModal(nullptr); }
    // The page shown (-1 before the guide was read).
    int CurrentPage() const { return m_nPage; }
    const GuideData& Guide() const { return m_guide; }
    const CPictureCtrl& Picture() const { return m_picture; }

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    bool LoadGuide();
    void ShowPage(int nPage);

    HINSTANCE m_hBitmaps;
    HRSRC m_hGuide;
    GuideData m_guide;
    int m_nPage = -1;
    CPictureCtrl m_picture;
};

// The program runner (template 111, never shown, owned by the status window, which is disabled
// while it runs): starts the utility program on a worker thread, waits for it without limit and
// ends when it has ended. A command line that cannot be made safely (BuildUtilityCommandLine) or
// a program that cannot be started ends the runner at once. The runner's loop is the modeless
// base's: a quit posted to the thread for an outer loop (the status window ending) ends it too,
// while the program runs on. The worker owns nothing but the process handle and the shared link
// to the runner: it posts WM_CLOSE to the runner only while the runner lives, and it keeps this
// module loaded until it has ended.
class CProgramRunner : public CModelessDialogBase {
public:
    // command.nWindow is filled in with the runner's window.
    CProgramRunner(HINSTANCE hResource, const UtilityCommand& command);
    ~CProgramRunner() override;

    // IDOK when the program ended or could not be started, IDCANCEL when a quit for an outer loop
    // ended the runner, -1 without template 111.
    INT_PTR Run(HWND hOwner) { return DoModal(hOwner); }
    // The started program's process ID (0 until it runs, or when it could not be started).
    DWORD ProcessId() const;
    // Why the command line was refused (None when it was made, or before the runner ran).
    CommandLineFault Fault() const { return m_eFault; }

    struct CLink;

protected:
    BOOL OnInitDialog() override;
    INT_PTR DialogProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    void Unlink();

    UtilityCommand m_command;
    CommandLineFault m_eFault = CommandLineFault::None;
    std::shared_ptr<CLink> m_pLink;
};

}  // namespace pm
