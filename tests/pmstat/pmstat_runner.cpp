/*
 * Starts pmstat.exe from the bin folder with each argument quoted and, for a run to the end,
 * collects exit code, elapsed time and both outputs.
 */
#include "tests/pmstat/pmstat_runner.h"

#include "tests/support/test_support.h"

namespace pmstattest {

bool CPmstatProcess::Start(const std::vector<std::wstring>& vecArgs) {
    std::wstring strCommand = pmtest::QuoteArg(pmtest::BinDir() + L"\\pmstat.exe");
    for (const std::wstring& strArg : vecArgs) strCommand += L" " + pmtest::QuoteArg(strArg);
    return CChildProcess::Start(strCommand, {}, ErrorOutput::Separate);
}

PmstatRun RunPmstat(const std::vector<std::wstring>& vecArgs, DWORD dwTimeoutMs) {
    PmstatRun run;
    CPmstatProcess process;
    const ULONGLONG qwStart = ::GetTickCount64();
    // After a failed start the exit code stays 0xFFFFFFFF and the outputs stay empty.
    if (!process.Start(vecArgs)) return run;
    run.dwExitCode = process.WaitForExit(dwTimeoutMs) ? process.ExitCode() : pmtest::kKilledExitCode;
    run.dwElapsedMs = static_cast<DWORD>(::GetTickCount64() - qwStart);
    run.strOut = process.Out();
    run.strErr = process.Err();
    return run;
}

}  // namespace pmstattest
