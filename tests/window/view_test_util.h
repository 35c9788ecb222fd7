// What the status window's view tests share: a status record built from chosen row fields, a
// job record, the sample template opened through CDialogView, a recording stand-in of the shell.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/decoding/printer_status.h"
#include "core/decoding/progress_info.h"
#include "window/dialog_view.h"
#include "shared/view_shell.h"

namespace viewtest {

constexpr wchar_t kTargetKey[] = L"Software\\VOREK\\HLX3\\HLXData\\VKLTarget\\PmViewTest";
constexpr wchar_t kPrinter[] = L"PM View Printer";
constexpr wchar_t kPort[] = L"LPT1:";

inline HINSTANCE TestModule() { return ::GetModuleHandleW(nullptr); }

// A status with the given buttons and, when given, a raw record (ink words and job).
inline pm::CPrinterStatus MakeStatus(int nButtonSet, int nSpecial = 0, int nKeep = 0,
                                     const pm::RawStatusRecord* pRaw = nullptr) {
    pm::StatusInfoRow row = {};
    row.wKind = 1;
    row.nRealStatusNo = 2;
    row.nButtonSet = nButtonSet;
    row.nSpecialAction = nSpecial;
    pm::StatusClassInfo info;
    info.pStatusBuff = pRaw;
    info.pStatusInfo = &row;
    info.nKeepButtons = nKeep;
    return pm::CPrinterStatus(info);
}

inline pm::PMJobRecord MakeJob(DWORD dwJobId, DWORD dwSheet, DWORD dwSheets) {
    pm::PMJobRecord record = {};
    record.dwJobId = dwJobId;
    record.dwParam = 1;
    lstrcpynW(record.szDocument, L"Report.pdf", pm::VKM_TEXT_CHARS);
    record.adwSheets[0] = dwSheet;
    record.adwSheets[1] = dwSheets;
    record.adwProgress[0] = 10;
    record.adwProgress[1] = 100;
    return record;
}

inline bool IsVisibleFlag(HWND hDlg, int idCtl) {
    HWND h = ::GetDlgItem(hDlg, idCtl);
    return h != nullptr && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_VISIBLE) != 0;
}
inline bool IsEnabledCtl(HWND hDlg, int idCtl) {
    HWND h = ::GetDlgItem(hDlg, idCtl);
    return h != nullptr && ::IsWindowEnabled(h);
}
inline std::wstring TextOf(HWND hWnd) {
    wchar_t sz[512] = {};
    ::GetWindowTextW(hWnd, sz, 512);
    return sz;
}

void PumpMessages(DWORD dwMs);

// Template 102 (of hTemplate) opened, its view initialised with hResource.
class CViewWindow {
public:
    CViewWindow(HINSTANCE hResource, HINSTANCE hTemplate = TestModule(), const wchar_t* pszPrinter = kPrinter);
    ~CViewWindow();
    CViewWindow(const CViewWindow&) = delete;
    CViewWindow& operator=(const CViewWindow&) = delete;

    bool IsOpen() const { return m_bOpen; }
    HWND Hwnd() const { return m_hDlg; }
    pm::CDialogView& View() { return m_view; }
    int ClientHeight() const;
    // Dialog units of the template in pixels (vertical).
    int DluY(int n) const;

private:
    static INT_PTR CALLBACK Proc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
    HWND m_hDlg = nullptr;
    pm::CDialogView m_view;
    bool m_bOpen = false;
};

// Records what the views ask of the shell; answers as told.
class CRecordingShell : public pm::CViewShell {
public:
    CRecordingShell() { m_pPrevious = pm::SetViewShell(this); }
    ~CRecordingShell() override { pm::SetViewShell(m_pPrevious); }
    INT_PTR OpenTarget(HWND, const std::wstring& strTarget) override {
        vecOpened.push_back(strTarget);
        return nOpenResult;
    }
    HWND OpenHtmlHelp(HWND, const std::wstring& strFile, int nContext) override {
        vecHelp.push_back(L"html " + strFile + L" " + std::to_wstring(nContext));
        return nullptr;
    }
    bool OpenWinHelp(HWND, const std::wstring& strFile, int nContext) override {
        vecHelp.push_back(L"winhelp " + strFile + L" " + std::to_wstring(nContext));
        return true;
    }
    int MessageBox(HWND, const std::wstring& strText, const std::wstring& strCaption, UINT) override {
        vecBoxes.push_back(strCaption + L" | " + strText);
        return nAnswer;
    }

    INT_PTR nOpenResult = 42;
    int nAnswer = IDYES;
    std::vector<std::wstring> vecOpened;
    std::vector<std::wstring> vecHelp;
    std::vector<std::wstring> vecBoxes;

private:
    pm::CViewShell* m_pPrevious = nullptr;
};

}  // namespace viewtest
