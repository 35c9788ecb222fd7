// Stand-in for the programs the tray menu starts: the ink order program (VKINKORD.EXE), the
// driver update program (VKDRVUPD.EXE) and the online support program (VKSUPPORT.EXE), all built
// from this source. Each records how it was started and exits 0; a parameter file named by "/FU"
// is read, recorded and deleted, as its reader must.
//
// Records, in %ProgramData%\PmSim\programs.log (outside/standin_log.h), one line each:
//   <PROGRAM> run "<command line>"
//   <PROGRAM> parameter-file "<path>" "<text>"
//   <PROGRAM> identity printer="..." model="..." driver="..." port="..." file-left=0|1
#include <windows.h>

#include <string>

#include "outside/standin_log.h"
#include "shared/param_file.h"
#include "shared/win_util.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR pszCommandLine, int) {
    const std::wstring strProgram = standin::ModuleName(nullptr);
    const std::wstring strCommand = pszCommandLine != nullptr ? pszCommandLine : L"";
    standin::AppendLogLine(L"programs.log", strProgram + L" run " + standin::Quoted(strCommand));

    pm::CCommandRecord outer;
    outer.Parse(strCommand);
    if (outer.m_szParamFile.empty()) return 0;
    std::wstring strText, strPath;
    if (pm::ReadParamFile(outer.m_szParamFile, strText, strPath)) {
        standin::AppendLogLine(L"programs.log", strProgram + L" parameter-file " + standin::Quoted(strPath) + L" " +
                                                    standin::Quoted(strText));
    }
    pm::CCommandRecord record;
    pm::ParseCommandText(record, strCommand);
    const bool bLeft = !strPath.empty() && pm::FileExists(strPath);
    standin::AppendLogLine(L"programs.log", strProgram + L" identity printer=" + standin::Quoted(record.m_szPrinterName) +
                                                L" model=" + standin::Quoted(record.m_szModelID) +
                                                L" driver=" + standin::Quoted(record.m_szDriverName) +
                                                L" port=" + standin::Quoted(record.m_szPortName) +
                                                L" file-left=" + (bLeft ? L"1" : L"0"));
    return 0;
}
