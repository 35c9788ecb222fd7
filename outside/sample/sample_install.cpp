#include "outside/sample/sample_install.h"

#include <winspool.h>

#include "shared/win_util.h"

using pm::CScopedFile;
using pm::CScopedPrinter;
using pm::CScopedRegKey;

namespace sample {

namespace {

// The result has no trailing backslash; a path without any backslash gives an empty string.
std::wstring FolderOf(const std::wstring& strPath) {
    size_t n = strPath.rfind(L'\\');
    return n == std::wstring::npos ? std::wstring() : strPath.substr(0, n);
}

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::wstring& strPath, std::string& strBytes) {
    // Sharing read, write and delete lets the file be opened even while another process has it
    // open or loaded.
    CScopedFile file(::CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid()) return false;
    LARGE_INTEGER size = {};
    // Files above 64 MB (67,108,864 bytes) count as unreadable, which makes CopyFileIfChanged copy
    // them without comparing. The limit also keeps the size within the DWORD that ReadFile takes.
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart > (64 << 20)) return false;
    strBytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD dwRead = 0;
    return ::ReadFile(file.Get(), strBytes.data(), static_cast<DWORD>(strBytes.size()), &dwRead, nullptr) &&
           dwRead == strBytes.size();
}

bool CopyInto(const std::wstring& strFrom, const std::wstring& strFolder, const std::wstring& strName) {
    return CopyFileIfChanged(strFrom + L"\\" + strName, strFolder + L"\\" + strName);
}

}  // namespace

bool CopyFileIfChanged(const std::wstring& strFrom, const std::wstring& strTo) {
    std::string strOld, strNew;
    // A target that is missing or cannot be read falls through to the copy. So does an unreadable
    // source, and there CopyFileW decides the result.
    if (ReadWholeFile(strTo, strOld) && ReadWholeFile(strFrom, strNew) && strOld == strNew) return true;
    return ::CopyFileW(strFrom.c_str(), strTo.c_str(), FALSE) != FALSE;
}

std::wstring InstalledDriverDir(const std::wstring& strDriverName) {
    // The spooler lists its drivers key by key: while another program adds or removes a driver the
    // list can grow between the two calls, or skip an entry. Asked again a few times, it settles.
    constexpr int kTries = 20;
    constexpr DWORD kRetryMs = 50;
    for (int nTry = 0; nTry < kTries; ++nTry) {
        if (nTry > 0) ::Sleep(kRetryMs);
        DWORD dwNeeded = 0, dwCount = 0;
        ::EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &dwNeeded, &dwCount);
        if (dwNeeded == 0) continue;
        std::vector<BYTE> buf(dwNeeded);
        if (!::EnumPrinterDriversW(nullptr, nullptr, 3, buf.data(), dwNeeded, &dwNeeded, &dwCount)) continue;
        const DRIVER_INFO_3W* pInfo = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
        for (DWORD i = 0; i < dwCount; ++i) {
            if (pInfo[i].pName && strDriverName == pInfo[i].pName && pInfo[i].pDriverPath) {
                return FolderOf(pInfo[i].pDriverPath);
            }
        }
    }
    return {};
}

std::wstring SpoolerDriverRoot() {
    wchar_t sz[MAX_PATH] = {};
    DWORD cb = 0;
    // The size is passed in bytes, not characters: 260 wide characters are 520 bytes.
    if (!::GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(sz), sizeof(sz), &cb)) return {};
    return sz;
}

bool InstallDriver(const DriverPackage& package, const std::wstring& strSourceDir, std::wstring& strDriverDir) {
    strDriverDir.clear();
    const std::wstring strRoot = SpoolerDriverRoot();
    if (strRoot.empty()) return false;
    std::vector<std::wstring> vecAll = package.vecFiles;
    vecAll.push_back(package.strDataFile);
    // The comparison ignores case but is purely textual. Another spelling of the same folder only
    // leads to CopyInto finding identical bytes and copying nothing.
    if (::lstrcmpiW(strSourceDir.c_str(), strRoot.c_str()) != 0) {
        for (const std::wstring& strFile : vecAll) {
            if (!CopyInto(strSourceDir, strRoot, strFile)) return false;
        }
    }

    std::wstring strDependent;
    // The spooler expects a list of names, each with its terminator, closed by one more: "a.dll",
    // "b.dll" becomes a.dll\0b.dll\0\0. The data file is left out because it has a field of its
    // own.
    for (const std::wstring& strFile : package.vecFiles) strDependent += strFile + L'\0';
    strDependent += L'\0';

    DRIVER_INFO_3W info = {};
    info.cVersion = 3;
    info.pName = const_cast<wchar_t*>(package.strDriverName.c_str());
    info.pDriverPath = const_cast<wchar_t*>(L"wineps.drv");
    info.pConfigFile = const_cast<wchar_t*>(L"wineps.drv");
    info.pDataFile = const_cast<wchar_t*>(package.strDataFile.c_str());
    info.pDependentFiles = strDependent.data();
    // The structure holds bare file names, which the spooler looks up in its driver root, so the
    // copying above has to come first. The strings behind the pointers must outlive this call.
    if (!::AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&info), APD_COPY_NEW_FILES)) return false;

    // The spooler copies the files it knows about into the driver's version folder; put the
    // rest there too, so that every file of the package lies beside the driver.
    strDriverDir = InstalledDriverDir(package.strDriverName);
    if (strDriverDir.empty()) return false;
    for (const std::wstring& strFile : vecAll) {
        if (!CopyInto(strRoot, strDriverDir, strFile)) return false;
    }
    return true;
}

bool RemoveDriver(const std::wstring& strDriverName) {
    // DeletePrinterDriverW takes a non-const name, hence the copy. It unregisters the driver but
    // does not delete its files, and it fails while a printer still uses the driver.
    std::wstring strName = strDriverName;
    return ::DeletePrinterDriverW(nullptr, nullptr, strName.data()) != FALSE;
}

bool InstallPrinter(const std::wstring& strPrinterName, const std::wstring& strDriverName, const std::wstring& strPort) {
    PRINTER_INFO_2W info = {};
    std::wstring strName = strPrinterName, strDriver = strDriverName, strPortName = strPort;
    info.pPrinterName = strName.data();
    info.pDriverName = strDriver.data();
    info.pPortName = strPortName.data();
    info.pPrintProcessor = const_cast<wchar_t*>(L"WinPrint");
    info.pDatatype = const_cast<wchar_t*>(L"RAW");
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    // AddPrinterW returns an open printer handle, held here just long enough to test it. A name
    // that is already installed makes the call fail.
    CScopedPrinter printer(::AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info)));
    return printer.IsValid();
}

bool RemovePrinter(const std::wstring& strPrinterName) {
    // Default access does not include the right to delete a printer, so full access is requested
    // when opening.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::wstring strName = strPrinterName;
    CScopedPrinter printer;
    if (!::OpenPrinterW(strName.data(), printer.Receive(), &defaults)) return false;
    return ::DeletePrinter(printer.Get()) != FALSE;
}

bool SetPrinterOffline(const std::wstring& strPrinterName, bool bOffline) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::wstring strName = strPrinterName;
    CScopedPrinter printer;
    if (!::OpenPrinterW(strName.data(), printer.Receive(), &defaults)) return false;
    // SetPrinterW at level 2 replaces the whole set of properties, so the current ones are read
    // first and a single attribute bit is changed in them.
    std::string info = pm::GetPrinterInfo(printer.Get(), 2);
    if (info.empty()) return false;
    PRINTER_INFO_2W* pInfo = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    // A null descriptor tells the spooler to leave the printer's security as it is.
    pInfo->pSecurityDescriptor = nullptr;
    if (bOffline) {
        pInfo->Attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
    } else {
        pInfo->Attributes &= ~static_cast<DWORD>(PRINTER_ATTRIBUTE_WORK_OFFLINE);
    }
    return ::SetPrinterW(printer.Get(), 2, reinterpret_cast<BYTE*>(info.data()), 0) != FALSE;
}

bool WriteBytes(const std::wstring& strPath, std::string_view bytes) {
    // Any existing content is discarded, and no other process can open the file during the write.
    // A short write counts as failure.
    CScopedFile file(
        ::CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    DWORD dwWritten = 0;
    return ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &dwWritten, nullptr) &&
           dwWritten == bytes.size();
}

bool WriteUtf16Text(const std::wstring& strPath, std::wstring_view text) {
    std::wstring strOut = L"\xFEFF";
    for (wchar_t c : text) {
        // The text should have bare LF line ends, since each LF gets a CR in front whatever
        // precedes it. "a\nb" becomes mark, a, CR, LF, b: 5 units, written as 10 bytes.
        if (c == L'\n') strOut += L'\r';
        strOut += c;
    }
    return WriteBytes(strPath, std::string_view(reinterpret_cast<const char*>(strOut.data()), strOut.size() * 2));
}

bool SetMachineString(const std::wstring& strKey, const std::wstring& strName, const std::wstring& strValue) {
    CScopedRegKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                          nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The size of a REG_SZ value is in bytes and includes the terminator, so "AB" is stored as 6
    // bytes.
    return ::RegSetValueExW(key.Get(), strName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                            static_cast<DWORD>((strValue.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetMachineDword(const std::wstring& strKey, const std::wstring& strName, unsigned long dwValue) {
    CScopedRegKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                          nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const DWORD dwData = dwValue;
    return ::RegSetValueExW(key.Get(), strName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwData),
                            sizeof(dwData)) == ERROR_SUCCESS;
}

bool RegisterWebHandler(const std::wstring& strProgram) {
    const std::wstring strCommand = L"\"" + strProgram + L"\" \"%1\"";
    for (const wchar_t* pszScheme : {L"http", L"https"}) {
        const std::wstring strScheme = std::wstring(L"Software\\Classes\\") + pszScheme;
        // What the shell would try before the command: a DDE conversation with a browser.
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (strScheme + L"\\shell\\open\\ddeexec").c_str());
        if (!SetMachineString(strScheme, L"", std::wstring(L"URL:") + pszScheme) ||
            !SetMachineString(strScheme, L"URL Protocol", L"") ||
            !SetMachineString(strScheme + L"\\shell\\open\\command", L"", strCommand)) {
            return false;
        }
    }
    return true;
}

}  // namespace sample
