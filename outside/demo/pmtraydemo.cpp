// The tray icon demo, run inside Wine's virtual desktop (which draws a taskbar with a real
// notification area):
//     pmtraydemo.exe REPORT_FILE SHOT_FOLDER
// It gives the sample printer a logon entry as the monitoring library writes one, starts the
// installed tray program the way that entry does, points at its icon, opens its menu, chooses the
// printer's status window, and finally deletes the printer and waits for the icon to clean up and
// end. What it sees goes to the report file (and standard output); "<REPORT_FILE>.done" marks the
// end. For each screenshot it asks the caller: it makes SHOT_FOLDER\<name>.req and waits for
// SHOT_FOLDER\<name>.done (the demo script takes the picture with ImageMagick).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "outside/sample/sample_install.h"
#include "outside/sample/sample_package.h"
#include "outside/standin_control.h"
#include "outside/standin_log.h"
#include "settings/target_entry.h"
#include "shared/param_file.h"
#include "shared/win_util.h"
#include "window/window_messages.h"

namespace {

constexpr wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring g_strReport;
std::wstring g_strShots;

void Report(const std::wstring& strLine) {
    const std::wstring strText = strLine + L"\n";
    const int nBytes = ::WideCharToMultiByte(CP_UTF8, 0, strText.c_str(), static_cast<int>(strText.size()), nullptr, 0,
                                             nullptr, nullptr);
    std::string strBytes(static_cast<size_t>(nBytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, strText.c_str(), static_cast<int>(strText.size()), strBytes.data(), nBytes, nullptr,
                          nullptr);
    std::fwrite(strBytes.data(), 1, strBytes.size(), stdout);
    std::fflush(stdout);
    pm::CScopedFile file(::CreateFileW(g_strReport.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD dwWritten = 0;
    if (file.IsValid()) ::WriteFile(file.Get(), strBytes.data(), static_cast<DWORD>(strBytes.size()), &dwWritten, nullptr);
}

bool WaitFor(bool (*pfnCondition)(void*), void* pContext, DWORD dwTimeoutMs) {
    const ULONGLONG qwEnd = ::GetTickCount64() + dwTimeoutMs;
    while (!pfnCondition(pContext)) {
        if (::GetTickCount64() > qwEnd) return false;
        ::Sleep(100);
    }
    return true;
}

// Asks the demo script for a screenshot and waits until it is taken.
void Screenshot(const wchar_t* pszName) {
    const std::wstring strRequest = g_strShots + L"\\" + pszName + L".req";
    std::wstring strDone = g_strShots + L"\\" + pszName + L".done";
    ::DeleteFileW(strDone.c_str());
    pm::CScopedFile(::CreateFileW(strRequest.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!WaitFor([](void* p) { return pm::FileExists(*static_cast<std::wstring*>(p)); }, &strDone, 30000)) {
        Report(L"   (no screenshot " + std::wstring(pszName) + L")");
    }
}

bool IconShown(HWND hWnd) {
    NOTIFYICONDATAW data = {};
    data.cbSize = NOTIFYICONDATAW_V2_SIZE;
    data.hWnd = hWnd;
    return hWnd != nullptr && ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void MouseAt(int x, int y, DWORD dwButtons) {
    ::SetCursorPos(x, y);
    if (dwButtons == 0) return;
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = dwButtons;
    inputs[1].mi.dwFlags = dwButtons << 1;  // the matching "up"
    ::SendInput(2, inputs, sizeof(INPUT));
}

void Keys(const std::vector<WORD>& vecKeys) {
    for (WORD wKey : vecKeys) {
        INPUT inputs[2] = {};
        inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
        inputs[0].ki.wVk = inputs[1].ki.wVk = wKey;
        inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
        ::SendInput(2, inputs, sizeof(INPUT));
        ::Sleep(150);
    }
}

HWND VisibleMenu() {
    HWND hMenu = ::FindWindowW(L"#32768", nullptr);
    return hMenu != nullptr && ::IsWindowVisible(hMenu) ? hMenu : nullptr;
}

// True when a stand-in's record file holds the text.
bool RecordsHave(const wchar_t* pszFile, const char* pszText) {
    pm::CScopedFile file(::CreateFileW(standin::LogPath(pszFile).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                       nullptr));
    if (!file.IsValid()) return false;
    std::string strBytes(::GetFileSize(file.Get(), nullptr), '\0');
    DWORD dwRead = 0;
    ::ReadFile(file.Get(), strBytes.data(), static_cast<DWORD>(strBytes.size()), &dwRead, nullptr);
    return strBytes.find(pszText) != std::string::npos;
}

std::wstring Yes(bool b, const wchar_t* pszYes, const wchar_t* pszNo) { return b ? pszYes : pszNo; }

}  // namespace

// Marks the end of the demo for the script, on every way out.
struct SDoneMark {
    ~SDoneMark() {
        pm::CScopedFile(::CreateFileW((g_strReport + L".done").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
};

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    g_strReport = argv[1];
    g_strShots = argv[2];
    SDoneMark done;
    const std::wstring strPrinter = sample::kPrinterName;
    const std::wstring strDriverDir = sample::InstalledDriverDir(sample::kDriverName);
    const std::wstring strTray = strDriverDir + L"\\" + sample::kTrayProgramFile;
    // This demo shows the icon: the status window host records the status item's request and
    // opens no window (the road of one event shows the window itself).
    standin::CControlKey(L"Software\\VorekStandIn\\QRUN2").WriteDword((L"RecordOnly:" + strPrinter).c_str(), 1);
    struct SRecordOnlyEnd {
        std::wstring strName;
        ~SRecordOnlyEnd() { standin::CControlKey(L"Software\\VorekStandIn\\QRUN2").DeleteValue(strName.c_str()); }
    } recordOnly{L"RecordOnly:" + strPrinter};

    // The logon entry, as the monitoring library writes it: the tray program, a parameter file
    // with the printer's identity, and the mark of the per-user Run key.
    pm::CParamFile file;
    if (!file.CreateParamFile(strPrinter, sample::kPrinterPort, sample::kModelId)) {
        Report(L"cannot write the parameter file");
        return 1;
    }
    const std::wstring strArguments = L"/FU \"" + file.FullPath() + L"\" /EF \"HKCU\"";
    const std::wstring strEntry = L"\"" + strTray + L"\" " + strArguments;
    pm::CScopedRegKey run;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, run.Receive(), nullptr);
    ::RegSetValueExW(run.Get(), strPrinter.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(strEntry.c_str()),
                     static_cast<DWORD>((strEntry.size() + 1) * sizeof(wchar_t)));
    Report(L"logon entry \"" + strPrinter + L"\": " + strEntry);

    // The tray program, started as the logon entry starts it.
    std::wstring strCommand = strEntry;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(strTray.c_str(), strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        Report(L"cannot start " + strTray);
        return 1;
    }
    ::CloseHandle(process.hThread);
    pm::CScopedKernelHandle trayProcess(process.hProcess);
    struct SFind {
        HWND hTray = nullptr;
    } find;
    const bool bShown = WaitFor(
        [](void* p) {
            auto* pFind = static_cast<SFind*>(p);
            pFind->hTray = ::FindWindowW(L"TrayIconWClass", L"HLX3 TrayIcon");
            return IconShown(pFind->hTray);
        },
        &find, 60000);
    Report(L"tray program " + std::wstring(sample::kTrayProgramFile) + L": " + Yes(bShown, L"icon shown", L"no icon"));
    if (!bShown) return 1;
    Report(L"parameter file after the start: " + Yes(pm::FileExists(file.FullPath()), L"kept for the next logon", L"gone"));

    // The icon sits at the right end of the taskbar's notification area.
    RECT rcTaskbar = {};
    HWND hTaskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    if (hTaskbar == nullptr || !::GetWindowRect(hTaskbar, &rcTaskbar)) {
        Report(L"no taskbar");
        return 1;
    }
    const int xIcon = rcTaskbar.right - 10;
    const int yIcon = (rcTaskbar.top + rcTaskbar.bottom) / 2;
    MouseAt(xIcon - 3, yIcon, 0);
    ::Sleep(300);
    MouseAt(xIcon, yIcon, 0);
    ::Sleep(2500);  // the tip shows after the hover time
    Screenshot(L"tray-icon");

    // A right click on the icon opens the menu.
    MouseAt(xIcon, yIcon, MOUSEEVENTF_RIGHTDOWN);
    if (!WaitFor([](void*) { return VisibleMenu() != nullptr; }, nullptr, 5000)) {
        // The notification area did not pass the click on: tell the icon directly.
        ::PostMessageW(find.hTray, pm::WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN);
        WaitFor([](void*) { return VisibleMenu() != nullptr; }, nullptr, 10000);
    }
    HWND hMenu = VisibleMenu();
    Report(L"menu: " + Yes(hMenu != nullptr, L"open", L"not shown"));
    if (hMenu != nullptr) {
        RECT rcMenu = {};
        ::GetWindowRect(hMenu, &rcMenu);
        MouseAt(rcMenu.left - 40, rcMenu.top - 40, 0);  // the pointer away from the items
        Keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN});       // the head cleaning item highlighted
        ::Sleep(500);
        Screenshot(L"tray-menu");
        // The first item, the printer's status window, chosen with the keyboard.
        Keys({VK_UP, VK_UP, VK_UP, VK_RETURN});
    } else {
        ::PostMessageW(find.hTray, WM_COMMAND, 900, 0);
    }
    const bool bHost = WaitFor([](void*) { return RecordsHave(L"host.log", "open status-window"); }, nullptr, 30000);
    ::Sleep(1500);
    Report(L"status window host QRUN2.EXE: " + Yes(bHost, L"started", L"not started"));

    // The printer is deleted: the icon notices within its mask check, cleans up and ends.
    Report(L"deleting the printer \"" + strPrinter + L"\"");
    sample::RemovePrinter(strPrinter);
    const bool bEnded = ::WaitForSingleObject(trayProcess.Get(), 60000) == WAIT_OBJECT_0;
    DWORD dwExit = 0;
    ::GetExitCodeProcess(trayProcess.Get(), &dwExit);
    Report(L"tray program: " + Yes(bEnded, L"ended", L"still running") + L" (exit code " + std::to_wstring(dwExit) + L")");
    Report(L"icon in the notification area: " + Yes(IconShown(find.hTray), L"still there", L"removed"));
    DWORD cbData = 0;
    const bool bEntry = ::RegQueryValueExW(run.Get(), strPrinter.c_str(), nullptr, nullptr, nullptr, &cbData) == ERROR_SUCCESS;
    Report(L"logon entry: " + Yes(bEntry, L"still there", L"removed"));
    Report(L"its parameter file: " + Yes(pm::FileExists(file.FullPath()), L"still there", L"removed"));
    std::wstring strTarget;
    Report(L"printer settings entry: " +
           Yes(pm::GetTargetPrnKey(strPrinter, false, strTarget) == pm::TARGETKEY_FOUND, L"still there", L"removed"));
    ::Sleep(1000);
    Screenshot(L"tray-after-delete");
    return 0;
}
