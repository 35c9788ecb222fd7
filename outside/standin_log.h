// The record files of the stand-ins: %ProgramData%\PmSim\<name>, UTF-8 lines ending in CR LF,
// appended by several processes at once (one write per line). Plain Win32 with kernel calls only,
// so that a library may log while it is being loaded.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

namespace standin {

// The record file's path; empty when the common application data folder is unknown.
inline std::wstring LogPath(const wchar_t* pszFile) {
    wchar_t szFolder[MAX_PATH] = {};
    DWORD n = ::GetEnvironmentVariableW(L"ProgramData", szFolder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) n = ::GetEnvironmentVariableW(L"ALLUSERSPROFILE", szFolder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    std::wstring strDir = std::wstring(szFolder, n) + L"\\PmSim";
    ::CreateDirectoryW(strDir.c_str(), nullptr);
    return strDir + L"\\" + pszFile;
}

// The file name of a module (or of the program, for null).
inline std::wstring ModuleName(HMODULE hModule) {
    wchar_t szPath[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameW(hModule, szPath, MAX_PATH);
    std::wstring strPath(szPath, n);
    size_t nSlash = strPath.find_last_of(L"\\/");
    return nSlash == std::wstring::npos ? strPath : strPath.substr(nSlash + 1);
}

inline void AppendLogLine(const wchar_t* pszFile, const std::wstring& strText) {
    const std::wstring strPath = LogPath(pszFile);
    if (strPath.empty()) return;
    const std::wstring strLine = strText + L"\r\n";
    int nBytes = ::WideCharToMultiByte(CP_UTF8, 0, strLine.c_str(), static_cast<int>(strLine.size()), nullptr, 0,
                                       nullptr, nullptr);
    if (nBytes <= 0) return;
    std::string strBytes(static_cast<size_t>(nBytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, strLine.c_str(), static_cast<int>(strLine.size()), strBytes.data(), nBytes,
                          nullptr, nullptr);
    HANDLE hFile = ::CreateFileW(strPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return;
    DWORD dwWritten = 0;
    ::WriteFile(hFile, strBytes.data(), static_cast<DWORD>(strBytes.size()), &dwWritten, nullptr);
    ::CloseHandle(hFile);
}

// Text made safe for one record line and readable: the text in double quotes, with backslash,
// quote and control characters escaped as in C ("\\", "\"", "\n", "\r", "\t", "\x01").
inline std::wstring Quoted(const std::wstring& strText) {
    std::wstring strOut = L"\"";
    for (wchar_t ch : strText) {
        switch (ch) {
        case L'\\': strOut += L"\\\\"; break;
        case L'"': strOut += L"\\\""; break;
        case L'\n': strOut += L"\\n"; break;
        case L'\r': strOut += L"\\r"; break;
        case L'\t': strOut += L"\\t"; break;
        default:
            if (ch < 32) {
                wchar_t sz[8];
                _snwprintf(sz, 8, L"\\x%02X", static_cast<unsigned>(ch));
                strOut += sz;
            } else {
                strOut += ch;
            }
        }
    }
    return strOut + L"\"";
}

}  // namespace standin
