/*
 * Wraps spooler, code-page, version, path and module calls of the platform so that callers get
 * scoped owners, strings and plain results. The two spooler readers share one routine that asks
 * for the size and then fills a buffer. The driver name lookup builds on them: it opens the
 * printer, reads its level 2 block and copies the name out while the block still lives. The
 * functions share no state.
 */
#include "shared/win_util.h"

#include <vector>

namespace pm {

CScopedPrinter OpenPrinterForUse(const std::wstring& strPrinterName) {
    CScopedPrinter printer;
    if (strPrinterName.empty()) return printer;
    // Asks for the right to use the printer only, so accounts without administrative rights over
    // it can open it; the handle does not serve for changing its settings.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    std::wstring strName = strPrinterName;  // OpenPrinterW takes a non-const name
    if (!::OpenPrinterW(strName.data(), printer.Receive(), &defaults)) printer.Reset();
    return printer;
}

namespace {
template <class Query>
std::string QueryBlock(Query query) {
    DWORD dwNeeded = 0;
    // This call is expected to fail; only the size it leaves in dwNeeded matters. If the data
    // grows before the second call, that call fails and the result is empty, with no retry.
    query(nullptr, 0, &dwNeeded);
    if (dwNeeded == 0) return {};
    std::string buf(dwNeeded, '\0');
    if (!query(reinterpret_cast<BYTE*>(buf.data()), dwNeeded, &dwNeeded)) return {};
    // The structures in the block hold absolute pointers into this same buffer, so a copy of the
    // string would still point into the original.
    return buf;
}
}  // namespace

std::string GetPrinterInfo(HANDLE hPrinter, DWORD dwLevel) {
    return QueryBlock([&](BYTE* p, DWORD cb, DWORD* pNeeded) {
        return ::GetPrinterW(hPrinter, dwLevel, p, cb, pNeeded) != FALSE;
    });
}

std::string GetPrinterDriverInfo(HANDLE hPrinter, DWORD dwLevel) {
    return QueryBlock([&](BYTE* p, DWORD cb, DWORD* pNeeded) {
        return ::GetPrinterDriverW(hPrinter, nullptr, dwLevel, p, cb, pNeeded) != FALSE;
    });
}

bool GetPrinterDriverName(const std::wstring& strPrinterName, std::wstring& strDriverName) {
    strDriverName.clear();
    CScopedPrinter printer = OpenPrinterForUse(strPrinterName);
    if (!printer.IsValid()) return false;
    std::string info = GetPrinterInfo(printer.Get(), 2);
    if (info.empty()) return false;
    const PRINTER_INFO_2W* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    // A missing or empty name counts as failure, so true implies a non-empty driver name.
    if (pInfo->pDriverName == nullptr || *pInfo->pDriverName == L'\0') return false;
    strDriverName = pInfo->pDriverName;
    return true;
}

bool WideToAnsi(const std::wstring& strWide, std::string& strAnsi) {
    strAnsi.clear();
    if (strWide.empty()) return true;
    // Twice the wide length covers every double-byte code page.
    std::vector<char> buf(strWide.size() * 2 + 1, '\0');
    // With an explicit length no terminator is written or counted. Three wide characters give a
    // buffer of 7 bytes, of which 6 are offered, and n is the number of bytes used. The early
    // return for empty text is needed because the call rejects a length of 0.
    int n = ::WideCharToMultiByte(CP_ACP, 0, strWide.c_str(), static_cast<int>(strWide.size()), buf.data(),
                                  static_cast<int>(buf.size() - 1), nullptr, nullptr);
    if (n <= 0) return false;
    strAnsi.assign(buf.data(), static_cast<size_t>(n));
    return true;
}

bool AnsiToWide(const char* pszAnsi, std::wstring& strWide) {
    strWide.clear();
    if (pszAnsi == nullptr || *pszAnsi == '\0') return true;
    // The length -1 includes the terminator: "abc" gives n = 4. The later assign stops at that
    // terminator, so the result has 3 characters.
    int n = ::MultiByteToWideChar(CP_ACP, 0, pszAnsi, -1, nullptr, 0);
    if (n <= 0) return false;
    std::vector<wchar_t> buf(static_cast<size_t>(n), L'\0');
    if (::MultiByteToWideChar(CP_ACP, 0, pszAnsi, -1, buf.data(), n) <= 0) return false;
    strWide.assign(buf.data());
    return true;
}

OsVersion QueryOsVersion() {
    OsVersion ver;
    OSVERSIONINFOW info = {};
    // The platform checks this size first and fails the query when it is not set.
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExW(&info)) return ver;
#pragma GCC diagnostic pop
    ver.bQueried = true;
    ver.bWin9x = info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    ver.bNT = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    ver.dwMajor = info.dwMajorVersion;
    ver.dwMinor = info.dwMinorVersion;
    ver.dwBuild = info.dwBuildNumber;
    return ver;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    // The ordinal comparison works unit by unit, so texts of different lengths can't be equal and
    // the call is spared.
    return a.size() == b.size() &&
           ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

std::wstring FolderOf(const std::wstring& strPath) {
    // Only backslashes count: "C:\a\b.dll" gives "C:\a", and "C:\b.dll" gives "C:" without a
    // backslash.
    size_t nPos = strPath.rfind(L'\\');
    return nPos == std::wstring::npos ? strPath : strPath.substr(0, nPos);
}

CScopedModule LoadResourceLibrary(const std::wstring& strPath) {
    if (strPath.empty()) return CScopedModule();
    return CScopedModule(::LoadLibraryExW(strPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

bool FileExists(const std::wstring& strPath) {
    if (strPath.empty()) return false;
    DWORD dwAttr = ::GetFileAttributesW(strPath.c_str());
    // A failed query for whatever reason, a denied access included, reads as no file.
    return dwAttr != INVALID_FILE_ATTRIBUTES && (dwAttr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace pm
