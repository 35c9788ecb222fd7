// Stand-in for the bidirectional stack's setup program bxapiset.exe. Asked to switch the
// background agent, it records what it was asked and answers the window that asked:
//   bxapiset /Act=Ch /BXP=A:NC /Ret=WM:<window, hex>;<message, hex> /Agt=On|Off
// It posts (message, wParam = 1 for On and 0 for Off, lParam = "Result") to the window and exits
// 0; a command line it does not understand (no /Act=Ch, no well-formed /Ret, /Agt neither On nor
// Off) posts nothing and exits 2.
//
// Records and controls, under HKEY_CURRENT_USER\Software\VorekStandIn\Setup:
//   written: "CommandLine" (REG_SZ, as the program got it), "Program" (REG_SZ, the first argument
//            as split by the command-line rules), "ArgCount" (DWORD), "Act", "BXP", "Agt"
//            (REG_SZ, the switch values), "Window" and "Message" (DWORD, parsed from /Ret),
//            "Posted" (DWORD, 1 when the answer was posted), "Runs" (DWORD, counted up).
//   read:    "Result" (DWORD, sent as lParam, default 0), "Delay" (DWORD, milliseconds to wait
//            before answering, default 0).
#include <windows.h>

#include <cwchar>
#include <string>

#include "outside/standin_control.h"

namespace {

constexpr wchar_t kControlKey[] = L"Software\\VorekStandIn\\Setup";

// The program's records and controls.
class CControlKey : public standin::CControlKey {
public:
    CControlKey() : standin::CControlKey(kControlKey) {}
};

// "/Name=value": the value when the argument is that switch (name compared without case).
bool SwitchValue(const wchar_t* pszArg, const wchar_t* pszName, std::wstring& strValue) {
    const size_t nName = std::wcslen(pszName);
    if (pszArg[0] != L'/' || _wcsnicmp(pszArg + 1, pszName, nName) != 0 || pszArg[1 + nName] != L'=') return false;
    strValue = pszArg + 2 + nName;
    return true;
}

// "WM:<hex>;<hex>".
bool ParseReturn(const std::wstring& strRet, HWND& hWnd, UINT& uMsg) {
    if (strRet.size() < 3 || _wcsnicmp(strRet.c_str(), L"WM:", 3) != 0) return false;
    const wchar_t* pszWindow = strRet.c_str() + 3;
    wchar_t* pszEnd = nullptr;
    const unsigned long ulWindow = std::wcstoul(pszWindow, &pszEnd, 16);
    if (pszEnd == pszWindow || *pszEnd != L';') return false;
    const wchar_t* pszMessage = pszEnd + 1;
    const unsigned long ulMessage = std::wcstoul(pszMessage, &pszEnd, 16);
    if (pszEnd == pszMessage || *pszEnd != L'\0') return false;
    // Window handles carry 32 significant bits; they are sign-extended back.
    hWnd = reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<LONG>(ulWindow)));
    uMsg = static_cast<UINT>(ulMessage);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    CControlKey key;
    key.WriteDword(L"Runs", key.ReadDword(L"Runs", 0) + 1);
    key.WriteString(L"CommandLine", ::GetCommandLineW());
    key.WriteString(L"Program", argc > 0 ? argv[0] : L"");
    key.WriteDword(L"ArgCount", static_cast<DWORD>(argc));
    key.WriteDword(L"Posted", 0);

    std::wstring strAct, strBxp, strRet, strAgt;
    for (int i = 1; i < argc; ++i) {
        std::wstring strValue;
        if (SwitchValue(argv[i], L"Act", strValue)) strAct = strValue;
        else if (SwitchValue(argv[i], L"BXP", strValue)) strBxp = strValue;
        else if (SwitchValue(argv[i], L"Ret", strValue)) strRet = strValue;
        else if (SwitchValue(argv[i], L"Agt", strValue)) strAgt = strValue;
    }
    key.WriteString(L"Act", strAct);
    key.WriteString(L"BXP", strBxp);
    key.WriteString(L"Agt", strAgt);

    HWND hWnd = nullptr;
    UINT uMsg = 0;
    const bool bReturn = ParseReturn(strRet, hWnd, uMsg);
    key.WriteDword(L"Window", static_cast<DWORD>(reinterpret_cast<UINT_PTR>(hWnd)));
    key.WriteDword(L"Message", uMsg);
    const bool bOn = _wcsicmp(strAgt.c_str(), L"On") == 0;
    if (_wcsicmp(strAct.c_str(), L"Ch") != 0 || !bReturn || (!bOn && _wcsicmp(strAgt.c_str(), L"Off") != 0)) {
        return 2;
    }

    const DWORD dwDelay = key.ReadDword(L"Delay", 0);
    if (dwDelay != 0) ::Sleep(dwDelay);
    const LPARAM lResult = static_cast<LPARAM>(static_cast<int>(key.ReadDword(L"Result", 0)));
    const bool bPosted = ::PostMessageW(hWnd, uMsg, bOn ? 1 : 0, lResult) != FALSE;
    key.WriteDword(L"Posted", bPosted ? 1 : 0);
    return 0;
}
