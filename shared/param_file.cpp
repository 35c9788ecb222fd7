#include "shared/param_file.h"

#include <windows.h>

#include <vector>

#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {
namespace {

constexpr wchar_t kPrefix[] = L"Q_S";
constexpr DWORD kMaxParamFileBytes = 64 * 1024;
constexpr int kMaxParamFileDepth = 4;

// The long, full form of a path, for comparing folders; the path itself when it cannot be had.
std::wstring NormalisedPath(const std::wstring& strPath) {
    wchar_t szFull[MAX_PATH * 2] = {};
    DWORD n = ::GetFullPathNameW(strPath.c_str(), MAX_PATH * 2, szFull, nullptr);
    std::wstring strFull = (n > 0 && n < MAX_PATH * 2) ? std::wstring(szFull, n) : strPath;
    wchar_t szLong[MAX_PATH * 2] = {};
    n = ::GetLongPathNameW(strFull.c_str(), szLong, MAX_PATH * 2);
    return (n > 0 && n < MAX_PATH * 2) ? std::wstring(szLong, n) : strFull;
}

std::wstring WithoutTrailingSeparator(std::wstring strPath) {
    while (strPath.size() > 3 && (strPath.back() == L'\\' || strPath.back() == L'/')) strPath.pop_back();
    return strPath;
}

// True when the path names a file directly in the temporary folder whose name has the form of
// a parameter file.
bool IsOwnParamFile(const std::wstring& strPath) {
    const std::wstring strFull = NormalisedPath(strPath);
    const size_t nSlash = strFull.find_last_of(L"\\/");
    if (nSlash == std::wstring::npos) return false;
    if (!IsParamFileName(std::wstring_view(strFull).substr(nSlash + 1))) return false;
    const std::wstring strFolder = WithoutTrailingSeparator(strFull.substr(0, nSlash));
    const std::wstring strTemp = WithoutTrailingSeparator(NormalisedPath(ParamFileFolder()));
    return EqualsNoCase(strFolder, strTemp);
}

bool CanOpenForReading(const std::wstring& strPath) {
    CScopedFile file(::CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsValid();
}

// The whole file as UTF-16 text up to its first zero character; false when it cannot be read or
// is too large for a parameter file.
bool ReadWholeText(const std::wstring& strPath, std::wstring& strText) {
    CScopedFile file(::CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    LARGE_INTEGER size = {};
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart > kMaxParamFileBytes) return false;
    std::vector<wchar_t> buffer(static_cast<size_t>(size.QuadPart) / 2 + 1, L'\0');
    DWORD dwRead = 0;
    if (size.QuadPart > 0 &&
        (!::ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(size.QuadPart), &dwRead, nullptr) ||
         dwRead != static_cast<DWORD>(size.QuadPart))) {
        return false;
    }
    buffer[dwRead / 2] = L'\0';
    strText.assign(buffer.data());
    return true;
}

void ParseLevel(CCommandRecord& record, const std::wstring& strText, int nDepth) {
    const std::wstring strOuterFile = record.m_szParamFile;
    record.m_szParamFile.clear();
    record.Parse(strText);
    // Only a file this text names is followed, so that a file is never read twice.
    const std::wstring strFile = record.m_szParamFile;
    if (!strOuterFile.empty()) record.m_szParamFile = strOuterFile;
    if (strFile.empty()) return;

    CSharedLog log(L"ParseCommandText");
    if (nDepth >= kMaxParamFileDepth) {
        log.Value(L"parameter files nested too deep, not read", strFile);
        return;
    }
    std::wstring strContent, strFound;
    if (!ReadParamFile(strFile, strContent, strFound)) {
        log.Value(L"Error read parameter file", strFile);
        DeleteParamFile(strFile);
        return;
    }
    ParseLevel(record, strContent, nDepth + 1);
    // A file a Run entry names serves again at the next logon.
    if (record.m_IconFrom == ICONFROM_NONE) DeleteParamFile(strFound);
}

}  // namespace

std::wstring ParamFileFolder() {
    wchar_t szPath[MAX_PATH + 1] = {};
    DWORD n = ::GetTempPathW(MAX_PATH + 1, szPath);
    if (n == 0 || n > MAX_PATH) return L".\\";
    std::wstring strFolder(szPath, n);
    if (strFolder.back() != L'\\' && strFolder.back() != L'/') strFolder += L'\\';
    return strFolder;
}

bool WriteParamFileText(const std::wstring& strText, bool bWithZero, std::wstring& strPath) {
    CSharedLog log(L"WriteParamFileText");
    strPath.clear();
    const std::wstring strFolder = ParamFileFolder();
    wchar_t szName[MAX_PATH] = {};
    if (::GetTempFileNameW(strFolder.c_str(), kPrefix, 0, szName) == 0) {
        log.Value(L"Error GetTempFileName", static_cast<long long>(::GetLastError()));
        return false;
    }
    const std::wstring strFile = szName;
    bool bWritten = false;
    {
        CScopedFile file(::CreateFileW(strFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_TEMPORARY, nullptr));
        if (file.IsValid()) {
            const DWORD cbText = static_cast<DWORD>((strText.size() + (bWithZero ? 1 : 0)) * sizeof(wchar_t));
            DWORD dwWritten = 0;
            bWritten = ::WriteFile(file.Get(), strText.c_str(), cbText, &dwWritten, nullptr) && dwWritten == cbText;
        }
    }
    if (!bWritten) {
        log.Value(L"Error write parameter file", static_cast<long long>(::GetLastError()));
        ::DeleteFileW(strFile.c_str());
        return false;
    }
    strPath = strFile;
    return true;
}

bool StartWithParamFile(const std::wstring& strProgram, const std::wstring& strText, std::wstring& strCommand,
                        unsigned long* pnError) {
    strCommand.clear();
    if (pnError != nullptr) *pnError = 0;
    std::wstring strFile;
    if (strProgram.empty() || !WriteParamFileText(strText, true, strFile)) return false;
    strCommand = L"\"" + strProgram + L"\" /FU \"" + strFile + L"\"";
    std::wstring strLine = strCommand;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(strProgram.c_str(), strLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        if (pnError != nullptr) *pnError = ::GetLastError();
        DeleteParamFile(strFile);
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

bool CParamFile::CreateParamFile(const std::wstring& strPrinterName, const std::wstring& strPortName,
                                 const std::wstring& strModelId) {
    m_strFolder.clear();
    m_strFileName.clear();
    m_record.m_szPrinterName = strPrinterName;
    m_record.m_szPortName = strPortName;
    m_record.m_szModelID = strModelId;
    std::wstring strText;
    if (!FormatRecordText(m_record, strText)) {
        CSharedLog(L"CreateParamFile").Line(L"Error : a value is too long for a parameter file");
        return false;
    }
    std::wstring strPath;
    if (!WriteParamFileText(strText, false, strPath)) return false;
    const size_t nSlash = strPath.find_last_of(L"\\/");
    m_strFolder = strPath.substr(0, nSlash + 1);
    m_strFileName = strPath.substr(nSlash + 1);
    return true;
}

bool DeleteParamFile(const std::wstring& strFileName) {
    if (strFileName.empty()) return false;
    std::wstring strPath = strFileName;
    if (!CanOpenForReading(strPath)) {
        strPath = ParamFileFolder() + strFileName;
        if (!FileExists(strPath)) return false;
    }
    if (!IsOwnParamFile(strPath)) {
        CSharedLog(L"DeleteParamFile").Value(L"not a parameter file, kept", strPath);
        return false;
    }
    return ::DeleteFileW(strPath.c_str()) != FALSE;
}

bool ReadParamFile(const std::wstring& strFileName, std::wstring& strText, std::wstring& strFoundPath) {
    strText.clear();
    strFoundPath.clear();
    if (strFileName.empty()) return false;
    for (const std::wstring& strPath : {strFileName, ParamFileFolder() + strFileName}) {
        if (ReadWholeText(strPath, strText)) {
            strFoundPath = strPath;
            return true;
        }
    }
    strText.clear();
    return false;
}

void ParseCommandText(CCommandRecord& record, const std::wstring& strText) { ParseLevel(record, strText, 0); }

}  // namespace pm
