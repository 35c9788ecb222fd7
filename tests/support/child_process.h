// A child process of a test with its standard output and error on pipes: run to the end, or
// followed line by line while it runs and killed at the end.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "shared/win_util.h"

namespace pmtest {

// Variables set on top of this process's environment for a child: {name, value}.
using ChildEnvironment = std::vector<std::pair<std::wstring, std::wstring>>;

// Exit code of a child that was ended for running too long.
constexpr DWORD kKilledExitCode = 0xDEAD;

// Lines of a text, without their "\r\n" or "\n" ends; a last line without an end is left out
// when bCompleteOnly is set (it may still be growing).
std::vector<std::string> SplitLines(const std::string& strText, bool bCompleteOnly = false);

class CChildProcess {
public:
    // Where the standard error goes: into the standard output's pipe, or a pipe of its own.
    enum class ErrorOutput { Merged, Separate };

    CChildProcess() = default;
    ~CChildProcess();  // kills the process when it still runs
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts strCommandLine (the program path first, quoted as needed) with extraEnv set on top
    // of this process's environment. False when it cannot be started.
    bool Start(const std::wstring& strCommandLine, const ChildEnvironment& extraEnv = {},
               ErrorOutput errorOutput = ErrorOutput::Merged);
    // Waits until the standard output holds at least nLines complete lines, the process ends or
    // dwTimeoutMs pass; returns the complete lines.
    std::vector<std::string> WaitForLines(size_t nLines, DWORD dwTimeoutMs);
    // Waits until the standard output holds strText (at most dwTimeoutMs); false when it did not
    // come.
    bool WaitForOutput(const std::string& strText, DWORD dwTimeoutMs);
    // Waits for the end; false (and the process killed) when it did not end in time.
    bool WaitForExit(DWORD dwTimeoutMs);
    void Kill();

    DWORD ExitCode() const { return m_dwExitCode; }  // 0xFFFFFFFF until it ended
    const std::string& Out() const { return m_strOut; }
    const std::string& Err() const { return m_strErr; }

private:
    // Takes what the pipes hold now; true when anything came.
    bool Pump();
    // Reads the exit code and lets the process go.
    void Finish();

    pm::CScopedKernelHandle m_hProcess;
    pm::CScopedKernelHandle m_hOut;
    pm::CScopedKernelHandle m_hErr;
    std::string m_strOut;
    std::string m_strErr;
    DWORD m_dwExitCode = 0xFFFFFFFF;
};

// Result and output of a finished child process.
struct ProgramRun {
    DWORD exitCode = 0xFFFFFFFF;  // kKilledExitCode when it was ended for running too long
    std::string output;           // what it wrote to its standard output and error
};

// Runs strCommandLine (the program path first, quoted as needed) with extraEnv added to this
// process's environment, collecting its output; ends it after dwTimeoutMs.
ProgramRun RunProgram(const std::wstring& strCommandLine, const ChildEnvironment& extraEnv = {},
                      DWORD dwTimeoutMs = 30000);

}  // namespace pmtest
