// Helpers of the tray tests: tray programs and other helpers run as child processes, the tray
// program's log and the stand-ins' records read back, the notification area probed, waits.
#pragma once
#include "tests/support/test_support.h"
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "shared/win_util.h"
#include "tests/support/test_support.h"

namespace traytest {

// Waits (polling every 50 ms) until the condition holds or dwTimeoutMs pass; its last answer.
bool WaitFor(const std::function<bool()>& condition, DWORD dwTimeoutMs);

// A child process started with a command line; ended (killed when it still runs) with the object.
class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // strProgram is started with strArguments appended after a blank.
    bool Start(const std::wstring& strProgram, const std::wstring& strArguments);
    DWORD Pid() const { return m_dwPid; }
    bool IsRunning() const;
    // The exit code, or 0xFFFFFFFF when it did not end in time.
    DWORD WaitExit(DWORD dwTimeoutMs);
    // The tray program's hidden window of this process; null when there is none (yet).
    HWND TrayWindow() const;
    void Kill();

private:
    pm::CScopedKernelHandle m_hProcess;
    DWORD m_dwPid = 0;
};

// pmtray.exe of the bin folder.
std::wstring TrayProgram();
// A switch value with its length, as the writers give it: /P13 "VOREK VK-S700".
std::wstring LengthSwitch(const wchar_t* pszName, const std::wstring& strValue);

// True when the notification area holds the icon of the window (id 0): a modification of it is
// accepted.
bool IsTrayIconShown(HWND hWnd);
// Removes the window's icon from the notification area, as a restarting shell loses it.
bool RemoveTrayIcon(HWND hWnd);

// The tray program's log (QTRAY40.LOG), switched on for the user, and its lines.
void SetTrayLogSwitch(bool bOn);
std::wstring TrayLogPath();
void DeleteTrayLog();
// The texts of the lines a process wrote (its id prefix removed), in order.
std::vector<std::wstring> TrayLogLines(DWORD dwPid);
bool TrayLogHas(DWORD dwPid, const std::wstring& strText);
// The index of the first line of the process that contains strText; -1 when there is none.
int TrayLogIndex(DWORD dwPid, const std::wstring& strText);

// The stand-ins' record files (tests/support/test_support.h).
using pmtest::DeleteStandinRecords;
using pmtest::StandinRecords;
using pmtest::StandinRecordsHave;
// The stand-ins' quoting of a text in their records.
std::wstring Quoted(const std::wstring& strText);

// Registry helpers.
bool SetUserDword(const std::wstring& strKey, const wchar_t* pszName, DWORD dwValue);
bool ReadUserDword(const std::wstring& strKey, const wchar_t* pszName, DWORD& dwValue);
bool SetUserString(const std::wstring& strKey, const wchar_t* pszName, const std::wstring& strValue);
bool ReadUserString(const std::wstring& strKey, const wchar_t* pszName, std::wstring& strValue);
bool UserValueExists(const std::wstring& strKey, const wchar_t* pszName);
bool UserKeyExists(const std::wstring& strKey);
void DeleteUserValue(const std::wstring& strKey, const wchar_t* pszName);

inline constexpr wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kUtilityControlKey[] = L"Software\\VorekStandIn\\Utility";

// Text that makes names unique to this process.
std::wstring ProcessTag();

}  // namespace traytest
