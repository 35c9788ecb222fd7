#include "shared/trace_log.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>
#include <vector>

#include "shared/win_util.h"

namespace pm {

namespace {

// Depth counters, one per trace level, shared by all threads. Interleaving threads can leave
// the indentation off by a step, which the log tolerates.
volatile LONG g_anDepth[3] = {0, 0, 0};

// The fallback replaces the whole path, not just the folder, so it must be a complete file name.
std::wstring CommonAppDataFile(const wchar_t* pszSubPath, const wchar_t* pszFallback) {
    wchar_t szFolder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, szFolder)) ||
        szFolder[0] == L'\0') {
        return pszFallback;
    }
    return std::wstring(szFolder) + pszSubPath;
}

// A missing key, a missing value, a wrong type and a stored 0 all mean off.
bool ReadDwordSwitch(const wchar_t* pszKey, const wchar_t* pszValue) {
    CScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, pszKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return false;
    DWORD dwValue = 0, dwType = 0, cb = sizeof(dwValue);
    if (::RegQueryValueExW(key.Get(), pszValue, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cb) !=
            ERROR_SUCCESS ||
        dwType != REG_DWORD || cb != sizeof(dwValue)) {
        return false;
    }
    return dwValue != 0;
}

// "%04X;%04X;%5u:%02u.%03u; " — process, thread, minutes:seconds.milliseconds of the tick counter.
std::wstring Prefix(unsigned long dwProcessId, unsigned long dwThreadId) {
    // A tick count of 3723045 gives 62 minutes, 3 seconds and 45 milliseconds, printed as "
    // 62:03.045". The counter wraps after about 49.7 days, at minute 71582, so five columns are
    // enough.
    DWORD t = ::GetTickCount();
    wchar_t sz[64];
    _snwprintf(sz, 64, L"%04X;%04X;%5u:%02u.%03u; ", static_cast<unsigned>(dwProcessId),
               static_cast<unsigned>(dwThreadId), static_cast<unsigned>(t / 60000),
               static_cast<unsigned>((t / 1000) % 60), static_cast<unsigned>(t % 1000));
    return sz;
}

// Formats into a buffer that doubles from 512 characters until the text fits, and cuts the text at
// 65535 characters once the buffer has reached 65536.
std::wstring FormatV(const wchar_t* pszFormat, va_list args) {
    std::vector<wchar_t> buf(512);
    for (;;) {
        // Each attempt consumes its argument list, so every round works on a new copy and args
        // stays usable for the next.
        va_list copy;
        va_copy(copy, args);
        // The platform's own formatter: %s stands for a wide text in a wide format.
        int n = _vsnwprintf(buf.data(), buf.size() - 1, pszFormat, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buf.size() - 1) return std::wstring(buf.data(), static_cast<size_t>(n));
        if (buf.size() >= 64 * 1024) {  // cut an over-long line rather than lose it
            buf.back() = L'\0';
            return std::wstring(buf.data(), buf.size() - 1);
        }
        buf.assign(buf.size() * 2, L'\0');
    }
}

HANDLE OpenLogFile(const std::wstring& strPath) {
    return ::CreateFileW(strPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Appends UTF-16 text to the file, starting an empty file with the byte-order mark. The file is
// shared for reading only: a concurrent writer that finds it busy tries again a few times before
// it gives its line up. A missing folder is made when a line is written, never before: nothing is
// made while the log is off.
void AppendToLogFile(const std::wstring& strPath, const std::wstring& strText) {
    CScopedFile file;
    bool bFolderMade = false;
    for (int nTry = 0; nTry < 50; ++nTry) {
        file.Reset(OpenLogFile(strPath));
        if (file.IsValid()) break;
        const DWORD dwError = ::GetLastError();
        if (dwError == ERROR_PATH_NOT_FOUND && !bFolderMade) {
            ::SHCreateDirectoryExW(nullptr, FolderOf(strPath).c_str(), nullptr);  // or another writer made it
            bFolderMade = true;
            continue;
        }
        if (dwError != ERROR_SHARING_VIOLATION) break;
        ::Sleep(1);
    }
    if (!file.IsValid()) return;
    LARGE_INTEGER size = {};
    DWORD dwWritten = 0;
    if (::GetFileSizeEx(file.Get(), &size) && size.QuadPart == 0) {
        static const BYTE kBom[2] = {0xFF, 0xFE};
        ::WriteFile(file.Get(), kBom, 2, &dwWritten, nullptr);
    }
    ::SetFilePointer(file.Get(), 0, nullptr, FILE_END);
    ::WriteFile(file.Get(), strText.data(), static_cast<DWORD>(strText.size() * sizeof(wchar_t)), &dwWritten,
                nullptr);
}

// Characters that cannot stand in a file name become '_'.
std::wstring SafeFileName(const wchar_t* pszTitle) {
    std::wstring strName(pszTitle);
    // For example "Binary Status Reply:" becomes "Binary Status Reply_".
    for (wchar_t& c : strName) {
        if (c < 32 || std::wcschr(L"\\/:*?\"<>|", c) != nullptr) c = L'_';
    }
    return strName;
}

}  // namespace

bool CTraceLog::s_bOn = false;

// Registry key names ignore case, so this is the same key that CLineLog::ReadSwitch opens; the two
// logs differ in the value they read.
void CTraceLog::ReadSwitch() { SetOn(ReadDwordSwitch(L"Software\\Vorek\\HLX3", L"log")); }

void CTraceLog::SetOn(bool bOn) { s_bOn = bOn; }

// Looked up on first use (a shell call), so never while the library is being loaded. Never
// destroyed: objects destroyed at exit after it may still write their last lines.
const std::wstring& CTraceLog::FilePath() {
    static const std::wstring* const s_pPath =
        new std::wstring(CommonAppDataFile(L"\\VOREK\\HLX3\\HLX4.LOG", L"C:\\HLX4.LOG"));
    return *s_pPath;
}

// Whether the scope is open is settled here. Switching the log off later does not silence a scope
// already open, and its depth count still balances.
CTraceScope::CTraceScope(const wchar_t* pszName, int nLevel) {
    if (!CTraceLog::IsOn()) return;
    m_bOpen = true;
    // The level indexes g_anDepth, so a value outside 0 to 2 is taken as 0.
    m_nLevel = (nLevel >= 0 && nLevel <= 2) ? nLevel : 0;
    m_dwProcessId = ::GetCurrentProcessId();
    m_dwThreadId = ::GetCurrentThreadId();
    WriteText(L"\n");
    WriteText(L"---\n");
    // The name is written before the depth goes up, so it stands at the caller's indentation and
    // the scope's own lines stand two spaces further in.
    if (pszName != nullptr) WriteText(std::wstring(pszName) + L"\n");
    ::InterlockedIncrement(&g_anDepth[m_nLevel]);
}

CTraceScope::~CTraceScope() {
    // Tests m_bOpen, not the switch, so the depth goes down only if this scope raised it.
    if (m_bOpen) ::InterlockedDecrement(&g_anDepth[m_nLevel]);
}

// Adds no line break: the text must bring its own "\n", or the next prefix continues on the same
// line. A depth of 2 puts four spaces after the prefix.
void CTraceScope::WriteText(const std::wstring& strText) {
    LONG nDepth = g_anDepth[m_nLevel];
    std::wstring strLine = Prefix(m_dwProcessId, m_dwThreadId);
    if (nDepth > 0) strLine.append(static_cast<size_t>(nDepth) * 2, L' ');
    strLine += strText;
    AppendToLogFile(CTraceLog::FilePath(), strLine);
}

void CTraceScope::Write(const wchar_t* pszFormat, ...) {
    if (!m_bOpen || pszFormat == nullptr) return;
    va_list args;
    va_start(args, pszFormat);
    WriteV(pszFormat, args);
    va_end(args);
}

void CTraceScope::WriteV(const wchar_t* pszFormat, va_list args) {
    if (!m_bOpen || pszFormat == nullptr) return;
    WriteText(FormatV(pszFormat, args));
}

// Mode 1 writes one line of hex into the log; other modes append the raw bytes to a .bin file
// named after the title.
void CTraceScope::Dump(const void* pData, size_t nSize, int nMode, const wchar_t* pszTitle) {
    if (!m_bOpen || pData == nullptr || nSize == 0 || pszTitle == nullptr) return;
    const BYTE* pBytes = static_cast<const BYTE*>(pData);
    if (nMode == 1) {
        static const wchar_t kHex[] = L"0123456789ABCDEF";
        std::wstring strLine(pszTitle);
        strLine.reserve(strLine.size() + nSize * 3);
        for (size_t i = 0; i < nSize; ++i) {
            strLine += kHex[pBytes[i] >> 4];
            strLine += kHex[pBytes[i] & 0x0F];
            strLine += L' ';
        }
        // Turns the space after the last byte into the line break: 1B 40 under the title "X:"
        // gives "X:1B 40". The test for nSize above guarantees that there is such a space.
        strLine.back() = L'\n';
        WriteText(strLine);
        return;
    }
    std::wstring strPath = L"C:\\" + SafeFileName(pszTitle) + L".bin";
    // FILE_APPEND_DATA without other write access puts each write at the end of the file, so
    // successive dumps add up without a seek.
    CScopedFile file(::CreateFileW(strPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return;
    DWORD dwWritten = 0;
    ::WriteFile(file.Get(), pBytes, static_cast<DWORD>(nSize), &dwWritten, nullptr);
}

void CTraceScope::StatusDump(const void* pData, size_t nSize, int nMode) {
    Dump(pData, nSize, nMode, L"Binary Status Reply:");
}

bool CLineLog::s_bOn = false;

void CLineLog::ReadSwitch() { s_bOn = ReadDwordSwitch(L"SOFTWARE\\VOREK\\HLX3", L"Q_SIC"); }

std::wstring CLineLog::FilePath() { return CommonAppDataFile(L"\\VOREK\\HLX3\\QTRAY40.LOG", L"C:\\QTRAY40.LOG"); }

void CLineLog::WriteLine(const std::wstring& strText) {
    if (!s_bOn) return;
    DWORD t = ::GetTickCount();
    wchar_t szPrefix[64];
    _snwprintf(szPrefix, 64, L"%04X;%5u:%02u.%03u; ", static_cast<unsigned>(::GetCurrentProcessId()),
               static_cast<unsigned>(t / 60000), static_cast<unsigned>((t / 1000) % 60),
               static_cast<unsigned>(t % 1000));
    std::wstring strPath = FilePath();
    ::SHCreateDirectoryExW(nullptr, FolderOf(strPath).c_str(), nullptr);
    // Written as a text-mode stream writes: every line end, the text's own too, as CR LF.
    std::wstring strLine = szPrefix;
    for (wchar_t c : strText) {
        if (c == L'\n') strLine += L'\r';
        strLine += c;
    }
    strLine += L"\r\n";
    AppendToLogFile(strPath, strLine);
}

void CLineLog::Write(const wchar_t* pszText) { WriteLine(pszText ? pszText : L""); }

// A null value still leaves the separator: "Port" with null gives "Port : ".
void CLineLog::Write(const wchar_t* pszText, const wchar_t* pszValue) {
    WriteLine(std::wstring(pszText ? pszText : L"") + L" : " + (pszValue ? pszValue : L""));
}

void CLineLog::Write(const wchar_t* pszText, int nValue) {
    WriteLine(std::wstring(pszText ? pszText : L"") + L" : " + std::to_wstring(nValue));
}

void CSharedLog::Line(const std::wstring& strText) {
    m_trace.Write(L"%s\n", strText.c_str());
    CLineLog::Write(strText.c_str());
}

void CSharedLog::Value(const wchar_t* pszName, const std::wstring& strValue) {
    m_trace.Write(L"%s : %s\n", pszName, strValue.c_str());
    CLineLog::Write(pszName, strValue.c_str());
}

void CSharedLog::Value(const wchar_t* pszName, long long nValue) {
    Value(pszName, std::to_wstring(nValue));
}

}  // namespace pm
