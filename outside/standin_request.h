// What the stand-ins of the driver's programs that take a request file (the ink order program,
// the ink monitor program) record about that file before they read it the usual way: its size in
// bytes, whether it ends with a zero character, and its UTF-16 text up to the first zero, so that
// a test can compare the file byte for byte. Plain Win32, like standin_log.h.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "outside/standin_control.h"
#include "outside/standin_log.h"

namespace standin {

struct RequestFileFacts {
    bool bRead = false;
    DWORD cbSize = 0;
    bool bZeroEnd = false;   // the last two bytes are a zero character
    bool bOneZero = false;   // the only zero character is the last one
    std::wstring strText;    // up to the first zero
};

inline RequestFileFacts ReadRequestFile(const std::wstring& strPath) {
    RequestFileFacts facts;
    HANDLE hFile = ::CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return facts;
    LARGE_INTEGER size = {};
    if (::GetFileSizeEx(hFile, &size) && size.QuadPart <= 64 * 1024) {
        std::vector<wchar_t> buffer(static_cast<size_t>(size.QuadPart) / 2 + 1, L'\0');
        DWORD dwRead = 0;
        if (size.QuadPart == 0 ||
            (::ReadFile(hFile, buffer.data(), static_cast<DWORD>(size.QuadPart), &dwRead, nullptr) &&
             dwRead == static_cast<DWORD>(size.QuadPart))) {
            facts.bRead = true;
            facts.cbSize = dwRead;
            const size_t nChars = dwRead / 2;
            facts.strText.assign(buffer.data());
            facts.bZeroEnd = dwRead % 2 == 0 && nChars > 0 && buffer[nChars - 1] == L'\0';
            facts.bOneZero = facts.bZeroEnd && facts.strText.size() + 1 == nChars;
        }
    }
    ::CloseHandle(hFile);
    return facts;
}

// One record line: <PROGRAM> request "<path>" bytes=<n> zero-end=0|1 one-zero=0|1 "<text>".
inline void RecordRequestFile(const wchar_t* pszLog, const std::wstring& strProgram, const std::wstring& strPath) {
    const RequestFileFacts facts = ReadRequestFile(strPath);
    if (!facts.bRead) {
        AppendLogLine(pszLog, strProgram + L" request " + Quoted(strPath) + L" unreadable");
        return;
    }
    AppendLogLine(pszLog, strProgram + L" request " + Quoted(strPath) + L" bytes=" + std::to_wstring(facts.cbSize) +
                              L" zero-end=" + (facts.bZeroEnd ? L"1" : L"0") + L" one-zero=" +
                              (facts.bOneZero ? L"1" : L"0") + L" " + Quoted(facts.strText));
}

// Holds a named mutex until dwMaxMs pass or the control value pszName of the control key
// pszControlPath (standin_control.h) is 0 (tests end the hold early so). Records when it was
// taken and let go.
inline void HoldMutex(const wchar_t* pszLog, const std::wstring& strProgram, const std::wstring& strMutex,
               const wchar_t* pszControlPath, const wchar_t* pszName, DWORD dwMaxMs) {
    HANDLE hMutex = ::CreateMutexW(nullptr, TRUE, strMutex.c_str());
    if (hMutex == nullptr) {
        AppendLogLine(pszLog, strProgram + L" mutex-failed " + Quoted(strMutex) + L" " + std::to_wstring(::GetLastError()));
        return;
    }
    AppendLogLine(pszLog, strProgram + L" mutex-held " + Quoted(strMutex));
    const ULONGLONG ullEnd = ::GetTickCount64() + dwMaxMs;
    while (::GetTickCount64() < ullEnd && CControlKey(pszControlPath).ReadDword(pszName, 0) != 0) ::Sleep(20);
    ::ReleaseMutex(hMutex);
    ::CloseHandle(hMutex);
    AppendLogLine(pszLog, strProgram + L" mutex-released " + Quoted(strMutex));
}

}  // namespace standin
