/*
 * Keeps a notification-area icon for one printer, with a menu that starts the host program for the
 * status or preferences window. StartUp needs the window and the identity set beforehand; it
 * claims the printer in a shared map, checks that monitoring is on, loads pictures and menu, and
 * starts the timers. From then on messages drive the frame: timer ticks and mouse clicks check
 * that the printer is still there, and PostClose ends the icon when it is not. WM_DESTROY and the
 * destructor share one clean-up, which runs a single time.
 */
#include "trayicon/main_frame.h"

#include <winspool.h>

#include "settings/target_entry.h"
#include "shared/fault_guard.h"
#include "shared/install_info.h"
#include "shared/model_profile.h"
#include "shared/param_file.h"
#include "shared/printer_map.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"
#include "trayicon/printer_identity.h"
#include "trayicon/tray_app.h"
#include "window/window_messages.h"

namespace pm {
namespace {

// The message texts; every box has the first as its caption.
constexpr wchar_t kCaption[] = L"VOREK Halyx 3";
constexpr wchar_t kNoStatusWindow[] = L"\r\nUnable to open Printer Status window for this printer.";
constexpr wchar_t kNoPreferences[] = L"\r\nUnable to open Monitoring Preferences window for this printer.";
constexpr wchar_t kNoMemory[] = L"Insufficient memory.";
constexpr wchar_t kNoFile[] = L"Could not find specified file.";

constexpr wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";
// TrayIconSelected is an index into this list: 0 loads picture 700, 2 loads 702.
constexpr int kIconIds[3] = {700, 701, 702};
constexpr int kIconSize = 16;
constexpr size_t kMaxIdentityChars = 259;
// With its terminator this fills the 128 characters of szTip in the notification record.
constexpr size_t kMaxTipChars = 127;

using PFN_RENVO_CLOSE = int(WINAPI*)(const wchar_t*);

// Asks Windows for the bidirectional class of each character and stops at the first strong
// right-to-left one. If the lookup fails, the text counts as left-to-right.
bool HasRtlCharacter(const std::wstring& strText) {
    if (strText.empty()) return false;
    std::basic_string<WORD> types(strText.size(), 0);
    if (!::GetStringTypeW(CT_CTYPE2, strText.c_str(), static_cast<int>(strText.size()), types.data())) return false;
    for (WORD wType : types) {
        // CT_CTYPE2 gives one class per character, not a set of flags, so this is a comparison and
        // not a bit test.
        if (wType == C2_RIGHTTOLEFT) return true;
    }
    return false;
}

}  // namespace

CMainFrame::CMainFrame() {
    for (int i = 0; i < kExMenuCount; ++i) m_aExItems[static_cast<size_t>(i)].nId = static_cast<UINT>(kFirstExMenuId + i);
    // The shell broadcasts this message when it creates the taskbar. Its number is known only at
    // run time, and is 0 if the registration fails.
    m_nTaskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
}

CMainFrame::~CMainFrame() {
    // This is the member function, which frees what the frame holds but leaves the window itself
    // standing.
    DestroyWindow();
    for (SExMenuItem& item : m_aExItems) {
        if (item.hBitmap != nullptr) ::DeleteObject(item.hBitmap);
        item.hBitmap = nullptr;
    }
    for (HICON& hIcon : m_ahIcons) {
        if (hIcon != nullptr) ::DestroyIcon(hIcon);
        hIcon = nullptr;
    }
    // A window still alive here is detached from the frame first, so its last messages go to the
    // default procedure and not into an object being destroyed. WM_DESTROY then posts no quit
    // message.
    if (m_hWnd != nullptr) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
}

bool CMainFrame::CreateFrameWindow(HINSTANCE hInstance) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_BYTEALIGNWINDOW;
    wc.lpfnWndProc = &CMainFrame::WindowProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = kTrayWindowClass;
    // A class already registered in this process is good enough, so that error does not stop the
    // creation.
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        CLineLog::Write(L"Error RegisterClass", static_cast<int>(::GetLastError()));
        return false;
    }
    m_hWnd = ::CreateWindowExW(0, kTrayWindowClass, kTrayWindowTitle, WS_OVERLAPPEDWINDOW | WS_MINIMIZE, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, hInstance, this);
    if (m_hWnd == nullptr) CLineLog::Write(L"Error CreateWindow", static_cast<int>(::GetLastError()));
    return m_hWnd != nullptr;
}

// The four lengths are checked before anything is stored, so a false result leaves the old
// identity whole. A field of 259 characters is accepted, one of 260 is refused.
bool CMainFrame::SetIdentity(const std::wstring& strModelId, const std::wstring& strPrinterName,
                             const std::wstring& strPortName, const std::wstring& strDriverName) {
    for (const std::wstring* pField : {&strModelId, &strPrinterName, &strPortName, &strDriverName}) {
        if (pField->size() > kMaxIdentityChars) return false;
    }
    m_strModelId = strModelId;
    m_strPrinterName = strPrinterName;
    m_strPortName = strPortName;
    m_strDriverName = strDriverName;
    return true;
}

LRESULT CALLBACK CMainFrame::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // CreateWindowExW sends messages before it returns, so m_hWnd is set here already;
    // HandleMessage passes it on to the default procedure.
    if (uMsg == WM_NCCREATE) {
        auto* pCreate = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* pFrame = static_cast<CMainFrame*>(pCreate->lpCreateParams);
        pFrame->m_hWnd = hWnd;
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pFrame));
    }
    auto* pFrame = reinterpret_cast<CMainFrame*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    // Covers messages that arrive before WM_NCCREATE and those that follow once the frame has
    // detached itself.
    if (pFrame == nullptr) return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    return pFrame->HandleMessage(uMsg, wParam, lParam);
}

LRESULT CMainFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_DESTROY:
        CLineLog::Write(L"WM_DESTROY");
        CheckUtyCall(TRUE);
        // The clean-up comes before m_hWnd is cleared, because it needs the handle to stop the
        // timers.
        DestroyWindow();
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        m_hWnd = nullptr;
        ::PostQuitMessage(0);
        break;
    // Only logged here: the default procedure below answers WM_CLOSE by destroying the window, and
    // that brings WM_DESTROY. Returning early would keep the icon alive.
    case WM_CLOSE:
        CLineLog::Write(L"WM_CLOSE");
        break;
    case WM_MEASUREITEM:
        // A wParam of 0 means that a menu, not a control, sent the message.
        if (wParam == 0) OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        break;
    case WM_DRAWITEM:
        if (wParam == 0) OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        break;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        break;
    case WM_TIMER:
        OnTimer(wParam);
        break;
    case WM_TRAYNOTIFY:
        OnTrayNotify(lParam);
        break;
    case WM_TRAYICONREFRESH:
        OnIconRefresh();
        break;
    default:
        // The number is not a constant, so it cannot be a case label. Without the test for 0, a
        // failed registration would match WM_NULL, which OnTrayNotify posts after each menu.
        if (uMsg == m_nTaskbarCreated && m_nTaskbarCreated != 0) OnTaskbarCreated();
        break;
    }
    return ::DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
}

// STARTUP_RUNNING means the icon is up; STARTUP_UNREGISTER is the answer when monitoring or the
// icon is switched off or a needed profile or library is not found; STARTUP_STOP is a plain end.
// After a failure below, the map entry stays held until DestroyWindow releases it.
int CMainFrame::StartUp() {
    CLineLog::Write(L"CMainFrame::StartUp");
    m_strCaption = kCaption;
    if (DuplicationChk() == 0) return STARTUP_STOP;

    // Getting this far with a remove request means no running icon took it, so this process has
    // just claimed the entry for itself and gives it straight back.
    if (m_fRemove) {
        CLineLog::Write(L"remove request");
        ReleaseMapPrinter(&m_hMap, m_strPrinterName, m_strPortName, MAPKIND_TRAY);
        if (m_hMap != nullptr) ::CloseHandle(m_hMap);
        m_hMap = nullptr;
        return STARTUP_STOP;
    }
    if (!IsMonitoringValid()) {
        CLineLog::Write(L"Hlx is invalid.");
        return STARTUP_UNREGISTER;
    }
    if (!LocateProfile(m_strDriverName, m_strModelId, m_strPrinterName, m_szDatPath)) {
        CLineLog::Write(L"no model profile");
        return STARTUP_UNREGISTER;
    }
    CLineLog::Write(L"m_szDatPath", m_szDatPath.c_str());
    // LoadRegSet falls back on the profile found above and finds the path that LoadResDll opens
    // next, so these steps keep their order.
    if (LoadRegSet() == 0) return STARTUP_UNREGISTER;
    if (LoadResDll(m_strResDllPath) == 0) return STARTUP_UNREGISTER;
    if (!AddTrayIcon()) {
        CLineLog::Write(L"Error add tray icon");
        ReleaseLibraries();
        return STARTUP_STOP;
    }
    // The icon is already showing at this point; if the menu fails, DestroyWindow takes it away
    // again.
    if (!BuildMenu()) {
        ReleaseLibraries();
        return STARTUP_STOP;
    }
    // The pictures and the menu are now objects of their own and no longer need the libraries they
    // came from.
    ReleaseLibraries();

    // The period of the printer check in milliseconds. 0, also the default, means no such timer,
    // and a deleted printer is then noticed by a click, by a failed monitoring check or at the
    // end.
    m_nPrinterCheckPeriod = static_cast<UINT>(CModelProfile(m_szDatPath).ReadInt(m_strModelId, L"TrayIconEndTime", 0));
    CLineLog::Write(L"TrayIconEndTime", static_cast<int>(m_nPrinterCheckPeriod));
    if (m_nPrinterCheckPeriod != 0) m_bPrinterCheckTimer = ::SetTimer(m_hWnd, TIMER_PRINTER_CHECK, m_nPrinterCheckPeriod, nullptr) != 0;
    m_bMaskCheckTimer = ::SetTimer(m_hWnd, TIMER_MASK_CHECK, kMaskCheckPeriodMs, nullptr) != 0;
    return STARTUP_RUNNING;
}

// Returns 1 only if this process got the map entry. If another icon already serves the printer,
// the request is posted to that one and 0 ends this start.
int CMainFrame::DuplicationChk() {
    CLineLog::Write(L"CMainFrame::DuplicationChk");
    HWND hLive = nullptr;
    const int nResult = MultiExecuteCheck(m_strPrinterName, m_strPortName, MAPKIND_TRAY, MAP_START_MARKER, &hLive, &m_hMap);
    CLineLog::Write(L"MultiExecuteCheck", nResult);
    if (nResult == MAPCHECK_REGISTERED) {
        SethWindow(m_strPrinterName, m_strPortName, m_hWnd, MAPKIND_TRAY);
        return 1;
    }
    if (nResult == MAPCHECK_LIVE) {
        // The live window is a tray program's (the map checks its class).
        if (m_fRemove) {
            CLineLog::Write(L"Post WM_CLOSE to the running icon");
            ::PostMessageW(hLive, WM_CLOSE, 0, 0);
        } else {
            CLineLog::Write(L"Post icon refresh to the running icon");
            ::PostMessageW(hLive, WM_TRAYICONREFRESH, 0, 0);
        }
    } else {
        ShowMessage(kNoMemory);
    }
    // The entry belongs to someone else or was never made, so only the handle is closed and the
    // entry itself is not released.
    if (m_hMap != nullptr) ::CloseHandle(m_hMap);
    m_hMap = nullptr;
    return 0;
}

// Monitoring is off only if HLXSetting is a DWORD of exactly 1. A missing value, another type or
// another number leaves it on, while a printer that cannot be opened counts as not valid.
bool CMainFrame::IsMonitoringValid() const {
    // An icon known only by its port has no printer data to ask.
    if (m_strPrinterName.empty()) return true;
    CScopedPrinter printer = OpenPrinterForUse(m_strPrinterName);
    if (!printer.IsValid()) return false;
    DWORD dwType = 0, dwValue = 0, cbNeeded = 0;
    const DWORD dwResult = ::GetPrinterDataW(printer.Get(), const_cast<wchar_t*>(L"HLXSetting"), &dwType,
                                             reinterpret_cast<BYTE*>(&dwValue), sizeof(dwValue), &cbNeeded);
    return !(dwResult == ERROR_SUCCESS && dwType == REG_DWORD && cbNeeded == sizeof(dwValue) && dwValue == 1);
}

// The user's registry entry decides when it can be opened, and the model profile only when it
// cannot; the two are not mixed. In both, a TrayIconEnable of 0 gives the result 0, which makes
// StartUp answer STARTUP_UNREGISTER.
int CMainFrame::LoadRegSet() {
    CLineLog::Write(L"CMainFrame::LoadRegSet");
    int nNetwork = 0, nCreated = 0;
    const int nEntry = GetCurrentUserKey(m_strPrinterName, m_strPortName, m_strModelId, &nNetwork, m_strTargetKey, &nCreated);
    CLineLog::Write(L"GetCurrentUserKey", nEntry);
    CLineLog::Write(L"m_szRegKey", m_strTargetKey.c_str());

    RegKey entry;
    if (!m_strTargetKey.empty() && entry.Open(HKEY_CURRENT_USER, m_strTargetKey)) {
        entry.TryReadDword(L"TrayIconSelected", m_dwSelectedIcon);
        const DWORD dwEnable = entry.ReadDword(L"TrayIconEnable", 0);
        CLineLog::Write(L"TrayIconSelected", static_cast<int>(m_dwSelectedIcon));
        CLineLog::Write(L"TrayIconEnable", static_cast<int>(dwEnable));
        if (dwEnable == 0) return 0;
    } else if (!m_szDatPath.empty()) {
        CModelProfile profile(m_szDatPath);
        m_dwSelectedIcon = static_cast<DWORD>(profile.ReadInt(m_strModelId, L"TrayIconSelected", 0));
        const int nEnable = profile.ReadInt(m_strModelId, L"TrayIconEnable", 0);
        CLineLog::Write(L"TrayIconEnable (profile)", nEnable);
        if (nEnable == 0) return 0;
    }
    // The outcome is not tested here; a path that does not work shows up in LoadResDll, which
    // tells the user.
    LocateResourceDll(m_strDriverName, m_strModelId, m_strPrinterName, m_strResDllPath);
    CLineLog::Write(L"ResDll", m_strResDllPath.c_str());
    return 1;
}

// The resource library is required, as the menu comes from it. The bitmap library is optional:
// without it m_bOwnBitmapDll stays false and the pictures come from the resource library too.
int CMainFrame::LoadResDll(const std::wstring& strPath) {
    CLineLog::Write(L"CMainFrame::LoadResDll");
    m_hResDll = LoadResourceLibrary(strPath);
    if (!m_hResDll.IsValid()) {
        CLineLog::Write(L"Error LoadLibrary", strPath.c_str());
        ShowMessage(kNoFile);
        return 0;
    }
    std::wstring strBmpPath;
    m_bOwnBitmapDll = false;
    if (LocateBitmapDll(m_strDriverName, m_strModelId, m_strPrinterName, strBmpPath)) {
        m_hBmpDll = LoadResourceLibrary(strBmpPath);
        m_bOwnBitmapDll = m_hBmpDll.IsValid();
    }
    CLineLog::Write(L"BmpDll", m_bOwnBitmapDll ? strBmpPath.c_str() : L"(the resource library)");
    return 1;
}

void CMainFrame::ReleaseLibraries() {
    m_hBmpDll.Reset();
    m_hResDll.Reset();
}

bool CMainFrame::AddTrayIcon() {
    const std::wstring& strTip = RecordName();
    // A name that is too long is refused, not cut: 127 characters fit, 128 make StartUp stop.
    if (strTip.size() > kMaxTipChars) {
        CLineLog::Write(L"the tip does not fit", static_cast<int>(strTip.size()));
        return false;
    }
    HMODULE hPictures = m_bOwnBitmapDll ? m_hBmpDll.Get() : m_hResDll.Get();
    for (size_t i = 0; i < m_ahIcons.size(); ++i) {
        if (m_ahIcons[i] == nullptr) {
            // Loaded without LR_SHARED, so the frame owns these icons and its destructor destroys
            // them.
            m_ahIcons[i] = static_cast<HICON>(::LoadImageW(hPictures, MAKEINTRESOURCEW(kIconIds[i]), IMAGE_ICON, kIconSize,
                                                           kIconSize, LR_DEFAULTCOLOR));
        }
    }
    m_notify = {};
    m_notify.cbSize = kNotifyRecordSize;
    m_notify.hWnd = m_hWnd;
    m_notify.uID = 0;
    m_notify.uFlags = NIF_TIP | NIF_ICON | NIF_MESSAGE;
    m_notify.uCallbackMessage = WM_TRAYNOTIFY;
    lstrcpynW(m_notify.szTip, strTip.c_str(), static_cast<int>(std::size(m_notify.szTip)));
    // With NIM_ADD this only picks the picture; the record is sent by the call that follows.
    ShowSelectedIcon(NIM_ADD);
    if (!::Shell_NotifyIconW(NIM_ADD, &m_notify)) {
        // A set m_notify.hWnd doubles as the sign that the icon is in place. Refresh, taskbar
        // restart and deletion all test it, so a failed add must clear it.
        m_notify.hWnd = nullptr;
        return false;
    }
    return true;
}

// Puts the chosen picture into the record and informs the shell only for NIM_MODIFY.
void CMainFrame::ShowSelectedIcon(DWORD dwMessage) {
    // The selected index is the user's setting: one out of range shows the first picture.
    const size_t nIndex = m_dwSelectedIcon < m_ahIcons.size() ? m_dwSelectedIcon : 0;
    // With three pictures, setting 2 shows the third and setting 7 shows the first.
    m_notify.hIcon = m_ahIcons[nIndex];
    if (dwMessage == NIM_MODIFY) ::Shell_NotifyIconW(NIM_MODIFY, &m_notify);
}

void CMainFrame::DeleteTrayIcon() {
    if (m_notify.hWnd == nullptr) return;
    ::Shell_NotifyIconW(NIM_DELETE, &m_notify);
    // Makes a second call harmless and keeps OnTaskbarCreated from putting a deleted icon back.
    m_notify.hWnd = nullptr;
}

// Runs when a second start for the same printer posts WM_TRAYICONREFRESH. The selection is read
// afresh from the registry; if it cannot be read, the present picture stays.
void CMainFrame::OnIconRefresh() {
    CLineLog::Write(L"CMainFrame::OnIconRefresh");
    RegKey entry;
    DWORD dwSelected = 0;
    if (entry.Open(HKEY_CURRENT_USER, m_strTargetKey) && entry.TryReadDword(L"TrayIconSelected", dwSelected)) {
        m_dwSelectedIcon = dwSelected;
        CLineLog::Write(L"TrayIconSelected", static_cast<int>(dwSelected));
        if (m_notify.hWnd != nullptr) {
            lstrcpynW(m_notify.szTip, RecordName().c_str(), static_cast<int>(std::size(m_notify.szTip)));
            ShowSelectedIcon(NIM_MODIFY);
        }
    }
    ::UpdateWindow(m_hWnd);
}

void CMainFrame::OnTaskbarCreated() {
    // The notification area was made anew (the shell restarted): the icon is put back.
    if (m_notify.hWnd == nullptr) return;
    // The record still holds the picture, tip and callback message from before, so it can be added
    // again as it is.
    const BOOL bAdded = ::Shell_NotifyIconW(NIM_ADD, &m_notify);
    CLineLog::Write(L"TaskbarCreated: icon put back", bAdded ? 1 : 0);
}

bool CMainFrame::BuildMenu() {
    m_hMenu = ::LoadMenuW(m_hResDll.Get(), MAKEINTRESOURCEW(kTrayMenuId));
    // The popup is part of m_hMenu and is destroyed with it, so it must not be destroyed
    // separately.
    m_hPopup = m_hMenu != nullptr ? ::GetSubMenu(m_hMenu, 0) : nullptr;
    if (m_hPopup == nullptr) {
        CLineLog::Write(L"Error LoadMenu", static_cast<int>(kTrayMenuId));
        return false;
    }
    m_nRtl = IsRtlOS(m_hPopup);
    CLineLog::Write(L"RTL", m_nRtl);

    // Item 0 is the printer's status window, named after the printer and the default item.
    std::wstring strName = RecordName();
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING | MIIM_ID;
    // Item 0 is found by position and receives its command id here. The calls after this one look
    // it up by that id, so they have to come later.
    info.wID = IDM_STATUS_WINDOW;
    info.dwTypeData = strName.data();
    ::SetMenuItemInfoW(m_hPopup, 0, TRUE, &info);
    ::SetMenuDefaultItem(m_hPopup, IDM_STATUS_WINDOW, FALSE);
    if (m_nRtl) {
        for (UINT nId : {IDM_STATUS_WINDOW, IDM_PREFERENCES}) {
            MENUITEMINFOW type = {};
            type.cbSize = sizeof(type);
            type.fMask = MIIM_FTYPE;
            // The present type is read first so that the right-to-left flags are added to it and
            // do not replace it.
            if (::GetMenuItemInfoW(m_hPopup, nId, FALSE, &type)) {
                type.fType |= MFT_RIGHTJUSTIFY | MFT_RIGHTORDER;
                ::SetMenuItemInfoW(m_hPopup, nId, FALSE, &type);
            }
        }
    }
    AddExMenu(m_hPopup);
    return true;
}

// Goes by the language of the loaded menu, not by a system setting: one right-to-left character in
// the preferences item is enough. An item without text gives 0.
int CMainFrame::IsRtlOS(HMENU hMenu) const {
    wchar_t szText[260] = {};
    if (::GetMenuStringW(hMenu, IDM_PREFERENCES, szText, 260, MF_BYCOMMAND) <= 0) return 0;
    return HasRtlCharacter(szText) ? 1 : 0;
}

void CMainFrame::ShowMessage(const std::wstring& strText) const {
    UINT uType = MB_OK | MB_ICONEXCLAMATION;
    // Either string can turn the whole box to right-to-left layout. An empty m_strCaption is
    // replaced by kCaption.
    if (HasRtlCharacter(strText) || HasRtlCharacter(m_strCaption.empty() ? kCaption : m_strCaption)) {
        uType |= MB_RTLREADING | MB_RIGHT;
    }
    ::MessageBoxW(nullptr, strText.c_str(), m_strCaption.empty() ? kCaption : m_strCaption.c_str(), uType);
}

// The message is posted, not sent, so the handler that calls this can finish before the window is
// destroyed.
void CMainFrame::PostClose(const wchar_t* pszReason) {
    CLineLog::Write(pszReason);
    ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

void CMainFrame::OnTrayNotify(LPARAM lParam) {
    const UINT uMouse = static_cast<UINT>(lParam);
    if (uMouse == WM_LBUTTONDBLCLK) {
        // ChkDelPrn returns 0 for a printer that is gone; the icon then closes and opens nothing.
        // With m_fIconInstall set the question is not asked, here as in OnTimer.
        if (!m_fIconInstall && ChkDelPrn() == 0) {
            PostClose(L"Post WM_CLOSE(1)");
            return;
        }
        OnCommand(IDM_STATUS_WINDOW);
        return;
    }
    if (uMouse != WM_RBUTTONDOWN) return;
    if (!m_fIconInstall && ChkDelPrn() == 0) {
        PostClose(L"Post WM_CLOSE(2)");
        return;
    }
    ::SetForegroundWindow(m_hWnd);
    ::SetFocus(m_hWnd);
    // Ctrl, Shift and Space held during the right click end the icon and show no menu. Bit 0x8000
    // says that the key is down at this moment.
    if ((::GetAsyncKeyState(VK_CONTROL) & 0x8000) && (::GetAsyncKeyState(VK_SHIFT) & 0x8000) &&
        (::GetAsyncKeyState(VK_SPACE) & 0x8000)) {
        PostClose(L"Post WM_CLOSE(3)");
        return;
    }
    if (m_hPopup == nullptr) return;
    // TrackPopupMenu wants screen coordinates, which is what GetCursorPos gives. The user's choice
    // comes back as WM_COMMAND.
    POINT pt = {};
    ::GetCursorPos(&pt);
    ::TrackPopupMenu(m_hPopup, TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr);
    // The menu closes properly when the user clicks elsewhere only after a message reaches the
    // owner once the menu is done.
    ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

// Serves both the menu and the double click, which calls it directly. Ids from kFirstExMenuId to
// 999 belong to the extra items; others are ignored.
void CMainFrame::OnCommand(UINT nId) {
    if (nId == IDM_STATUS_WINDOW || nId == IDM_PREFERENCES) {
        OpenHostWindow(nId == IDM_PREFERENCES);
    } else if (nId >= static_cast<UINT>(kFirstExMenuId) && nId <= 999) {
        OnUniAux(nId);
    }
}

void CMainFrame::OpenHostWindow(BOOL bPreferences) {
    CLineLog::Write(bPreferences ? L"ID_PREFERENCES" : L"ID_STATUS_WINDOW");
    std::wstring strHost;
    const bool bFound = LocateHostProgram(m_strDriverName, m_strPrinterName, L"Q_SRUN", L"QRUN2.EXE", strHost);
    // A host program that is not found and one that does not start lead to the same message,
    // chosen by the window asked for.
    if (!bFound || !StartHLXExe(strHost, bPreferences)) ShowMessage(bPreferences ? kNoPreferences : kNoStatusWindow);
}

BOOL CMainFrame::StartHLXExe(const std::wstring& strHostPath, BOOL bPreferences) {
    CLineLog::Write(L"CMainFrame::StartHLXExe");
    std::wstring strDriver, strPort;
    // The printer may have moved to another port since the icon started. The spooler's answer
    // replaces m_strPortName for good; if there is none, the known port is used.
    if (!m_strPrinterName.empty() && GetSpoolerDriverAndPort(m_strPrinterName, strDriver, strPort) && !strPort.empty()) {
        m_strPortName = strPort;
    }
    std::wstring strText;
    if (!FormatHostSwitches(m_strPrinterName, m_strPortName, m_strModelId, bPreferences != FALSE, strText)) {
        CLineLog::Write(L"Error : a value does not fit the parameter file");
        return FALSE;
    }
    std::wstring strCommand;
    unsigned long nError = 0;
    const bool bStarted = StartWithParamFile(strHostPath, strText, strCommand, &nError);
    // The command line can be filled in even if the start failed, so it is logged before the
    // result is looked at.
    if (!strCommand.empty()) CLineLog::Write(L"CommandLine", strCommand.c_str());
    if (!bStarted) {
        CLineLog::Write(L"Error CreateProcess", static_cast<int>(nError));
        return FALSE;
    }
    return TRUE;
}

// Does not wait for the new program. Closing the two handles only gives up this process's hold on
// it; the program runs on.
BOOL CMainFrame::StartExe(const std::wstring& strCommandLine) {
    CLineLog::Write(L"CMainFrame::StartExe", strCommandLine.c_str());
    // CreateProcessW may write into the command line buffer, so it gets a copy that can be
    // changed.
    std::wstring strCommand = strCommandLine;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(nullptr, strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        CLineLog::Write(L"Error CreateProcess", static_cast<int>(::GetLastError()));
        return FALSE;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return TRUE;
}

void CMainFrame::OnTimer(UINT_PTR nTimer) {
    // While a utility is running the tick is dropped before any timer is touched, so the same
    // check comes round again on the next tick.
    if (!CheckUtyCall(FALSE)) {
        CLineLog::Write(L"return utility executing");
        return;
    }
    // Both checks stop their timer first and set it again afterwards, so a full period passes
    // between the end of one check and the next.
    if (nTimer == TIMER_MASK_CHECK) {
        ::KillTimer(m_hWnd, TIMER_MASK_CHECK);
        m_bMaskCheckTimer = false;
        if (!IsMonitoringValid()) {
            CLineLog::Write(L"Hlx is invalid.");
            // Monitoring is also invalid when the printer cannot be opened. This call then cleans
            // up after a deleted printer; if the printer is merely switched off, it changes
            // nothing.
            ChkDelPrn();
            PostClose(L"Post WM_CLOSE(1)");
            return;
        }
        m_bMaskCheckTimer = ::SetTimer(m_hWnd, TIMER_MASK_CHECK, kMaskCheckPeriodMs, nullptr) != 0;
    } else if (nTimer == TIMER_PRINTER_CHECK) {
        ::KillTimer(m_hWnd, TIMER_PRINTER_CHECK);
        m_bPrinterCheckTimer = false;
        if (m_fIconInstall || ChkDelPrn() != 0) {
            m_bPrinterCheckTimer = ::SetTimer(m_hWnd, TIMER_PRINTER_CHECK, m_nPrinterCheckPeriod, nullptr) != 0;
        } else {
            PostClose(L"Post WM_CLOSE(2)");
        }
    }
}

// Returns 0 once the printer is gone and 1 as long as it opens or nothing can be said, as with a
// running utility or an empty name. The first 0 also removes the printer's registry traces and
// calls the hook.
int CMainFrame::ChkDelPrn() {
    if (!CheckUtyCall(FALSE)) return 1;
    // An icon known by its port alone has no printer to look for.
    if (m_strPrinterName.empty()) return 1;
    // The clean-up of a deleted printer is done once (the frame's own clean-up asks again).
    if (m_bPrinterRemoved) return 0;
    {
        CLineLog::Write(L"VK_OpenPrinter", m_strPrinterName.c_str());
        CScopedPrinter printer = OpenPrinterForUse(m_strPrinterName);
        if (printer.IsValid()) return 1;
    }
    CLineLog::Write(L"CMainFrame::ChkDelPrn : the printer is gone");
    // Set before the clean-up starts, so any later call returns 0 at once without repeating it.
    m_bPrinterRemoved = true;
    if (m_bPrinterCheckTimer && m_hWnd != nullptr) ::KillTimer(m_hWnd, TIMER_PRINTER_CHECK);
    m_bPrinterCheckTimer = false;

    CTrayIconApp::DelOldIconRegFile(HKEY_CURRENT_USER, kRunKey, RecordName());
    RegKey run;
    if (run.Open(HKEY_CURRENT_USER, kRunKey, false, KEY_ALL_ACCESS)) {
        // Values under the Run key start programs at logon; without this the icon would be started
        // again for a printer that no longer exists.
        run.DeleteValue(RecordName().c_str());
        CLineLog::Write(L"Delete Reg HKCU\\run");
    }
    std::wstring strEntry;
    if (FindPrinterEntry(m_strPrinterName, m_strPortName, strEntry)) {
        CLineLog::Write(L"DeleteTargetPrnKey", DeleteTargetPrnKey(strEntry));
    }
    RunDeletedPrinterHook();
    return 0;
}

// Loads the library named in the driver's install information, if there is one, and tells it the
// name of the deleted printer. Each failure is only logged, so ChkDelPrn returns 0 regardless.
void CMainFrame::RunDeletedPrinterHook() {
    const std::wstring strHook = GetDriverInstallInfoString(m_strDriverName, HlxDriverKey(m_strDriverName), L"SMRT_RENVO");
    CLineLog::Write(L"SMRT_RENVO", strHook.c_str());
    if (strHook.empty()) return;
    // With this flag the library's own dependencies are looked for in its folder. A bare file name
    // has no folder to start from and gets the ordinary search.
    const DWORD dwFlags = strHook.find(L'\\') != std::wstring::npos ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
    CScopedModule hook(::LoadLibraryExW(strHook.c_str(), nullptr, dwFlags));
    if (!hook.IsValid()) {
        CLineLog::Write(L"Error LoadLibrary", strHook.c_str());
        return;
    }
    FARPROC pfn = ::GetProcAddress(hook.Get(), "FY07RenvoCloseExW");
    if (pfn == nullptr) {
        CLineLog::Write(L"Error GetProcAddress FY07RenvoCloseExW");
        return;
    }
    auto pfnClose = reinterpret_cast<PFN_RENVO_CLOSE>(reinterpret_cast<void (*)()>(pfn));
    // This value stays in the log if the hook faults before it returns a result.
    int nResult = -99;
    const wchar_t* pszPrinter = m_strPrinterName.c_str();
    if (!Guarded([&] { nResult = pfnClose(pszPrinter); })) CLineLog::Write(L"Error : a fault inside the hook was caught");
    CLineLog::Write(L"FY07RenvoCloseExW", nResult);
}

// Writes the 0 that LoadRegSet takes as icon switched off. Returns 1 only if the value was
// written; a printer without an entry gives 0.
int CMainFrame::DisableIconReg() {
    CLineLog::Write(L"CMainFrame::DisableIconReg");
    std::wstring strEntry;
    if (!FindPrinterEntry(m_strPrinterName, m_strPortName, strEntry)) return 0;
    RegKey entry;
    if (!entry.Open(HKEY_CURRENT_USER, strEntry, false, KEY_ALL_ACCESS)) return 0;
    return entry.WriteDword(L"TrayIconEnable", 0) ? 1 : 0;
}

// Called from WM_DESTROY and again from the destructor; the flag lets only the first call through.
void CMainFrame::DestroyWindow() {
    if (m_bCleanedUp) return;
    m_bCleanedUp = true;
    CLineLog::Write(L"CMainFrame::DestroyWindow");
    if (m_hWnd != nullptr && m_bMaskCheckTimer) ::KillTimer(m_hWnd, TIMER_MASK_CHECK);
    m_bMaskCheckTimer = false;
    if (m_hMap != nullptr) {
        ReleaseMapPrinter(&m_hMap, m_strPrinterName, m_strPortName, MAPKIND_TRAY);
        // ReleaseMapPrinter is given the address of the handle, so the handle is closed here only
        // if it is still set afterwards.
        if (m_hMap != nullptr) ::CloseHandle(m_hMap);
        m_hMap = nullptr;
    }
    DeleteTrayIcon();
    if (m_hMenu != nullptr) ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    m_hPopup = nullptr;
    // The timers, the map entry and the icon are dealt with before the last ChkDelPrn, which may
    // run the hook of a deleted printer.
    if (m_hWnd != nullptr && m_bPrinterCheckTimer) ::KillTimer(m_hWnd, TIMER_PRINTER_CHECK);
    m_bPrinterCheckTimer = false;
    // An icon whose printer has gone unregisters itself as it ends.
    ChkDelPrn();
}

}  // namespace pm
