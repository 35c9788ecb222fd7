#include "consumables/request_launch.h"

#include <windows.h>

#include "shared/param_file.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace pm {

bool LaunchWithRequestFile(const std::wstring& strProgram, const std::wstring& strText, CTraceScope& trace) {
    if (strProgram.empty()) {
        trace.Write(L"Error : no program\n");
        return false;
    }
    std::wstring strFile;
    if (!WriteParamFileText(strText, true, strFile)) {
        trace.Write(L"Error : the request file cannot be written\n");
        return false;
    }
    std::wstring strCommand = L"\"" + strProgram + L"\" /FU \"" + strFile + L"\"";
    trace.Write(L"CmdLine = %s\n", strCommand.c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(strProgram.c_str(), strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        trace.Write(L"Error : CreateProcess(%s) : %u\n", strProgram.c_str(), static_cast<unsigned>(::GetLastError()));
        DeleteParamFile(strFile);
        return false;
    }
    CScopedKernelHandle thread(process.hThread);
    CScopedKernelHandle processHandle(process.hProcess);
    return true;
}

}  // namespace pm
