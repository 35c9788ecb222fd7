#include "shared/view_shell.h"

#include <shellapi.h>

#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {

namespace {

constexpr UINT kHtmlHelpDisplayTopic = 0x0000;  // HH_DISPLAY_TOPIC
constexpr UINT kHtmlHelpHelpContext = 0x000F;   // HH_HELP_CONTEXT
using PFN_HTMLHELPW = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

CViewShell g_realShell;
CViewShell* g_pShell = &g_realShell;

}  // namespace

INT_PTR CViewShell::OpenTarget(HWND hOwner, const std::wstring& strTarget) {
    return reinterpret_cast<INT_PTR>(::ShellExecuteW(hOwner, L"open", strTarget.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

HWND CViewShell::OpenHtmlHelp(HWND hOwner, const std::wstring& strFile, int nContext) {
    CTraceScope trace(L"CViewShell::OpenHtmlHelp");
    // Loaded on first use and kept: the help window lives in this process while it is open.
    static HMODULE s_hHelp = ::LoadLibraryW(L"hhctrl.ocx");
    auto pHtmlHelp = s_hHelp ? reinterpret_cast<PFN_HTMLHELPW>(reinterpret_cast<void*>(::GetProcAddress(s_hHelp, "HtmlHelpW")))
                             : nullptr;
    if (pHtmlHelp == nullptr) {
        trace.Write(L"HTML help is not available\n");
        return nullptr;
    }
    HWND hHelp = pHtmlHelp(hOwner, strFile.c_str(), kHtmlHelpHelpContext, static_cast<DWORD_PTR>(nContext));
    if (hHelp == nullptr) hHelp = pHtmlHelp(hOwner, strFile.c_str(), kHtmlHelpDisplayTopic, 0);
    if (hHelp == nullptr) trace.Write(L"HtmlHelp failed : %s\n", strFile.c_str());
    return hHelp;
}

bool CViewShell::OpenWinHelp(HWND hOwner, const std::wstring& strFile, int nContext) {
    return ::WinHelpW(hOwner, strFile.c_str(), HELP_CONTEXT, static_cast<ULONG_PTR>(nContext)) != FALSE;
}

int CViewShell::MessageBox(HWND hOwner, const std::wstring& strText, const std::wstring& strCaption, UINT uType) {
    return ::MessageBoxW(hOwner, strText.c_str(), strCaption.c_str(), uType);
}

CViewShell& ViewShell() { return *g_pShell; }

CViewShell* SetViewShell(CViewShell* pShell) {
    CViewShell* pPrevious = g_pShell == &g_realShell ? nullptr : g_pShell;
    g_pShell = pShell ? pShell : &g_realShell;
    return pPrevious;
}

}  // namespace pm
