// Stand-in for the status window host program QRUN2.EXE, which the tray program (and the
// monitoring library) start to open a printer's status window or its monitoring preferences:
//     QRUN2.EXE /FU "<parameter file>"
// It reads its switches and the parameter file they name (which it deletes, as every reader of a
// parameter file does) and opens what it was asked for (host_open.cpp).
//
// Records, in %ProgramData%\PmSim\host.log (outside/standin_log.h), one line each:
//   QRUN2.EXE run "<command line>"
//   QRUN2.EXE parameter-file "<path>" "<text>"          (when /FU names a readable file)
//   QRUN2.EXE parameter-file-left "<path>"               (when the file is still there afterwards)
//   QRUN2.EXE open status-window|preferences printer="..." port="..." model="..."
#include <windows.h>

#include <string>

#include "outside/host/host_open.h"
#include "outside/standin_log.h"
#include "shared/param_file.h"
#include "shared/win_util.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR pszCommandLine, int) {
    const std::wstring strCommand = pszCommandLine != nullptr ? pszCommandLine : L"";
    standin::AppendLogLine(L"host.log", L"QRUN2.EXE run " + standin::Quoted(strCommand));

    // The file is read once here for the record, then by the switch parser, which deletes it.
    pm::CCommandRecord outer;
    outer.Parse(strCommand);
    std::wstring strText, strPath;
    if (!outer.m_szParamFile.empty() && pm::ReadParamFile(outer.m_szParamFile, strText, strPath)) {
        standin::AppendLogLine(L"host.log", L"QRUN2.EXE parameter-file " + standin::Quoted(strPath) + L" " +
                                                standin::Quoted(strText));
    }
    pm::CCommandRecord request;
    pm::ParseCommandText(request, strCommand);
    if (!strPath.empty() && pm::FileExists(strPath)) {
        standin::AppendLogLine(L"host.log", L"QRUN2.EXE parameter-file-left " + standin::Quoted(strPath));
    }
    return host::OpenRequestedWindow(request);
}
