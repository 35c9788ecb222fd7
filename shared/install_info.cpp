/*
 * Finds the install-information file that a driver's data file names and answers single string or
 * number lookups from it. A lookup goes from a printer or driver name to the spooler's driver
 * record, then to the data file, which yields the file's name, and last through a whole-file read
 * into CInstallInfoParser. The printer and driver routes differ only in how they fill DriverFiles;
 * Load does the rest for both. Code that needs several values can load one parser and query it
 * repeatedly instead of repeating the whole path for each value.
 */
#include "shared/install_info.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

#include "shared/win_util.h"

namespace pm {

namespace {

// Install-information files are small; anything larger is not one.
constexpr LONGLONG kMaxFileSize = 16 * 1024 * 1024;

// The driver's data file and driver folder, as the spooler's level-3 driver information gives them.
struct DriverFiles {
    // The section name looked up in the data file on Win9x; the other branch of InstallInfoPath
    // does not use it.
    std::wstring strName;
    std::wstring strDataFile;
    std::wstring strDriverDir;
};

DriverFiles FromDriverInfo(const DRIVER_INFO_3W& info) {
    DriverFiles files;
    if (info.pName) files.strName = info.pName;
    if (info.pDriverPath && *info.pDriverPath) files.strDriverDir = FolderOf(info.pDriverPath);
    if (info.pDataFile && *info.pDataFile) {
        files.strDataFile = info.pDataFile;
        // A bare name such as X.INI with the driver folder C:\D becomes C:\D\X.INI; a name that
        // holds a backslash stays as it is. The folder must therefore be set before this step.
        if (files.strDataFile.find(L'\\') == std::wstring::npos && !files.strDriverDir.empty()) {
            files.strDataFile = files.strDriverDir + L"\\" + files.strDataFile;
        }
    }
    return files;
}

bool DriverFilesForPrinter(const std::wstring& strPrinterName, DriverFiles& files) {
    CScopedPrinter printer = OpenPrinterForUse(strPrinterName);
    if (!printer.IsValid()) return false;
    std::string info = GetPrinterDriverInfo(printer.Get(), 3);
    if (info.empty()) return false;
    // The texts are copied into files, which therefore outlives the spooler's buffer.
    files = FromDriverInfo(*reinterpret_cast<const DRIVER_INFO_3W*>(info.data()));
    return true;
}

bool DriverFilesForDriver(const std::wstring& strDriverName, DriverFiles& files) {
    // The first call passes no buffer and only asks for the size. Zero bytes, whether from a
    // failure or from no installed drivers, counts as not found.
    DWORD dwNeeded = 0, dwCount = 0;
    ::EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &dwNeeded, &dwCount);
    if (dwNeeded == 0) return false;
    std::vector<BYTE> buf(dwNeeded);
    // If the list grows between the two calls, the buffer is too small and the lookup fails
    // without a retry.
    if (!::EnumPrinterDriversW(nullptr, nullptr, 3, buf.data(), dwNeeded, &dwNeeded, &dwCount)) return false;
    const DRIVER_INFO_3W* pInfo = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
    for (DWORD i = 0; i < dwCount; ++i) {
        if (pInfo[i].pName && strDriverName == pInfo[i].pName) {  // exact, letter case counts
            files = FromDriverInfo(pInfo[i]);
            return true;
        }
    }
    return false;
}

// Path of the install-information file named by the data file.
std::wstring InstallInfoPath(const DriverFiles& files, const OsVersion& os) {
    if (files.strDataFile.empty()) return {};
    std::wstring strName;
    if (os.bWin9x) {
        wchar_t sz[MAX_PATH] = {};
        ::GetPrivateProfileStringW(files.strName.c_str(), L"52", L"", sz, MAX_PATH, files.strDataFile.c_str());
        strName = sz;
        // Keeps the text before the first comma: "A.INF,1" gives "A.INF". Without a comma, find
        // returns npos and the whole text stays.
        strName = strName.substr(0, strName.find(L','));
    } else {
        wchar_t sz[64] = {};
        ::GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"SADatI", L"", sz, 64,
                                   files.strDataFile.c_str());
        strName = sz;
    }
    if (strName.empty()) return {};
    // A missing driver folder leaves the bare name, but Parse then accepts no value entries and
    // Load still fails.
    return files.strDriverDir.empty() ? strName : files.strDriverDir + L"\\" + strName;
}

bool ReadWholeFile(const std::wstring& strPath, std::string& content) {
    CScopedFile file(::CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    LARGE_INTEGER size = {};
    // The upper limit also keeps the narrowing casts below lossless.
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 || size.QuadPart > kMaxFileSize) return false;
    content.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD dwRead = 0;
    // An empty file succeeds here and is turned down by Parse, while a short read fails, so the
    // parser never gets partial content.
    if (!content.empty() &&
        (!::ReadFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &dwRead, nullptr) ||
         dwRead != content.size())) {
        return false;
    }
    return true;
}

std::wstring SystemDirectory() {
    wchar_t sz[MAX_PATH] = {};
    UINT n = ::GetSystemDirectoryW(sz, MAX_PATH);
    // On success n excludes the terminator; a value of MAX_PATH or more is the size needed. With
    // the empty result, Parse drops entries that consist of SYSTEMDIR alone.
    return (n > 0 && n < MAX_PATH) ? std::wstring(sz, n) : std::wstring();
}

// Parse clears the parser, but earlier failures return before it, so a reused parser may still
// hold old entries after false.
bool Load(const DriverFiles& files, CInstallInfoParser& parser) {
    OsVersion os = QueryOsVersion();
    std::wstring strPath = InstallInfoPath(files, os);
    std::string content;
    if (strPath.empty() || !ReadWholeFile(strPath, content)) return false;
    return parser.Parse(content, files.strDriverDir, SystemDirectory(), CurrentInstallInfoPlatform());
}

bool AllGiven(const std::wstring& a, const std::wstring& b, const std::wstring& c) {
    return !a.empty() && !b.empty() && !c.empty();
}

}  // namespace

std::wstring HlxDriverKey(const std::wstring& strDriverName) {
    return L"Software\\VOREK\\HLX3\\Driver\\" + strDriverName;
}

InstallInfoPlatform CurrentInstallInfoPlatform() {
    OsVersion os = QueryOsVersion();
    InstallInfoPlatform platform;
    platform.bWin9x = os.bWin9x;
    platform.bNT = os.bNT;
    // For example, 5.0 meets the WIN2000 condition but not WIN2KLATER, while 5.1 meets both.
    platform.nMajor = os.dwMajor;
    platform.nMinor = os.dwMinor;
    platform.bBuild64 = IsBuild64();
    return platform;
}

bool LoadInstallInfoForPrinter(const std::wstring& strPrinterName, CInstallInfoParser& parser) {
    DriverFiles files;
    if (!DriverFilesForPrinter(strPrinterName, files)) return false;
    return Load(files, parser);
}

bool LoadInstallInfoForDriver(const std::wstring& strDriverName, CInstallInfoParser& parser) {
    DriverFiles files;
    if (!DriverFilesForDriver(strDriverName, files)) return false;
    files.strName = strDriverName;
    return Load(files, parser);
}

std::wstring GetInstallInfoString(const std::wstring& strPrinterName, const std::wstring& strKeyPath,
                                  const std::wstring& strValueName) {
    CInstallInfoParser parser;
    // Empty arguments are rejected before the spooler is asked.
    if (!AllGiven(strPrinterName, strKeyPath, strValueName) || !LoadInstallInfoForPrinter(strPrinterName, parser)) {
        return {};
    }
    return parser.FindString(strKeyPath, strValueName);
}

std::wstring GetDriverInstallInfoString(const std::wstring& strDriverName, const std::wstring& strKeyPath,
                                        const std::wstring& strValueName) {
    CInstallInfoParser parser;
    if (!AllGiven(strDriverName, strKeyPath, strValueName) || !LoadInstallInfoForDriver(strDriverName, parser)) {
        return {};
    }
    return parser.FindString(strKeyPath, strValueName);
}

int32_t GetInstallInfoNumber(const std::wstring& strPrinterName, const std::wstring& strKeyPath,
                             const std::wstring& strValueName) {
    CInstallInfoParser parser;
    if (!AllGiven(strPrinterName, strKeyPath, strValueName) || !LoadInstallInfoForPrinter(strPrinterName, parser)) {
        return -1;
    }
    // A stored -1 looks the same as a missing value.
    return parser.FindNumber(strKeyPath, strValueName);
}

int32_t GetDriverInstallInfoNumber(const std::wstring& strDriverName, const std::wstring& strKeyPath,
                                   const std::wstring& strValueName) {
    CInstallInfoParser parser;
    if (!AllGiven(strDriverName, strKeyPath, strValueName) || !LoadInstallInfoForDriver(strDriverName, parser)) {
        return -1;
    }
    // An unquoted 0x10 gives 16; a quoted "10" is a string entry and gives -1.
    return parser.FindNumber(strKeyPath, strValueName);
}

}  // namespace pm
