// Stand-in for the agent control library of the bidirectional stack (core/agent_api.h), built as
// VKSAGENT.DLL with all four entry points and VKSAGENTPART.DLL without CheckSAgent
// (outside/agent/CMakeLists.txt).
//
// The agent's state and the controls live in the registry, read at every call, so that tests set
// and read them from outside:
//   HKEY_CURRENT_USER\Software\VorekStandIn\Agent
//     "State"            DWORD, the agent state CheckSAgent reports (0 stopped, 1 running,
//                        2 running idle, 3 not installed). Absent: not installed (3).
//     "InstallResult", "StartResult", "CheckResult", "UninstallResult"
//                        DWORD read as int: what the entry point returns (default 0). Only a
//                        call that returns 0 changes the state.
//     "Delay"            DWORD, milliseconds every entry point waits before it answers.
//     "Fault"            DWORD, not 0: every entry point raises an access violation.
//     "Calls"            REG_SZ, one line per call appended: "<entry> <driver>[ <flag>]\n".
// Effects of a successful call: InstallSAgent makes an absent state 0; StartSAgent sets the
// state to 1 (flag not 0) or 0, and fails with -3 when the agent is not installed;
// UninstallSAgent removes the state.
#include <windows.h>

#include <string>
#include <vector>

#include "core/bid/agent_api.h"
#include "outside/standin_control.h"

namespace {

constexpr wchar_t kControlKey[] = L"Software\\VorekStandIn\\Agent";
constexpr int kNotInstalled = -3;

bool TryReadControl(const wchar_t* pszName, DWORD& dwValue) {
    return standin::CControlKey(kControlKey).TryReadDword(pszName, dwValue);
}

DWORD ReadControl(const wchar_t* pszName, DWORD dwDefault) {
    return standin::CControlKey(kControlKey).ReadDword(pszName, dwDefault);
}

void WriteState(DWORD dwState) { standin::CControlKey(kControlKey).WriteDword(L"State", dwState); }

void DeleteState() { standin::CControlKey(kControlKey).DeleteValue(L"State"); }

void AppendCall(const std::wstring& strLine) { standin::CControlKey(kControlKey).AppendLine(L"Calls", strLine); }

std::wstring Widen(const char* psz) {
    if (psz == nullptr) return L"(null)";
    const int n = ::MultiByteToWideChar(CP_ACP, 0, psz, -1, nullptr, 0);
    if (n <= 0) return L"";
    std::wstring str(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, psz, -1, str.data(), n);
    str.resize(static_cast<size_t>(n - 1));
    return str;
}

// Common start of every entry point: log the call, wait, fault when told to ("Fault" 1: an access
// violation that escapes; 2: one the library handles itself, IsBadReadPtr on an unmapped
// address); the configured result.
int Enter(const wchar_t* pszEntry, const char* pszDriver, const std::wstring& strExtra, const wchar_t* pszResult) {
    AppendCall(std::wstring(pszEntry) + L" " + Widen(pszDriver) + strExtra);
    const DWORD dwDelay = ReadControl(L"Delay", 0);
    if (dwDelay != 0) ::Sleep(dwDelay);
    const DWORD dwFault = ReadControl(L"Fault", 0);
    if (dwFault == 1) {
        *static_cast<volatile int*>(nullptr) = 0;
    } else if (dwFault == 2) {
        ::IsBadReadPtr(reinterpret_cast<const void*>(static_cast<ULONG_PTR>(0x10)), sizeof(int));
    }
    return static_cast<int>(ReadControl(pszResult, 0));
}

}  // namespace

extern "C" {

int __cdecl InstallSAgent(const char* pszDriverName) {
    const int nResult = Enter(L"InstallSAgent", pszDriverName, L"", L"InstallResult");
    DWORD dwState = 0;
    if (nResult == 0 && !TryReadControl(L"State", dwState)) WriteState(pm::SAGENT_STATE_STOPPED);
    return nResult;
}

int __cdecl StartSAgent(const char* pszDriverName, int nFlag) {
    int nResult = Enter(L"StartSAgent", pszDriverName, L" " + std::to_wstring(nFlag), L"StartResult");
    if (nResult != 0) return nResult;
    DWORD dwState = 0;
    if (!TryReadControl(L"State", dwState)) return kNotInstalled;
    WriteState(nFlag != 0 ? pm::SAGENT_STATE_RUNNING : pm::SAGENT_STATE_STOPPED);
    return 0;
}

int __cdecl CheckSAgent(const char* pszDriverName, int* pnState) {
    const int nResult = Enter(L"CheckSAgent", pszDriverName, L"", L"CheckResult");
    if (nResult == 0 && pnState != nullptr) {
        *pnState = static_cast<int>(ReadControl(L"State", static_cast<DWORD>(pm::SAGENT_STATE_NOT_INSTALLED)));
    }
    return nResult;
}

int __cdecl UninstallSAgent(const char* pszDriverName) {
    const int nResult = Enter(L"UninstallSAgent", pszDriverName, L"", L"UninstallResult");
    if (nResult == 0) DeleteState();
    return nResult;
}

}  // extern "C"
