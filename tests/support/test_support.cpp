#include "tests/support/test_support.h"

#include <shlobj.h>

#include <algorithm>
#include <cwchar>

#include "outside/demo/screen_shot.h"
#include "outside/standin_log.h"
#include "outside/sample/sample_install.h"
#include "outside/standin_log.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pmtest {

std::wstring BinDir() {
    wchar_t sz[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, sz, MAX_PATH);
    return pm::FolderOf(std::wstring(sz, n));
}

namespace {

std::wstring FileSafe(const std::wstring& strName) {
    std::wstring strOut;
    // Letters and digits stay, everything else becomes an underscore: "PM Test-1" gives PM_Test_1.
    // Drivers of tests that run side by side therefore need names that differ in more than
    // punctuation.
    for (wchar_t c : strName) strOut += (iswalnum(c) ? c : L'_');
    return strOut;
}

}  // namespace

CTestDriver::CTestDriver(std::wstring strDriverName, const Files& files) : m_strDriverName(std::move(strDriverName)) {
    // Files are staged in the spooler's driver root under names of this driver's own, so that
    // drivers of parallel tests never share a file.
    const std::wstring strRoot = sample::SpoolerDriverRoot();
    const std::wstring strStem = FileSafe(m_strDriverName);
    sample::DriverPackage package;
    package.strDriverName = m_strDriverName;
    package.strDataFile = strStem + L".DAT";
    const std::wstring strInfName = strStem + L".INF";
    std::wstring strProfile = files.strProfile;
    if (!sample::WriteUtf16Text(strRoot + L"\\" + package.strDataFile, strProfile) ||
        !sample::WriteBytes(strRoot + L"\\" + strInfName, files.strInstallInfo)) {
        // Taken at once, because a later Windows call on this thread may overwrite the error.
        m_dwError = ::GetLastError();
        return;
    }
    package.vecFiles.push_back(strInfName);
    // These files keep their own names in the driver root, so drivers of several tests can use the
    // same copy.
    for (const std::wstring& strFile : files.vecBinFiles) {
        if (!sample::CopyFileIfChanged(BinDir() + L"\\" + strFile, strRoot + L"\\" + strFile)) {
            m_dwError = ::GetLastError();
            return;
        }
        package.vecFiles.push_back(strFile);
    }
    for (const auto& [strFrom, strTo] : files.vecRenamed) {
        if (!sample::CopyFileIfChanged(BinDir() + L"\\" + strFrom, strRoot + L"\\" + strTo)) {
            m_dwError = ::GetLastError();
            return;
        }
        package.vecFiles.push_back(strTo);
    }
    // Only the two files that carry this driver's name are listed for deletion; the copies from
    // the bin folder are left out on purpose, since another driver may be using them.
    m_vecPlaced = {package.strDataFile, strInfName};
    m_bInstalled = sample::InstallDriver(package, strRoot, m_strDriverDir);
    if (!m_bInstalled) m_dwError = ::GetLastError();
}

CTestDriver::~CTestDriver() {
    // The driver goes before its files, so that no installed driver is left naming files that are
    // already deleted.
    if (m_bInstalled) sample::RemoveDriver(m_strDriverName);
    // The files named after this driver go with it; shared ones (libraries) stay for others.
    for (const std::wstring& strFile : m_vecPlaced) {
        ::DeleteFileW((sample::SpoolerDriverRoot() + L"\\" + strFile).c_str());
        // The folder is empty when the installation did not report one; the path would then begin
        // with a backslash and point into the root of the current drive.
        if (!m_strDriverDir.empty()) ::DeleteFileW((m_strDriverDir + L"\\" + strFile).c_str());
    }
}

CTestPrinter::CTestPrinter(std::wstring strPrinterName, const std::wstring& strDriverName, const std::wstring& strPort)
    : m_strName(std::move(strPrinterName)) {
    sample::RemovePrinter(m_strName);  // left over by an aborted run
    m_bAdded = sample::InstallPrinter(m_strName, strDriverName, strPort);
}

CTestPrinter::~CTestPrinter() {
    if (m_bAdded) sample::RemovePrinter(m_strName);
}

std::string InstallInfoText(const std::wstring& strDriverName,
                            const std::vector<std::pair<std::string, std::string>>& vecValues) {
    std::string strText = "[Install]\r\nREGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\VOREK\\HLX3\\Driver\\" +
                          ToUtf8(strDriverName) + "\"\r\n";
    for (const auto& [strName, strValue] : vecValues) {
        // The name gets its quotes here and the value does not: the pair Count and 5 gives
        // REGENTER=DRV,"Count",5.
        strText += "REGENTER=DRV,\"" + strName + "\"," + strValue + "\r\n";
    }
    return strText;
}

std::wstring ProfileText(const std::wstring& strModelId, const std::wstring& strInstallInfoFile) {
    // To name the file that CTestDriver writes for a driver called "PM Test", strInstallInfoFile
    // has to be PM_Test.INF, the name FileSafe leads to.
    return L"[" + strModelId + L"]\nINKCOLORNUM=4\n\n[Language]\nENU=09,01\n\n[ENU]\nResDll=VKS700RE.DLL\n\n" +
           L"[User Mode Printer Driver Information]\nSADatI=" + strInstallInfoFile + L"\n";
}

CTempFile::CTempFile(std::string_view strText) {
    wchar_t szFolder[MAX_PATH] = {};
    wchar_t szPath[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, szFolder);
    // With 0 as the number Windows picks a unique name and creates the file itself, so the name is
    // taken from then on. On failure the path stays empty and the destructor has nothing to
    // delete.
    if (::GetTempFileNameW(szFolder, L"pm", 0, szPath) == 0) return;
    m_strPath = szPath;
    sample::WriteBytes(m_strPath, strText);
}

CTempFile::~CTempFile() {
    if (!m_strPath.empty()) ::DeleteFileW(m_strPath.c_str());
}

void SetTraceSwitch(bool bOn) {
    pm::CScopedRegKey key;
    // Creates the key when it is absent and opens it otherwise; if neither works, the switch stays
    // as it was.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Vorek\\HLX3", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          key.Receive(), nullptr) != ERROR_SUCCESS) {
        return;
    }
    DWORD dwValue = bOn ? 1 : 0;
    ::RegSetValueExW(key.Get(), L"log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
}

std::wstring TraceFilePath() {
    wchar_t sz[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, sz);
    return std::wstring(sz) + L"\\VOREK\\HLX3\\HLX4.LOG";
}

std::wstring ReadTraceFile() {
    // Sharing for writing is needed because the log may be open in a program that is still adding
    // lines; without it the open would fail.
    pm::CScopedFile file(::CreateFileW(TraceFilePath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid()) return {};
    DWORD dwSize = ::GetFileSize(file.Get(), nullptr);
    // The size is in bytes and the text is UTF-16, so half as many characters fit; the read rounds
    // an odd size down, 11 bytes giving 5 characters from 10 bytes.
    std::wstring strText(dwSize / 2, L'\0');
    DWORD dwRead = 0;
    ::ReadFile(file.Get(), strText.data(), dwSize & ~1u, &dwRead, nullptr);
    if (!strText.empty() && strText[0] == 0xFEFF) strText.erase(0, 1);
    return strText;
}

void DeleteTraceFile() { ::DeleteFileW(TraceFilePath().c_str()); }

namespace {

// The trace file's text from a byte offset on; from its start when it is shorter than that.
std::wstring ReadTraceFileFrom(unsigned long long ullOffset) {
    // Sharing for deletion as well lets another program remove the file while it is being read
    // here.
    pm::CScopedFile file(::CreateFileW(TraceFilePath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid()) return {};
    LARGE_INTEGER size = {};
    if (!::GetFileSizeEx(file.Get(), &size)) return {};
    if (static_cast<unsigned long long>(size.QuadPart) < ullOffset) ullOffset = 0;
    // An odd offset would start in the middle of a UTF-16 character and garble everything after
    // it; 101 becomes 100.
    ullOffset &= ~1ull;
    LARGE_INTEGER position = {};
    position.QuadPart = static_cast<LONGLONG>(ullOffset);
    if (!::SetFilePointerEx(file.Get(), position, nullptr, FILE_BEGIN)) return {};
    const DWORD dwSize = static_cast<DWORD>(static_cast<unsigned long long>(size.QuadPart) - ullOffset);
    std::wstring strText(dwSize / 2, L'\0');
    DWORD dwRead = 0;
    ::ReadFile(file.Get(), strText.data(), dwSize & ~1u, &dwRead, nullptr);
    // The file can shrink between the size query and the read. Cutting to what arrived avoids
    // trailing nulls: 120 bytes read leave 60 characters, whatever size was expected.
    strText.resize(dwRead / 2);
    if (!strText.empty() && strText[0] == 0xFEFF) strText.erase(0, 1);
    return strText;
}

unsigned long long TraceFileSize() {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    // Asks by name without opening the file. A missing file counts as 0 bytes, so a capture begun
    // then reads from the start of the file made later.
    if (!::GetFileAttributesExW(TraceFilePath().c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

// The identity of the trace file now: another program of the prefix may delete the file while a
// capture runs, and the next line makes a new one. 0 when there is none.
unsigned long long TraceFileId() {
    // Access 0 asks for no reading or writing, which is enough to query the file's index.
    pm::CScopedFile file(::CreateFileW(TraceFilePath().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!file.IsValid() || !::GetFileInformationByHandle(file.Get(), &info)) return 0;
    return (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// Size and identity are noted before the log is switched on, so the first line written in the
// scope lies behind m_ullStart.
CTraceCapture::CTraceCapture() : m_ullStart(TraceFileSize()), m_ullFileId(TraceFileId()) { pm::CTraceLog::SetOn(true); }

std::wstring CTraceCapture::Text() const {
    // The offset means something only in the file it was measured in. If the file was deleted and
    // made anew, its index differs and the whole new file is read.
    return ReadTraceFileFrom(TraceFileId() == m_ullFileId ? m_ullStart : 0);
}

// Switches the log off whatever its state was before, so captures in one process must not overlap:
// the first to end would silence the other.
CTraceCapture::~CTraceCapture() { pm::CTraceLog::SetOn(false); }

size_t CTraceCapture::Count(const std::wstring& strLine) const {
    const std::wstring strText = Text();
    size_t nCount = 0;
    // The search goes on one character after each hit, so overlapping hits count too: "aa" occurs
    // twice in "aaa".
    for (size_t nPos = strText.find(strLine); nPos != std::wstring::npos; nPos = strText.find(strLine, nPos + 1)) {
        ++nCount;
    }
    return nCount;
}

std::string ToUtf8(std::wstring_view text) {
    // WideCharToMultiByte treats a length of 0 as an error, so empty text has to leave here.
    if (text.empty()) return {};
    // The first call only measures. As the length is given explicitly, no terminating null is
    // counted or written.
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string strOut(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), strOut.data(), n, nullptr, nullptr);
    return strOut;
}

std::wstring Widen(std::string_view text) { return std::wstring(text.begin(), text.end()); }

bool SaveScreenBitmap(const RECT& rect, const std::wstring& strPath) { return demo::SaveScreenBitmap(rect, strPath); }

bool WaitUntil(const std::function<bool()>& fnDone, DWORD dwTimeoutMs, WaitPump pump) {
    constexpr DWORD kSliceMs = 10;
    const ULONGLONG qwEnd = ::GetTickCount64() + dwTimeoutMs;
    for (;;) {
        // Messages are dispatched before the check, so fnDone sees what they brought about in the
        // same round.
        if (pump == WaitPump::Messages) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        if (fnDone()) return true;
        // The clock is read after the check, so a time limit of 0 still gets one check, and the
        // last slice is followed by another.
        const ULONGLONG qwNow = ::GetTickCount64();
        if (qwNow >= qwEnd) return false;
        // The last slice is cut to the time left: with 4 ms to go it waits 4 ms, not 10.
        const DWORD dwSlice = static_cast<DWORD>(std::min<ULONGLONG>(qwEnd - qwNow, kSliceMs));
        if (pump == WaitPump::Messages) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, dwSlice, QS_ALLINPUT);
        } else {
            ::Sleep(dwSlice);
        }
    }
}

std::wstring QuoteArg(const std::wstring& strArg) {
    std::wstring strOut = L"\"";
    for (wchar_t ch : strArg) {
        if (ch == L'"') strOut += L'\\';
        strOut += ch;
    }
    return strOut + L"\"";
}

std::vector<std::wstring> StandinRecords(const wchar_t* pszFile) {
    std::vector<std::wstring> vecLines;
    pm::CScopedFile file(::CreateFileW(standin::LogPath(pszFile).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                       nullptr));
    if (!file.IsValid()) return vecLines;
    const DWORD dwSize = ::GetFileSize(file.Get(), nullptr);
    std::string strBytes(dwSize, '\0');
    DWORD dwRead = 0;
    ::ReadFile(file.Get(), strBytes.data(), dwSize, &dwRead, nullptr);
    // Keeps only the bytes that were read, should the file have become shorter since its size was
    // taken.
    strBytes.resize(dwRead);
    // Measures first and converts afterwards; an empty file measures 0 and gives no lines.
    const int nChars = ::MultiByteToWideChar(CP_UTF8, 0, strBytes.data(), static_cast<int>(strBytes.size()), nullptr, 0);
    std::wstring strText(static_cast<size_t>(nChars), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, strBytes.data(), static_cast<int>(strBytes.size()), strText.data(), nChars);
    size_t nStart = 0;
    while (nStart < strText.size()) {
        size_t nEnd = strText.find(L"\r\n", nStart);
        if (nEnd == std::wstring::npos) break;  // a line still being written
        vecLines.push_back(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 2;
    }
    return vecLines;
}

bool StandinRecordsHave(const wchar_t* pszFile, const std::wstring& strText) {
    // Reads the file anew on each call, so it can serve as the condition of a WaitUntil. A match
    // anywhere within a line is enough, but a line still being written is not seen.
    for (const std::wstring& strLine : StandinRecords(pszFile)) {
        if (strLine.find(strText) != std::wstring::npos) return true;
    }
    return false;
}

void DeleteStandinRecords(const wchar_t* pszFile) { ::DeleteFileW(standin::LogPath(pszFile).c_str()); }

}  // namespace pmtest
