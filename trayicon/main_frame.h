// The tray program's main frame: a hidden window that keeps one printer's notification-area
// icon and its context menu, starts the status window host and the menu's programs, and
// watches the printer with two timers until it is deleted, monitoring is switched off for it,
// another instance takes over or the user quits the icon.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <array>
#include <string>

#include "shared/win_util.h"
#include "trayicon/menu_text.h"
#include "trayicon/uty_call.h"

namespace pm {

// The frame's window class and title; other instances find a running one by this pair.
inline constexpr wchar_t kTrayWindowTitle[] = L"HLX3 TrayIcon";

// Timers.
constexpr UINT_PTR TIMER_PRINTER_CHECK = 2;
constexpr UINT_PTR TIMER_MASK_CHECK = 4;
constexpr UINT kMaskCheckPeriodMs = 3000;

// Menu commands.
constexpr UINT IDM_STATUS_WINDOW = 900;
constexpr UINT IDM_PREFERENCES = 901;
constexpr UINT kTrayMenuId = 801;

// StartUp results.
constexpr int STARTUP_RUNNING = 1;
constexpr int STARTUP_STOP = 0;
constexpr int STARTUP_UNREGISTER = -1;

// The notification record as the first version-2 layout (936 bytes).
constexpr DWORD kNotifyRecordSize = NOTIFYICONDATAW_V2_SIZE;

class CMainFrame {
public:
    CMainFrame();
    ~CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Registers the window class and creates the hidden window (never shown).
    bool CreateFrameWindow(HINSTANCE hInstance);
    HWND Window() const { return m_hWnd; }

    // The identity and the command-line flags; false when a field has 260 or more characters.
    bool SetIdentity(const std::wstring& strModelId, const std::wstring& strPrinterName,
                     const std::wstring& strPortName, const std::wstring& strDriverName);
    void SetFlags(int fRemove, int fIconInstall) {
        m_fRemove = fRemove;
        m_fIconInstall = fIconInstall;
    }

    // 1 running, 0 stop (another instance handled the request, a remove request, no icon or
    // no menu), -1 stop and unregister (monitoring off, no profile, icon disabled, no resource
    // library).
    int StartUp();
    int DuplicationChk();
    int LoadRegSet();
    int LoadResDll(const std::wstring& strPath);
    BOOL StartHLXExe(const std::wstring& strHostPath, BOOL bPreferences);
    BOOL StartExe(const std::wstring& strCommandLine);
    int ChkDelPrn();
    BOOL CheckUtyCall(BOOL bWait) { return m_utyCall.CheckUtyCall(bWait); }
    int IsRtlOS(HMENU hMenu) const;
    int DisableIconReg();
    // The frame's clean-up, run on every exit path (once).
    void DestroyWindow();

    // The extended menu items (tray_menu.cpp).
    BOOL AddExMenu(HMENU hPopup);
    void OnMeasureItem(MEASUREITEMSTRUCT* pMeasure);
    void OnDrawItem(const DRAWITEMSTRUCT* pDraw);
    void OnUniAux(UINT nId);
    BOOL GetDepExeName(std::wstring& strName) const;
    BOOL IsInkOrderMenu(int nId, const std::wstring& strProgramName) const;
    BOOL IsEnableInkOrder() const;
    BOOL GetDriverUpdateExeName(std::wstring& strName, std::wstring& strFolder) const;
    BOOL IsDriverUpdateMenu(int nId, const std::wstring& strProgramName) const;

    // For the tests and the start-up: the menu built by StartUp and the selected icon.
    HMENU Popup() const { return m_hPopup; }
    DWORD SelectedIcon() const { return m_dwSelectedIcon; }
    bool HasTrayIcon() const { return m_notify.hWnd != nullptr; }

private:
    // One extended menu item.
    struct SExMenuItem {
        UINT nId = 0;
        HBITMAP hBitmap = nullptr;
        std::wstring strText;
        bool bShield = false;  // the driver update item: the shield over its picture
    };

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void OnTrayNotify(LPARAM lParam);
    void OnCommand(UINT nId);
    void OnTimer(UINT_PTR nTimer);
    void OnIconRefresh();
    void OnTaskbarCreated();

    bool IsMonitoringValid() const;
    bool AddTrayIcon();
    void ShowSelectedIcon(DWORD dwMessage);
    void DeleteTrayIcon();
    bool BuildMenu();
    void OpenHostWindow(BOOL bPreferences);
    void ShowMessage(const std::wstring& strText) const;
    void PostClose(const wchar_t* pszReason);
    void RunDeletedPrinterHook();
    std::wstring ExMenuCommand(int nId) const;
    std::wstring ExMenuKey() const;
    const std::wstring& RecordName() const { return m_strPrinterName.empty() ? m_strPortName : m_strPrinterName; }
    SExMenuItem* FindExItem(UINT nId);
    void ReleaseLibraries();

    std::array<SExMenuItem, kExMenuCount> m_aExItems;
    std::wstring m_strPortName;
    std::wstring m_strModelId;
    std::wstring m_strPrinterName;
    std::wstring m_strDriverName;
    std::wstring m_strTargetKey;
    HWND m_hWnd = nullptr;
    HMENU m_hMenu = nullptr;   // menu 801 as loaded
    HMENU m_hPopup = nullptr;  // its first popup
    HANDLE m_hMap = nullptr;
    std::wstring m_strCaption;
    int m_fRemove = 0;
    int m_fIconInstall = 0;
    std::array<HICON, 3> m_ahIcons = {};
    DWORD m_dwSelectedIcon = 0;
    NOTIFYICONDATAW m_notify = {};
    CScopedModule m_hResDll;
    CScopedModule m_hBmpDll;
    bool m_bOwnBitmapDll = false;
    std::wstring m_strResDllPath;
    CUtyCall m_utyCall;
    int m_nRtl = 0;
    std::wstring m_szDatPath;
    UINT m_nPrinterCheckPeriod = 0;
    bool m_bPrinterCheckTimer = false;
    bool m_bMaskCheckTimer = false;
    UINT m_nTaskbarCreated = 0;
    bool m_bCleanedUp = false;
    bool m_bPrinterRemoved = false;  // ChkDelPrn found the printer gone and cleaned up
};

}  // namespace pm
