// The binding to the outside agent control library (core/agent_api.h), and SetSAgentEx, which
// switches the background agent on or off: through that library when it is bound, otherwise by
// starting the bidirectional stack's setup program.
//
// CAgentControl calls the library one call at a time under its lock. An asynchronous request
// (Control with a window and a message) runs on a worker thread that posts
// (message, wParam = request type, lParam = result) to the window; a new request first waits for
// the previous worker. Unbind and the destructor stop any later post to the window and wait for
// the worker before the library is released, so a worker never outlives its owner. Bind, Unbind
// and Control belong to one owner thread; the four calls may come from any thread.
#pragma once
#include <windows.h>

#include <string>

#include "core/bid/agent_api.h"
#include "core/binding/bx_api.h"
#include "shared/win_util.h"

namespace pm {

// Request types of Control.
constexpr int SAGENT_REQUEST_INSTALL = 1;    // Install
constexpr int SAGENT_REQUEST_RUN = 2;        // Install, then Start(1) when Check finds it stopped
constexpr int SAGENT_REQUEST_UNINSTALL = 3;  // Uninstall

// The bidirectional stack's install information, with the setup program's directory.
inline constexpr wchar_t kBxApiInfoKey[] = L"Software\\VOREK\\BXAPIInfo";
inline constexpr wchar_t kBxSetupProgram[] = L"bxapiset.exe";

class CAgentControl {
public:
    CAgentControl();
    ~CAgentControl();  // Unbind
    CAgentControl(const CAgentControl&) = delete;
    CAgentControl& operator=(const CAgentControl&) = delete;

    // Loads the library the install information names for the printer (or, with no printer
    // name, the driver): "SAgentType" must be 1 and "SAgentControlDll" name a library with all
    // four entry points. A full path is loaded as it stands; any other name is taken from the
    // driver's install directory when it lies there, else from the program's and the system's
    // folders (never the current directory). Unbinds first. False (and a trace line) on every
    // failure.
    bool Bind(const std::wstring& strDriverName, const std::wstring& strPrinterName);
    // Stops posts of a running worker, waits for it, releases the library.
    void Unbind();
    bool IsBound() const { return m_bLoaded; }

    // The library's result, or SAGENT_NOT_BOUND; SAGENT_FAULT when the library faulted.
    int Install();
    int Start(int nFlag);
    int Check(int* pnState);
    int Uninstall();

    // Runs request nType. Not bound: -1. With a window and a message: waits for the previous
    // worker, starts a worker for the request and returns 0 (-1 when no thread can be made).
    // Without them: runs the request at once and returns 1.
    int Control(int nType, HWND hWnd, UINT uMsg);
    // The body of a request: its result (-1 for an unknown type).
    int RunRequest(int nType);
    // Waits for the worker of an asynchronous request, if any.
    void WaitForWorker();

private:
    static unsigned __stdcall WorkerMain(void* pParam);
    void PostResult(int nType, int nResult);

    CBxLock m_lock;                 // the library calls, one at a time
    CBxLock m_targetLock;           // the pending request; held only for a copy or a post
    CScopedModule m_hModule;
    PFN_InstallSAgent m_pfnInstall = nullptr;
    PFN_StartSAgent m_pfnStart = nullptr;
    PFN_CheckSAgent m_pfnCheck = nullptr;
    PFN_UninstallSAgent m_pfnUninstall = nullptr;
    std::string m_strDriverName;    // 8-bit, as the library takes it
    bool m_bLoaded = false;

    CScopedKernelHandle m_hWorker;  // owned by the thread that calls Control and Unbind
    int m_nRequestType = 0;
    HWND m_hTargetWnd = nullptr;    // cleared when the worker must not post any more
    UINT m_uTargetMsg = 0;
};

// Switches the agent: nMode 1 on, 0 off. With agentControl bound: request 2 (on), 3 (off) or 1
// (other modes) through Control, posting WM_AGENTRESULT to hDlg when it is given; 1 when a
// result message will come, else 0. Without the library: modes 0 and 1 start the setup program
// "bxapiset.exe" in the "InstallDir" of kBxApiInfoKey (HKEY_LOCAL_MACHINE), which answers
// WM_SETUPRESULT to hDlg; 1 when it started, else 0 (also for other modes and a missing
// directory).
int SetSAgentEx(CAgentControl& agentControl, int nMode, HWND hDlg);

// The setup program's command line for a program path, window, message and mode (1 on, 0 off).
// The program path is quoted.
std::wstring SetupCommandLine(const std::wstring& strProgram, HWND hWnd, UINT uMsg, int nMode);

}  // namespace pm
