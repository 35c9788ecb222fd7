/*
 * Starts child processes and finds their tray window, probes and removes notification icons, reads
 * back the log lines of one process, and reads and writes values below HKEY_CURRENT_USER. The
 * process id ties the parts together: Start keeps it, TrayWindow matches windows against it, and
 * the log functions filter by it. The window found this way is what the icon functions take. Log
 * lookups open the file anew on each call, so they can serve as the condition of WaitFor while the
 * child is still writing.
 */
#include "tests/tray/tray_test_util.h"

#include <shellapi.h>
#include <shlobj.h>

#include "outside/standin_log.h"
#include "shared/trace_log.h"
#include "tests/support/test_support.h"

namespace traytest {

bool WaitFor(const std::function<bool()>& condition, DWORD dwTimeoutMs) {
    const ULONGLONG qwDeadline = ::GetTickCount64() + dwTimeoutMs;
    for (;;) {
        if (condition()) return true;
        // Asks once more after the deadline, because the condition may have become true during the
        // last sleep. Even a timeout of 0 therefore gives the condition at least one try.
        if (::GetTickCount64() > qwDeadline) return condition();
        ::Sleep(50);
    }
}

CChildProcess::~CChildProcess() { Kill(); }

bool CChildProcess::Start(const std::wstring& strProgram, const std::wstring& strArguments) {
    // One object holds one child at most. Clearing first also means that a failed start leaves no
    // handle and a process id of 0.
    Kill();
    // The quotes keep a path with blanks together as the first argument. CreateProcessW may write
    // into the command line, so it needs this modifiable string rather than a constant.
    std::wstring strCommand = L"\"" + strProgram + L"\" " + strArguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(strProgram.c_str(), strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    // The object owns the process handle from here. While it stays open Windows does not reuse the
    // id, so m_dwPid still names this child after its exit.
    m_hProcess.Reset(process.hProcess);
    m_dwPid = process.dwProcessId;
    return true;
}

bool CChildProcess::IsRunning() const {
    // A wait of 0 ms only polls: a process handle is signalled once the process has ended, so
    // WAIT_TIMEOUT means it still runs.
    return m_hProcess.IsValid() && ::WaitForSingleObject(m_hProcess.Get(), 0) == WAIT_TIMEOUT;
}

DWORD CChildProcess::WaitExit(DWORD dwTimeoutMs) {
    // No child, a timeout and a failed wait all give the same value. The handle stays open, so
    // waiting again is possible.
    if (!m_hProcess.IsValid() || ::WaitForSingleObject(m_hProcess.Get(), dwTimeoutMs) != WAIT_OBJECT_0) return 0xFFFFFFFF;
    DWORD dwCode = 0xFFFFFFFF;
    ::GetExitCodeProcess(m_hProcess.Get(), &dwCode);
    return dwCode;
}

HWND CChildProcess::TrayWindow() const {
    struct SSearch {
        DWORD dwPid;
        HWND hFound;
    } search = {m_dwPid, nullptr};
    ::EnumWindows(
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            // The lambda captures nothing, as a Windows callback requires; the search state
            // travels through lParam.
            auto* pSearch = reinterpret_cast<SSearch*>(lParam);
            DWORD dwPid = 0;
            ::GetWindowThreadProcessId(hWnd, &dwPid);
            wchar_t szClass[64] = {};
            if (dwPid == pSearch->dwPid && ::GetClassNameW(hWnd, szClass, 64) > 0 &&
                lstrcmpW(szClass, L"TrayIconWClass") == 0) {
                pSearch->hFound = hWnd;
                // FALSE ends the enumeration, so the first matching window wins.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

// Does no harm without a running child, which the destructor and Start rely on. TerminateProcess
// returns before the process is gone, hence the wait of up to 5 seconds.
void CChildProcess::Kill() {
    if (IsRunning()) {
        ::TerminateProcess(m_hProcess.Get(), 0xDEAD);
        ::WaitForSingleObject(m_hProcess.Get(), 5000);
    }
    m_hProcess.Reset();
    m_dwPid = 0;
}

std::wstring TrayProgram() { return pmtest::BinDir() + L"\\pmtray.exe"; }

std::wstring LengthSwitch(const wchar_t* pszName, const std::wstring& strValue) {
    // The length counts the characters between the quotes, not the quotes: "a b" under the name P
    // becomes /P3 "a b".
    return L"/" + std::wstring(pszName) + std::to_wstring(strValue.size()) + L" \"" + strValue + L"\"";
}

bool IsTrayIconShown(HWND hWnd) {
    if (hWnd == nullptr) return false;
    NOTIFYICONDATAW data = {};
    data.cbSize = NOTIFYICONDATAW_V2_SIZE;
    data.hWnd = hWnd;
    data.uID = 0;
    // With no flags set the modification changes nothing, so the call only tells whether the shell
    // knows this window and id.
    data.uFlags = 0;
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool RemoveTrayIcon(HWND hWnd) {
    NOTIFYICONDATAW data = {};
    data.cbSize = NOTIFYICONDATAW_V2_SIZE;
    data.hWnd = hWnd;
    data.uID = 0;
    return ::Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
}

void SetTrayLogSwitch(bool bOn) { SetUserDword(L"SOFTWARE\\VOREK\\HLX3", L"Q_SIC", bOn ? 1 : 0); }

std::wstring TrayLogPath() { return pm::CLineLog::FilePath(); }

void DeleteTrayLog() { ::DeleteFileW(TrayLogPath().c_str()); }

std::vector<std::wstring> TrayLogLines(DWORD dwPid) {
    std::vector<std::wstring> vecLines;
    pm::CScopedFile file(::CreateFileW(TrayLogPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid()) return vecLines;
    const DWORD dwSize = ::GetFileSize(file.Get(), nullptr);
    // Bytes become UTF-16 units and an odd last byte is left out: 101 bytes give 50 characters and
    // a read of 100 bytes.
    std::wstring strText(dwSize / 2, L'\0');
    DWORD dwRead = 0;
    ::ReadFile(file.Get(), strText.data(), dwSize & ~1u, &dwRead, nullptr);
    wchar_t szPrefix[16];
    // At least four upper-case hex digits: id 10 gives "000A;", id 70000 gives "11170;". The
    // semicolon keeps an id from matching a longer one that begins with the same digits.
    _snwprintf(szPrefix, 16, L"%04X;", static_cast<unsigned>(dwPid));
    size_t nStart = 0;
    while (nStart < strText.size()) {
        size_t nEnd = strText.find(L'\n', nStart);
        if (nEnd == std::wstring::npos) nEnd = strText.size();
        std::wstring strLine = strText.substr(nStart, nEnd - nStart);
        // A byte order mark left in front would keep the first line from matching the prefix.
        if (!strLine.empty() && strLine[0] == 0xFEFF) strLine.erase(0, 1);
        if (strLine.compare(0, wcslen(szPrefix), szPrefix) == 0) {
            // "PID;  mm:ss.mmm; text"
            const size_t nText = strLine.find(L"; ", wcslen(szPrefix));
            // The search starts behind the prefix, so it finds the separator after the time:
            // "000A;  05:07.123; ready" gives "ready". A line without that separator is kept
            // whole.
            vecLines.push_back(nText == std::wstring::npos ? strLine : strLine.substr(nText + 2));
        }
        nStart = nEnd + 1;
    }
    return vecLines;
}

// The index counts this process's lines only, so comparing two indices tells which text was logged
// first.
int TrayLogIndex(DWORD dwPid, const std::wstring& strText) {
    const std::vector<std::wstring> vecLines = TrayLogLines(dwPid);
    for (size_t i = 0; i < vecLines.size(); ++i) {
        if (vecLines[i].find(strText) != std::wstring::npos) return static_cast<int>(i);
    }
    return -1;
}

bool TrayLogHas(DWORD dwPid, const std::wstring& strText) { return TrayLogIndex(dwPid, strText) >= 0; }

std::wstring Quoted(const std::wstring& strText) { return standin::Quoted(strText); }

bool SetUserDword(const std::wstring& strKey, const wchar_t* pszName, DWORD dwValue) {
    pm::CScopedRegKey key;
    return ::RegCreateKeyExW(HKEY_CURRENT_USER, strKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                             nullptr) == ERROR_SUCCESS &&
           ::RegSetValueExW(key.Get(), pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue)) ==
               ERROR_SUCCESS;
}

bool ReadUserDword(const std::wstring& strKey, const wchar_t* pszName, DWORD& dwValue) {
    DWORD cb = sizeof(dwValue), dwType = 0;
    return ::RegGetValueW(HKEY_CURRENT_USER, strKey.c_str(), pszName, RRF_RT_REG_DWORD, &dwType, &dwValue, &cb) ==
           ERROR_SUCCESS;
}

// The stored size is in bytes and includes the terminating null: "ab" takes 6 bytes.
bool SetUserString(const std::wstring& strKey, const wchar_t* pszName, const std::wstring& strValue) {
    pm::CScopedRegKey key;
    return ::RegCreateKeyExW(HKEY_CURRENT_USER, strKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                             nullptr) == ERROR_SUCCESS &&
           ::RegSetValueExW(key.Get(), pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                            static_cast<DWORD>((strValue.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool ReadUserString(const std::wstring& strKey, const wchar_t* pszName, std::wstring& strValue) {
    DWORD cb = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, strKey.c_str(), pszName, RRF_RT_REG_SZ, nullptr, nullptr, &cb) != ERROR_SUCCESS) {
        return false;
    }
    // The first call gave the size in bytes, which cb still holds for the second: 6 bytes make a
    // buffer of 4 characters, one to spare.
    std::wstring strBuffer(cb / sizeof(wchar_t) + 1, L'\0');
    if (::RegGetValueW(HKEY_CURRENT_USER, strKey.c_str(), pszName, RRF_RT_REG_SZ, nullptr, strBuffer.data(), &cb) !=
        ERROR_SUCCESS) {
        return false;
    }
    // Copies up to the first null only; the buffer's trailing nulls would otherwise count as text
    // and spoil comparisons. On failure strValue keeps its old content.
    strValue = strBuffer.c_str();
    return true;
}

bool UserValueExists(const std::wstring& strKey, const wchar_t* pszName) {
    return ::RegGetValueW(HKEY_CURRENT_USER, strKey.c_str(), pszName, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

bool UserKeyExists(const std::wstring& strKey) {
    pm::CScopedRegKey key;
    return ::RegOpenKeyExW(HKEY_CURRENT_USER, strKey.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

void DeleteUserValue(const std::wstring& strKey, const wchar_t* pszName) {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, strKey.c_str(), pszName);
}

// Decimal, unlike the hex id in the log's line prefix.
std::wstring ProcessTag() { return std::to_wstring(::GetCurrentProcessId()); }

}  // namespace traytest
