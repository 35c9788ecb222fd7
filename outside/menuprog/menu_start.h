// What every stand-in of a program the package starts records about its start, in
// %ProgramData%\PmSim\programs.log (outside/standin_log.h), one line each:
//   <PROGRAM> run "<command line>"
//   <PROGRAM> parameter-file "<path>" "<text>"
//   <PROGRAM> identity printer="..." model="..." driver="..." port="..." file-left=0|1
// A parameter file named by "/FU" is read, recorded and deleted, as its reader must.
#pragma once
#include <windows.h>

#include <string>

#include "outside/standin_log.h"
#include "shared/param_file.h"
#include "shared/win_util.h"

namespace menuprog {

// Records the start and returns the switches of the command line and its parameter file.
inline pm::CCommandRecord RecordStart(const std::wstring& strProgram, const std::wstring& strCommand) {
    standin::AppendLogLine(L"programs.log", strProgram + L" run " + standin::Quoted(strCommand));
    pm::CCommandRecord record;
    pm::CCommandRecord outer;
    outer.Parse(strCommand);
    if (outer.m_szParamFile.empty()) return record;
    std::wstring strText, strPath;
    if (pm::ReadParamFile(outer.m_szParamFile, strText, strPath)) {
        standin::AppendLogLine(L"programs.log", strProgram + L" parameter-file " + standin::Quoted(strPath) + L" " +
                                                    standin::Quoted(strText));
    }
    pm::ParseCommandText(record, strCommand);
    const bool bLeft = !strPath.empty() && pm::FileExists(strPath);
    standin::AppendLogLine(L"programs.log", strProgram + L" identity printer=" + standin::Quoted(record.m_szPrinterName) +
                                                L" model=" + standin::Quoted(record.m_szModelID) +
                                                L" driver=" + standin::Quoted(record.m_szDriverName) +
                                                L" port=" + standin::Quoted(record.m_szPortName) +
                                                L" file-left=" + (bLeft ? L"1" : L"0"));
    return record;
}

}  // namespace menuprog
