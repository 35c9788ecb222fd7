// CViewShell: what the status window, its views and dialogs and the ordering pages ask of the
// shell and the help engines: opening a document or address, HTML help by context, the classic
// help engine, and a question or notice box. One object of the process does it for real (HTML help is loaded from hhctrl.ocx when it
// is installed; without it a .chm cannot be opened, which is traced); tests put a recording
// stand-in in its place with SetViewShell, so no browser, help window or box ever opens.
#pragma once
#include <windows.h>

#include <string>

namespace pm {

class CViewShell {
public:
    virtual ~CViewShell() = default;
    // ShellExecute "open" with a normal window; the shell's result (32 or less: failure).
    virtual INT_PTR OpenTarget(HWND hOwner, const std::wstring& strTarget);
    // HTML help on a topic by context number; the help window, or null.
    virtual HWND OpenHtmlHelp(HWND hOwner, const std::wstring& strFile, int nContext);
    // The classic help engine on a topic by context number.
    virtual bool OpenWinHelp(HWND hOwner, const std::wstring& strFile, int nContext);
    // A message box; its result.
    virtual int MessageBox(HWND hOwner, const std::wstring& strText, const std::wstring& strCaption, UINT uType);
};

// The process's shell; never null.
CViewShell& ViewShell();
// Replaces it (null: the real one again). Returns the previous one.
CViewShell* SetViewShell(CViewShell* pShell);

}  // namespace pm
