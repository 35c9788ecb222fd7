// pmstat.exe of the bin folder run as a child process with its standard output and error on
// pipes of their own: to the end, or followed line by line and killed (--watch).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace pmstattest {

using pmtest::SplitLines;

class CPmstatProcess : public pmtest::CChildProcess {
public:
    // Starts pmstat.exe with the arguments (each quoted). False when it cannot be started.
    bool Start(const std::vector<std::wstring>& vecArgs);
};

// A run to the end: exit code (pmtest::kKilledExitCode when it had to be killed), outputs and
// the time it took.
struct PmstatRun {
    DWORD dwExitCode = 0xFFFFFFFF;
    std::string strOut;
    std::string strErr;
    DWORD dwElapsedMs = 0;
};
PmstatRun RunPmstat(const std::vector<std::wstring>& vecArgs, DWORD dwTimeoutMs = 30000);

}  // namespace pmstattest
