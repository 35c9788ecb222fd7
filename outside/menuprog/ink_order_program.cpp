// Stand-in for the driver's ink order program (VKINKORD.EXE), started by the tray menu
// ("/MENU" and the printer's switches in a parameter file) and by the monitoring library's ink
// order check (an order request file: "/A", "/T", "/P", "/D", "/M", "/O", "/L", "/N", "/IC"). A
// menu start is recorded as every menu program records it (menu_start.h); an order request, read
// and deleted the same way, in %ProgramData%\PmSim\inkorder.log instead:
//   VKINKORD.EXE request "<path>" bytes=<n> zero-end=0|1 one-zero=0|1 "<text>"
//   VKINKORD.EXE order keyword="..." printer="..." driver="..." model="..." port="..." remain="..." colours="..." codes="..." lines=<n> file-left=0|1
// Controlled through HKCU\Software\VorekStandIn\InkOrder (outside/standin_control.h):
//   "HoldMutexMs" (DWORD): while it is not 0, the program holds the ink order dialog's mutex
//   ("/P " + the printer's target key name + "/M " + its own file name) as the real dialog does,
//   for at most that many milliseconds (records "mutex-held" and "mutex-released").
#include <windows.h>

#include <string>
#include <vector>

#include "outside/menuprog/menu_start.h"
#include "outside/request_lines.h"
#include "outside/standin_control.h"
#include "outside/standin_request.h"

namespace {

constexpr wchar_t kLog[] = L"inkorder.log";
constexpr wchar_t kControlKey[] = L"Software\\VorekStandIn\\InkOrder";
constexpr wchar_t kLocalTargets[] = L"Software\\VOREK\\HLX3\\HLXData\\VKLTarget";

// The name of the printer's local target key, its "Name" compared exactly as the ink order
// dialog compares it; empty when there is none.
std::wstring TargetKeyName(const std::wstring& strPrinterName) {
    HKEY hList = nullptr;
    if (strPrinterName.empty() || ::RegOpenKeyExW(HKEY_CURRENT_USER, kLocalTargets, 0, KEY_READ, &hList) != ERROR_SUCCESS) {
        return {};
    }
    std::wstring strFound;
    for (DWORD dwIndex = 0; strFound.empty(); ++dwIndex) {
        wchar_t szName[261] = {};
        DWORD cchName = 261;
        if (::RegEnumKeyExW(hList, dwIndex, szName, &cchName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        wchar_t szValue[300] = {};
        DWORD cbValue = sizeof(szValue) - sizeof(wchar_t);
        DWORD dwType = 0;
        if (::RegGetValueW(hList, szName, L"Name", RRF_RT_REG_SZ, &dwType, szValue, &cbValue) == ERROR_SUCCESS &&
            strPrinterName == szValue) {
            strFound = szName;
        }
    }
    ::RegCloseKey(hList);
    return strFound;
}

// The real program now calls the monitoring library's PrRenvoPopUp with the values of the
// request, which shows the ink order dialog; the stand-in does not call back yet.
void ShowOrderDialog(const std::vector<standin::RequestLine>&) {}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR pszCommandLine, int) {
    const std::wstring strProgram = standin::ModuleName(nullptr);
    const std::wstring strCommand = pszCommandLine != nullptr ? pszCommandLine : L"";

    // An order request is told by its first line "/A"; it is recorded as it was handed over,
    // read line by line as its format is, and deleted.
    pm::CCommandRecord outer;
    outer.Parse(strCommand);
    std::wstring strText, strPath;
    std::vector<standin::RequestLine> vecLines;
    if (!outer.m_szParamFile.empty() && pm::ReadParamFile(outer.m_szParamFile, strText, strPath)) {
        vecLines = standin::ParseRequestLines(strText);
    }

    std::wstring strPrinterName;
    if (!vecLines.empty() && vecLines.front().strName == L"A") {
        using standin::Quoted;
        using standin::RequestValue;
        standin::RecordRequestFile(kLog, strProgram, strPath);
        pm::DeleteParamFile(strPath);
        strPrinterName = RequestValue(vecLines, L"P");
        standin::AppendLogLine(kLog, strProgram + L" order keyword=" + Quoted(RequestValue(vecLines, L"T")) +
                                         L" printer=" + Quoted(strPrinterName) + L" driver=" +
                                         Quoted(RequestValue(vecLines, L"D")) + L" model=" +
                                         Quoted(RequestValue(vecLines, L"M")) + L" port=" +
                                         Quoted(RequestValue(vecLines, L"O")) + L" remain=" +
                                         Quoted(RequestValue(vecLines, L"L")) + L" colours=" +
                                         Quoted(RequestValue(vecLines, L"N")) + L" codes=" +
                                         Quoted(RequestValue(vecLines, L"IC")) + L" lines=" +
                                         std::to_wstring(vecLines.size()) + L" file-left=" +
                                         (pm::FileExists(strPath) ? L"1" : L"0"));
    } else {
        strPrinterName = menuprog::RecordStart(strProgram, strCommand).m_szPrinterName;
    }

    const DWORD dwHoldMs = standin::CControlKey(kControlKey).ReadDword(L"HoldMutexMs", 0);
    if (dwHoldMs != 0 && !strPrinterName.empty()) {
        const std::wstring strKeyName = TargetKeyName(strPrinterName);
        if (strKeyName.empty()) {
            standin::AppendLogLine(kLog, strProgram + L" no-target-entry " + standin::Quoted(strPrinterName));
        } else {
            standin::HoldMutex(kLog, strProgram, L"/P " + strKeyName + L"/M " + strProgram, kControlKey, L"HoldMutexMs",
                               dwHoldMs);
        }
    }
    ShowOrderDialog(vecLines);
    return 0;
}
