#include "core/bid/agent_control.h"

#include <process.h>

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <vector>

#include "core/binding/bx_call.h"
#include "shared/install_info.h"
#include "shared/library_name.h"
#include "shared/model_profile.h"
#include "shared/outside_library.h"
#include "shared/reg_key.h"
#include "shared/trace_log.h"
#include "window/window_messages.h"

namespace pm {

namespace {

// Holds a CBxLock for a scope.
class CLockHold {
public:
    // Not copyable, since a copy would leave the lock a second time.
    explicit CLockHold(CBxLock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~CLockHold() { m_lock.Leave(); }
    CLockHold(const CLockHold&) = delete;
    CLockHold& operator=(const CLockHold&) = delete;

private:
    CBxLock& m_lock;
};

// A value of the driver key in the install information: for the printer when a printer name is
// given, else for the driver.
std::wstring DriverString(const std::wstring& strDriverName, const std::wstring& strPrinterName,
                          const wchar_t* pszValueName) {
    const std::wstring strKey = HlxDriverKey(strDriverName);
    return strPrinterName.empty() ? GetDriverInstallInfoString(strDriverName, strKey, pszValueName)
                                  : GetInstallInfoString(strPrinterName, strKey, pszValueName);
}

int32_t DriverNumber(const std::wstring& strDriverName, const std::wstring& strPrinterName,
                     const wchar_t* pszValueName) {
    const std::wstring strKey = HlxDriverKey(strDriverName);
    return strPrinterName.empty() ? GetDriverInstallInfoNumber(strDriverName, strKey, pszValueName)
                                  : GetInstallInfoNumber(strPrinterName, strKey, pszValueName);
}

template <class Pfn>
bool Resolve(HMODULE hModule, const char* pszName, Pfn& pfn) {
    pfn = reinterpret_cast<Pfn>(reinterpret_cast<void*>(::GetProcAddress(hModule, pszName)));
    return pfn != nullptr;
}

}  // namespace

CAgentControl::CAgentControl() = default;

CAgentControl::~CAgentControl() { Unbind(); }

bool CAgentControl::Bind(const std::wstring& strDriverName, const std::wstring& strPrinterName) {
    CTraceScope trace(L"CAgentControl::Bind");
    Unbind();
    if (strDriverName.empty()) {
        trace.Write(L"Error : No Driver Name\n");
        return false;
    }
    const int32_t nType = DriverNumber(strDriverName, strPrinterName, L"SAgentType");
    trace.Write(L"SAgentType : %d\n", static_cast<int>(nType));
    if (nType != 1) {
        trace.Write(L"Error : No Agent Control\n");
        return false;
    }
    std::wstring strFile = DriverString(strDriverName, strPrinterName, L"SAgentControlDll");
    trace.Write(L"SAgentControlDll : %s\n", strFile.c_str());
    if (strFile.empty()) {
        trace.Write(L"Error : No Agent Control DLL\n");
        return false;
    }
    std::string strAnsiDriver;
    if (!WideToAnsi(strDriverName, strAnsiDriver)) {
        trace.Write(L"Error : DriverName Convert : %d\n", static_cast<int>(::GetLastError()));
        return false;
    }

    // A name that is not a full path is the driver's file when it lies in the install directory;
    // otherwise it is looked for as LoadOutsideLibrary does (a relative path is refused there).
    if (ClassifyLibraryName(strFile) != LibraryNameKind::Absolute) {
        std::wstring strInstallPath;
        if (LocateInstallPath(strDriverName, strPrinterName, strInstallPath) && FileExists(strInstallPath + strFile)) {
            strFile = strInstallPath + strFile;
        }
    }
    trace.Write(L"Agent Control DLL : %s\n", strFile.c_str());
    CScopedModule hModule = LoadOutsideLibrary(strFile);
    if (!hModule.IsValid()) {
        trace.Write(L"Error : LoadLibrary : %d\n", static_cast<int>(::GetLastError()));
        return false;
    }
    PFN_InstallSAgent pfnInstall = nullptr;
    PFN_StartSAgent pfnStart = nullptr;
    PFN_CheckSAgent pfnCheck = nullptr;
    PFN_UninstallSAgent pfnUninstall = nullptr;
    if (!Resolve(hModule.Get(), "InstallSAgent", pfnInstall) || !Resolve(hModule.Get(), "StartSAgent", pfnStart) ||
        !Resolve(hModule.Get(), "CheckSAgent", pfnCheck) || !Resolve(hModule.Get(), "UninstallSAgent", pfnUninstall)) {
        trace.Write(L"Error : GetProcAddress\n");
        return false;  // the library is released with hModule
    }

    CLockHold hold(m_lock);
    m_hModule = std::move(hModule);
    m_pfnInstall = pfnInstall;
    m_pfnStart = pfnStart;
    m_pfnCheck = pfnCheck;
    m_pfnUninstall = pfnUninstall;
    m_strDriverName = std::move(strAnsiDriver);
    m_bLoaded = true;
    return true;
}

// The order of the steps is essential. Clearing the target first keeps a late result from being
// posted, and the worker must have ended before the library goes. Called by the destructor too, so
// the object outlives its worker.
void CAgentControl::Unbind() {
    {
        // A worker that finishes from now on keeps its result to itself: the window may be gone.
        // This lock is never held across a library call, so the worker cannot hold it off.
        CLockHold hold(m_targetLock);
        m_hTargetWnd = nullptr;
        m_uTargetMsg = 0;
    }
    // Must come before m_lock is taken: the worker needs that lock for its library calls, and
    // waiting with it held would never end.
    WaitForWorker();
    CLockHold hold(m_lock);
    m_bLoaded = false;
    m_pfnInstall = nullptr;
    m_pfnStart = nullptr;
    m_pfnCheck = nullptr;
    m_pfnUninstall = nullptr;
    m_strDriverName.clear();
    m_hModule.Close();
}

// Waits without a time limit, for as long as the library call takes, and must not be called from
// the worker itself. The handle has no lock of its own, so Bind, Unbind and Control belong on one
// thread.
void CAgentControl::WaitForWorker() {
    if (!m_hWorker.IsValid()) return;
    ::WaitForSingleObject(m_hWorker.Get(), INFINITE);
    m_hWorker.Close();
}

int CAgentControl::Install() {
    CTraceScope trace(L"CAgentControl::Install");
    // Held across the library call, here and in the three methods below, so calls run one at a
    // time and Unbind cannot release the library during one.
    CLockHold hold(m_lock);
    if (!m_bLoaded) {
        trace.Write(L"Error : Not Bound\n");
        return SAGENT_NOT_BOUND;
    }
    const int nResult =
        GuardedBxCall(trace, L"InstallSAgent", [&] { return m_pfnInstall(m_strDriverName.c_str()); });
    trace.Write(L"InstallSAgent : %d\n", nResult);
    return nResult;
}

int CAgentControl::Start(int nFlag) {
    CTraceScope trace(L"CAgentControl::Start");
    CLockHold hold(m_lock);
    if (!m_bLoaded) {
        trace.Write(L"Error : Not Bound\n");
        return SAGENT_NOT_BOUND;
    }
    const int nResult =
        GuardedBxCall(trace, L"StartSAgent", [&] { return m_pfnStart(m_strDriverName.c_str(), nFlag); });
    trace.Write(L"StartSAgent(%d) : %d\n", nFlag, nResult);
    return nResult;
}

int CAgentControl::Check(int* pnState) {
    CTraceScope trace(L"CAgentControl::Check");
    CLockHold hold(m_lock);
    if (!m_bLoaded) {
        trace.Write(L"Error : Not Bound\n");
        return SAGENT_NOT_BOUND;
    }
    // The caller's value goes in as the starting state, so it comes back unchanged if the library
    // does not write one. RunRequest relies on this with its -1. A null pnState is allowed, and
    // the state then appears only in the trace.
    int nState = pnState != nullptr ? *pnState : 0;
    const int nResult =
        GuardedBxCall(trace, L"CheckSAgent", [&] { return m_pfnCheck(m_strDriverName.c_str(), &nState); });
    trace.Write(L"CheckSAgent : %d, State : %d\n", nResult, nState);
    if (pnState != nullptr) *pnState = nState;
    return nResult;
}

int CAgentControl::Uninstall() {
    CTraceScope trace(L"CAgentControl::Uninstall");
    CLockHold hold(m_lock);
    if (!m_bLoaded) {
        trace.Write(L"Error : Not Bound\n");
        return SAGENT_NOT_BOUND;
    }
    const int nResult =
        GuardedBxCall(trace, L"UninstallSAgent", [&] { return m_pfnUninstall(m_strDriverName.c_str()); });
    trace.Write(L"UninstallSAgent : %d\n", nResult);
    return nResult;
}

// Takes no lock itself; each step takes and leaves m_lock, so a call from another thread can come
// between two steps. An unknown type gives -1.
int CAgentControl::RunRequest(int nType) {
    CTraceScope trace(L"CAgentControl::RunRequest");
    int nResult = -1;
    switch (nType) {
    case SAGENT_REQUEST_INSTALL:
        nResult = Install();
        break;
    case SAGENT_REQUEST_RUN: {
        // The result is only traced; whether to start is decided by the state that Check reports.
        Install();
        // Not 0 until the library says so: a library that leaves the state alone starts nothing.
        int nState = -1;
        nResult = 0;
        // Only an agent that is installed but stopped is started. With state 1, already running,
        // Start is skipped and the result stays 0.
        if (Check(&nState) == 0 && nState == SAGENT_STATE_STOPPED) nResult = Start(SAGENT_START_RUN);
        break;
    }
    case SAGENT_REQUEST_UNINSTALL:
        nResult = Uninstall();
        break;
    default:
        trace.Write(L"Error : Request Type : %d\n", nType);
        break;
    }
    trace.Write(L"Type : %d, Result : %d\n", nType, nResult);
    return nResult;
}

// Returns 0 when a worker has taken the request, 1 when it was run in place because no window or
// message was given, and -1 when unbound or when the thread cannot be created. The outcome of the
// request itself reaches the caller only through the posted message.
int CAgentControl::Control(int nType, HWND hWnd, UINT uMsg) {
    CTraceScope trace(L"CAgentControl::Control");
    trace.Write(L"Type : %d\n", nType);
    if (!m_bLoaded) {
        trace.Write(L"Error : Not Bound\n");
        return -1;
    }
    if (hWnd == nullptr || uMsg == 0) {
        RunRequest(nType);
        return 1;
    }

    // There is one slot for the request and its target, so an earlier worker must have read its
    // type and posted its result before they are overwritten. The caller blocks here until then.
    WaitForWorker();
    {
        CLockHold hold(m_targetLock);
        m_nRequestType = nType;
        m_hTargetWnd = hWnd;
        m_uTargetMsg = uMsg;
    }
    // The handle from _beginthreadex stays open until closed by its owner, which is what lets
    // WaitForWorker wait on it. The target is set beforehand because the worker may finish before
    // this call returns.
    const uintptr_t hThread = _beginthreadex(nullptr, 0, &CAgentControl::WorkerMain, this, 0, nullptr);
    if (hThread == 0) {
        trace.Write(L"Error : CreateThread : %d\n", errno);
        CLockHold hold(m_targetLock);
        m_hTargetWnd = nullptr;
        m_uTargetMsg = 0;
        return -1;
    }
    m_hWorker.Reset(reinterpret_cast<HANDLE>(hThread));
    return 0;
}

unsigned __stdcall CAgentControl::WorkerMain(void* pParam) {
    auto* pThis = static_cast<CAgentControl*>(pParam);
    int nType = 0;
    {
        CLockHold hold(pThis->m_targetLock);
        // Copied so that the lock is free again before the long library calls.
        nType = pThis->m_nRequestType;
    }
    const int nResult = pThis->RunRequest(nType);
    pThis->PostResult(nType, nResult);
    return 0;
}

void CAgentControl::PostResult(int nType, int nResult) {
    CTraceScope trace(L"CAgentControl::PostResult");
    // Held over the post, so once Unbind has cleared the target no further message goes out.
    // PostMessageW does not wait for the window, which keeps the hold short. A negative result
    // keeps its sign in lParam.
    CLockHold hold(m_targetLock);
    if (m_hTargetWnd == nullptr) {
        trace.Write(L"No target window\n");
        return;
    }
    if (!::PostMessageW(m_hTargetWnd, m_uTargetMsg, static_cast<WPARAM>(nType), static_cast<LPARAM>(nResult))) {
        trace.Write(L"Error : PostMessage : %d\n", static_cast<int>(::GetLastError()));
    }
}

std::wstring SetupCommandLine(const std::wstring& strProgram, HWND hWnd, UINT uMsg, int nMode) {
    // "%s /Act=Ch /BXP=A:NC /Ret=WM:%x;%x %s", with the program path quoted: it comes from the
    // registry and may hold spaces.
    wchar_t szReturn[32] = {};
    // Window handles have 32 significant bits even in 64-bit programs, so the cast loses nothing.
    // Handle 0x1A2B with message 0x8001 gives "1a2b;8001"; the longest text is 17 characters and
    // fits.
    std::swprintf(szReturn, 32, L"%x;%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(hWnd)), uMsg);
    return L"\"" + strProgram + L"\" /Act=Ch /BXP=A:NC /Ret=WM:" + szReturn + L" " +
           (nMode == 1 ? L" /Agt=On" : L" /Agt=Off");
}

int SetSAgentEx(CAgentControl& agentControl, int nMode, HWND hDlg) {
    CTraceScope trace(L"SetSAgentEx");
    trace.Write(L"Mode : %d\n", nMode);
    if (agentControl.IsBound()) {
        trace.Write(L"Call Agent Control DLL\n");
        // Modes other than 0 and 1 mean a plain install here, whereas the setup program below
        // accepts only those two.
        const int nType = nMode == 0 ? SAGENT_REQUEST_UNINSTALL
                          : nMode == 1 ? SAGENT_REQUEST_RUN
                                       : SAGENT_REQUEST_INSTALL;
        const int nResult = hDlg != nullptr ? agentControl.Control(nType, hDlg, WM_AGENTRESULT)
                                            : agentControl.Control(nType, nullptr, 0);
        trace.Write(L"Result : %d\n", nResult);
        return nResult == 0 ? 1 : 0;
    }

    trace.Write(L"Call Sdk\n");
    if (nMode != 0 && nMode != 1) {
        trace.Write(L"Error : Mode\n");
        return 0;
    }
    RegKey key;
    std::wstring strDir;
    // The emptiness test also protects strDir.back() below, which is undefined for an empty
    // string.
    if (!key.Open(HKEY_LOCAL_MACHINE, kBxApiInfoKey, false, KEY_READ) || !key.TryReadString(L"InstallDir", strDir) ||
        strDir.empty()) {
        trace.Write(L"Error : InstallDir\n");
        return 0;
    }
    if (strDir.back() != L'\\') strDir += L'\\';
    const std::wstring strProgram = strDir + kBxSetupProgram;
    const std::wstring strCommandLine = SetupCommandLine(strProgram, hDlg, WM_SETUPRESULT, nMode);
    trace.Write(L"CommandLine : %s\n", strCommandLine.c_str());

    // CreateProcessW may write into the command line, so it gets a writable copy, with the
    // terminator that the iterators leave out.
    std::vector<wchar_t> cmdLine(strCommandLine.begin(), strCommandLine.end());
    cmdLine.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // The program is named as the application too, so that no part of the command line is
    // searched for.
    if (!::CreateProcessW(strProgram.c_str(), cmdLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        trace.Write(L"Error : CreateProcess : %d\n", static_cast<int>(::GetLastError()));
        return 0;
    }
    // Closing the two handles does not end the process. Nothing waits for it, so 1 means started,
    // not finished.
    CScopedKernelHandle hProcess(process.hProcess);
    CScopedKernelHandle hThread(process.hThread);
    return 1;
}

}  // namespace pm
