// pmstat.exe of the bin folder run as a child process with its standard output and error on
// pipes of their own: to the end, or followed line by line and killed (--watch).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "shared/win_util.h"

namespace pmstattest {

// Lines of a text, without their "\r\n" or "\n" ends; a last line without an end is left out
// when bCompleteOnly is set (it may still be growing).
std::vector<std::string> SplitLines(const std::string& strText, bool bCompleteOnly = false);

class CPmstatProcess {
public:
    CPmstatProcess() = default;
    ~CPmstatProcess();  // kills the process when it still runs
    CPmstatProcess(const CPmstatProcess&) = delete;
    CPmstatProcess& operator=(const CPmstatProcess&) = delete;

    // Starts pmstat.exe with the arguments (each quoted). False when it cannot be started.
    bool Start(const std::vector<std::wstring>& vecArgs);
    // Waits until the standard output holds at least nLines complete lines, the process ends or
    // dwTimeoutMs pass; returns the complete lines.
    std::vector<std::string> WaitForLines(size_t nLines, DWORD dwTimeoutMs);
    // Waits for the end; false (and the process killed) when it did not end in time.
    bool WaitForExit(DWORD dwTimeoutMs);
    void Kill();

    DWORD ExitCode() const { return m_dwExitCode; }  // 0xFFFFFFFF until it ended
    const std::string& Out() const { return m_strOut; }
    const std::string& Err() const { return m_strErr; }

private:
    // Takes what both pipes hold now; true when anything came.
    bool Pump();

    pm::CScopedKernelHandle m_hProcess;
    pm::CScopedKernelHandle m_hOut;
    pm::CScopedKernelHandle m_hErr;
    std::string m_strOut;
    std::string m_strErr;
    DWORD m_dwExitCode = 0xFFFFFFFF;
};

// A run to the end: exit code (0xDEAD when it had to be killed), outputs and the time it took.
struct PmstatRun {
    DWORD dwExitCode = 0xFFFFFFFF;
    std::string strOut;
    std::string strErr;
    DWORD dwElapsedMs = 0;
};
PmstatRun RunPmstat(const std::vector<std::wstring>& vecArgs, DWORD dwTimeoutMs = 30000);

}  // namespace pmstattest
