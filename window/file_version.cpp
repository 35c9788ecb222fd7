/*
 * Loads a file's version resource into memory, takes the first language and code page pair it
 * lists, and uses that pair to look up the version string. The result is cleared first, so every
 * failing return leaves it empty.
 */
#include "window/file_version.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "shared/trace_log.h"

namespace pm {

namespace {

constexpr size_t kMaxVersionChars = 260;

}  // namespace

bool GetFileProductVersion(const std::wstring& strPath, std::wstring& strVersion) {
    CTraceScope trace(L"GetFileProductVersion", 1);
    strVersion.clear();
    DWORD dwHandle = 0;
    const DWORD dwSize = strPath.empty() ? 0 : ::GetFileVersionInfoSizeW(strPath.c_str(), &dwHandle);
    if (dwSize == 0) {
        trace.Write(L"no version resource : %s : %lu\n", strPath.c_str(), ::GetLastError());
        return false;
    }
    std::vector<BYTE> vecBlock(dwSize, 0);
    if (!::GetFileVersionInfoW(strPath.c_str(), 0, dwSize, vecBlock.data())) {
        trace.Write(L"Error : GetFileVersionInfo %s : %lu\n", strPath.c_str(), ::GetLastError());
        return false;
    }
    void* pTranslation = nullptr;
    UINT cbTranslation = 0;
    // One pair is two WORDs, so fewer than 4 bytes hold none.
    if (!::VerQueryValueW(vecBlock.data(), L"\\VarFileInfo\\Translation", &pTranslation, &cbTranslation) ||
        pTranslation == nullptr || cbTranslation < 2 * sizeof(WORD)) {
        trace.Write(L"no translation : %s\n", strPath.c_str());
        return false;
    }
    const WORD* pwPair = static_cast<const WORD*>(pTranslation);
    wchar_t szBlock[64] = {};
    // The string table's name is the language then the code page, each as four hex digits: 0x0409
    // and 0x04B0 give \StringFileInfo\040904B0\ProductVersion.
    std::swprintf(szBlock, sizeof(szBlock) / sizeof(szBlock[0]), L"\\StringFileInfo\\%04X%04X\\ProductVersion",
                  static_cast<unsigned>(pwPair[0]), static_cast<unsigned>(pwPair[1]));
    void* pValue = nullptr;
    UINT cchValue = 0;
    if (!::VerQueryValueW(vecBlock.data(), szBlock, &pValue, &cchValue) || pValue == nullptr) {
        trace.Write(L"no product version : %s : %s\n", strPath.c_str(), szBlock);
        return false;
    }
    const wchar_t* pszValue = static_cast<const wchar_t*>(pValue);
    // The value points into vecBlock, so it must be copied before the buffer goes; the copy stops
    // at the first zero, which keeps the terminator out.
    strVersion.assign(pszValue, ::wcsnlen(pszValue, cchValue < kMaxVersionChars ? cchValue : kMaxVersionChars));
    if (strVersion.empty()) {
        trace.Write(L"empty product version : %s\n", strPath.c_str());
        return false;
    }
    return true;
}

}  // namespace pm
