// Stand-in for the driver's ink monitor program (VKINKMON.EXE, install information
// "INKMONITOR_NAME"): started by the monitoring library with "/FU" naming its parameter file
// ("/PPOP", "/p", "/d", "/o", "/m", "/PS", "/X", one per line). It records the file as it was
// handed over, reads it line by line as its format is, deletes it, "shows" the pop-up while holding the mutex of that printer and ink (the printer
// name with forward slashes for backslashes, then the ink index in two digits), and exits 0.
//
// Records, in %ProgramData%\PmSim\inkmonitor.log (outside/standin_log.h), one line each:
//   VKINKMON.EXE run "<command line>"
//   VKINKMON.EXE request "<path>" bytes=<n> zero-end=0|1 one-zero=0|1 "<text>"
//   VKINKMON.EXE popup printer="..." driver="..." port="..." model="..." kind="..." ink="..." lines=<n> file-left=0|1
//   VKINKMON.EXE mutex-held "<name>"  /  mutex-released "<name>"
// Controlled through HKCU\Software\VorekStandIn\InkMonitor (outside/standin_control.h):
//   "ShowMs" (DWORD): how long the pop-up shows at most (default 0); setting it to 0 while the
//   pop-up shows ends it.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "outside/request_lines.h"
#include "outside/standin_control.h"
#include "outside/standin_log.h"
#include "outside/standin_request.h"
#include "shared/param_file.h"
#include "shared/win_util.h"

namespace {

constexpr wchar_t kLog[] = L"inkmonitor.log";
constexpr wchar_t kControlKey[] = L"Software\\VorekStandIn\\InkMonitor";

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR pszCommandLine, int) {
    using standin::Quoted;
    const std::wstring strProgram = standin::ModuleName(nullptr);
    const std::wstring strCommand = pszCommandLine != nullptr ? pszCommandLine : L"";
    standin::AppendLogLine(kLog, strProgram + L" run " + Quoted(strCommand));

    pm::CCommandRecord outer;
    outer.Parse(strCommand);
    std::wstring strText, strPath;
    if (outer.m_szParamFile.empty() || !pm::ReadParamFile(outer.m_szParamFile, strText, strPath)) {
        standin::AppendLogLine(kLog, strProgram + L" no-request");
        return 1;
    }
    standin::RecordRequestFile(kLog, strProgram, strPath);
    const std::vector<standin::RequestLine> vecLines = standin::ParseRequestLines(strText);
    pm::DeleteParamFile(strPath);
    using standin::RequestValue;
    const std::wstring strPrinter = RequestValue(vecLines, L"p");
    const std::wstring strInk = RequestValue(vecLines, L"X");
    standin::AppendLogLine(kLog, strProgram + L" popup printer=" + Quoted(strPrinter) + L" driver=" +
                                     Quoted(RequestValue(vecLines, L"d")) + L" port=" +
                                     Quoted(RequestValue(vecLines, L"o")) + L" model=" +
                                     Quoted(RequestValue(vecLines, L"m")) + L" kind=" +
                                     Quoted(RequestValue(vecLines, L"PS")) + L" ink=" + Quoted(strInk) + L" lines=" +
                                     std::to_wstring(vecLines.size()) + L" file-left=" +
                                     (pm::FileExists(strPath) ? L"1" : L"0"));

    std::wstring strMutex = strPrinter;
    std::replace(strMutex.begin(), strMutex.end(), L'\\', L'/');
    strMutex += strInk;
    const DWORD dwShowMs = standin::CControlKey(kControlKey).ReadDword(L"ShowMs", 0);
    standin::HoldMutex(kLog, strProgram, strMutex, kControlKey, L"ShowMs", dwShowMs);
    return 0;
}
