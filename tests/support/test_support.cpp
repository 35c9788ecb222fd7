#include "tests/support/test_support.h"

#include <shlobj.h>

#include <cwchar>

#include "outside/demo/screen_shot.h"
#include "outside/sample/sample_install.h"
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
        m_dwError = ::GetLastError();
        return;
    }
    package.vecFiles.push_back(strInfName);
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
    m_vecPlaced = {package.strDataFile, strInfName};
    m_bInstalled = sample::InstallDriver(package, strRoot, m_strDriverDir);
    if (!m_bInstalled) m_dwError = ::GetLastError();
}

CTestDriver::~CTestDriver() {
    if (m_bInstalled) sample::RemoveDriver(m_strDriverName);
    // The files named after this driver go with it; shared ones (libraries) stay for others.
    for (const std::wstring& strFile : m_vecPlaced) {
        ::DeleteFileW((sample::SpoolerDriverRoot() + L"\\" + strFile).c_str());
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
        strText += "REGENTER=DRV,\"" + strName + "\"," + strValue + "\r\n";
    }
    return strText;
}

std::wstring ProfileText(const std::wstring& strModelId, const std::wstring& strInstallInfoFile) {
    return L"[" + strModelId + L"]\nINKCOLORNUM=4\n\n[Language]\nENU=09,01\n\n[ENU]\nResDll=VKS700RE.DLL\n\n" +
           L"[User Mode Printer Driver Information]\nSADatI=" + strInstallInfoFile + L"\n";
}

void SetTraceSwitch(bool bOn) {
    pm::CScopedRegKey key;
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
    pm::CScopedFile file(::CreateFileW(TraceFilePath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid()) return {};
    DWORD dwSize = ::GetFileSize(file.Get(), nullptr);
    std::wstring strText(dwSize / 2, L'\0');
    DWORD dwRead = 0;
    ::ReadFile(file.Get(), strText.data(), dwSize & ~1u, &dwRead, nullptr);
    if (!strText.empty() && strText[0] == 0xFEFF) strText.erase(0, 1);
    return strText;
}

void DeleteTraceFile() { ::DeleteFileW(TraceFilePath().c_str()); }

CTraceCapture::CTraceCapture() {
    pm::CTraceLog::SetOn(true);
    DeleteTraceFile();
}

CTraceCapture::~CTraceCapture() { pm::CTraceLog::SetOn(false); }

size_t CTraceCapture::Count(const std::wstring& strLine) const {
    const std::wstring strText = Text();
    size_t nCount = 0;
    for (size_t nPos = strText.find(strLine); nPos != std::wstring::npos; nPos = strText.find(strLine, nPos + 1)) {
        ++nCount;
    }
    return nCount;
}

std::string ToUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string strOut(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), strOut.data(), n, nullptr, nullptr);
    return strOut;
}

std::wstring Widen(std::string_view text) { return std::wstring(text.begin(), text.end()); }

bool SaveScreenBitmap(const RECT& rect, const std::wstring& strPath) { return demo::SaveScreenBitmap(rect, strPath); }

std::wstring QuoteArg(const std::wstring& strArg) {
    std::wstring strOut = L"\"";
    for (wchar_t ch : strArg) {
        if (ch == L'"') strOut += L'\\';
        strOut += ch;
    }
    return strOut + L"\"";
}

namespace {

// This process's environment with extraEnv set on top, as a block for CreateProcessW.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& extraEnv) {
    std::vector<std::wstring> vecVars;
    if (wchar_t* pszBlock = ::GetEnvironmentStringsW()) {
        for (const wchar_t* psz = pszBlock; *psz != L'\0'; psz += wcslen(psz) + 1) vecVars.emplace_back(psz);
        ::FreeEnvironmentStringsW(pszBlock);
    }
    for (const auto& [strName, strValue] : extraEnv) {
        std::erase_if(vecVars, [&](const std::wstring& strVar) {
            return strVar.size() > strName.size() && strVar[strName.size()] == L'=' &&
                   _wcsnicmp(strVar.c_str(), strName.c_str(), strName.size()) == 0;
        });
        vecVars.push_back(strName + L"=" + strValue);
    }
    std::wstring strBlock;
    for (const std::wstring& strVar : vecVars) {
        strBlock += strVar;
        strBlock += L'\0';
    }
    strBlock += L'\0';
    return strBlock;
}

// Appends what the pipe holds now; false when nothing was there.
bool DrainPipe(HANDLE hPipe, std::string& strOutput) {
    DWORD dwAvailable = 0;
    if (!::PeekNamedPipe(hPipe, nullptr, 0, nullptr, &dwAvailable, nullptr) || dwAvailable == 0) return false;
    char buffer[4096];
    DWORD dwRead = 0;
    if (!::ReadFile(hPipe, buffer, sizeof(buffer), &dwRead, nullptr) || dwRead == 0) return false;
    strOutput.append(buffer, dwRead);
    return true;
}

}  // namespace

ProgramRun RunProgram(const std::wstring& strCommandLine,
                      const std::vector<std::pair<std::wstring, std::wstring>>& extraEnv, DWORD dwTimeoutMs) {
    ProgramRun run;
    SECURITY_ATTRIBUTES security{sizeof(security), nullptr, TRUE};
    HANDLE hRead = nullptr, hWrite = nullptr;
    if (!::CreatePipe(&hRead, &hWrite, &security, 0)) return run;
    pm::CScopedKernelHandle readEnd(hRead);
    pm::CScopedKernelHandle writeEnd(hWrite);
    ::SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = writeEnd.Get();
    PROCESS_INFORMATION process{};
    std::wstring strCommand = strCommandLine;
    std::wstring strEnvironment = EnvironmentBlock(extraEnv);
    if (!::CreateProcessW(nullptr, strCommand.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                          strEnvironment.data(), nullptr, &startup, &process)) {
        return run;
    }
    pm::CScopedKernelHandle processHandle(process.hProcess);
    pm::CScopedKernelHandle threadHandle(process.hThread);
    writeEnd.Reset();

    const ULONGLONG qwDeadline = ::GetTickCount64() + dwTimeoutMs;
    for (;;) {
        if (DrainPipe(readEnd.Get(), run.output)) continue;
        if (::WaitForSingleObject(processHandle.Get(), 10) == WAIT_OBJECT_0) {
            while (DrainPipe(readEnd.Get(), run.output)) {
            }
            break;
        }
        if (::GetTickCount64() > qwDeadline) {
            ::TerminateProcess(processHandle.Get(), 0xDEAD);
            ::WaitForSingleObject(processHandle.Get(), 5000);
            break;
        }
    }
    ::GetExitCodeProcess(processHandle.Get(), &run.exitCode);
    return run;
}

}  // namespace pmtest
