/*
 * Runs a child process with its output redirected into pipes, gathers that output while the child
 * runs, and records how it ended. Start makes the pipes and the process; the waits then poll
 * through WaitUntil, and their checks call Pump, which moves what the pipes hold into m_strOut and
 * m_strErr without blocking. That pumping also keeps a talkative child going, since a full pipe
 * stalls its next write. A normal exit and a forced one both end in Finish, which drops the
 * process handle, so a valid m_hProcess means an end not yet recorded.
 */
#include "tests/support/child_process.h"

#include <cwchar>

#include "tests/support/test_support.h"

namespace pmtest {

namespace {

// This process's environment with extraEnv set on top, as a block for CreateProcessW.
std::wstring EnvironmentBlock(const ChildEnvironment& extraEnv) {
    std::vector<std::wstring> vecVars;
    if (wchar_t* pszBlock = ::GetEnvironmentStringsW()) {
        // The block is a run of null-terminated strings closed by an empty one, so length plus one
        // steps to the next string.
        for (const wchar_t* psz = pszBlock; *psz != L'\0'; psz += wcslen(psz) + 1) vecVars.emplace_back(psz);
        ::FreeEnvironmentStringsW(pszBlock);
    }
    for (const auto& [strName, strValue] : extraEnv) {
        // Windows ignores case in variable names, so an inherited Path has to go when extraEnv
        // brings PATH. Asking for '=' right after the name keeps PATHEXT in that case.
        std::erase_if(vecVars, [&](const std::wstring& strVar) {
            return strVar.size() > strName.size() && strVar[strName.size()] == L'=' &&
                   _wcsnicmp(strVar.c_str(), strName.c_str(), strName.size()) == 0;
        });
        vecVars.push_back(strName + L"=" + strValue);
    }
    std::wstring strBlock;
    for (const std::wstring& strVar : vecVars) {
        strBlock += strVar;
        strBlock += L'\0';
    }
    strBlock += L'\0';
    return strBlock;
}

// A pipe whose write end the child inherits.
bool MakePipe(pm::CScopedKernelHandle& readEnd, pm::CScopedKernelHandle& writeEnd) {
    SECURITY_ATTRIBUTES security{sizeof(security), nullptr, TRUE};
    HANDLE hRead = nullptr, hWrite = nullptr;
    if (!::CreatePipe(&hRead, &hWrite, &security, 0)) return false;
    readEnd.Reset(hRead);
    writeEnd.Reset(hWrite);
    // Only the write end is meant for the child, so the read end loses the inheritance that the
    // security attributes gave to both.
    return ::SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0) != FALSE;
}

// Appends what the pipe holds now; false when nothing was there.
bool DrainPipe(HANDLE hPipe, std::string& strOutput) {
    DWORD dwAvailable = 0;
    // ReadFile on an empty pipe would block until the child writes, which would break the time
    // limits of the waits; the peek asks first.
    if (hPipe == nullptr || !::PeekNamedPipe(hPipe, nullptr, 0, nullptr, &dwAvailable, nullptr) || dwAvailable == 0) {
        return false;
    }
    char buffer[4096];
    DWORD dwRead = 0;
    if (!::ReadFile(hPipe, buffer, sizeof(buffer), &dwRead, nullptr) || dwRead == 0) return false;
    strOutput.append(buffer, dwRead);
    return true;
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& strText, bool bCompleteOnly) {
    std::vector<std::string> vecLines;
    size_t nStart = 0;
    while (nStart < strText.size()) {
        const size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos) {
            // The text "a\r\nb" gives a and b, or a alone with bCompleteOnly.
            if (!bCompleteOnly) vecLines.push_back(strText.substr(nStart));
            break;
        }
        std::string strLine = strText.substr(nStart, nEnd - nStart);
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        vecLines.push_back(std::move(strLine));
        nStart = nEnd + 1;
    }
    return vecLines;
}

CChildProcess::~CChildProcess() { Kill(); }

bool CChildProcess::Start(const std::wstring& strCommandLine, const ChildEnvironment& extraEnv,
                          ErrorOutput errorOutput) {
    pm::CScopedKernelHandle outWrite, errWrite;
    if (!MakePipe(m_hOut, outWrite)) return false;
    if (errorOutput == ErrorOutput::Separate && !MakePipe(m_hErr, errWrite)) return false;

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite.Get();
    startup.hStdError = errorOutput == ErrorOutput::Separate ? errWrite.Get() : outWrite.Get();
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command-line buffer, so it gets a copy of its own.
    std::wstring strCommand = strCommandLine;
    std::wstring strEnvironment = EnvironmentBlock(extraEnv);
    // Handle inheritance has to be on for the child to receive the pipe ends, and the flag tells
    // Windows that the environment block holds wide characters.
    if (!::CreateProcessW(nullptr, strCommand.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                          strEnvironment.data(), nullptr, &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    m_hProcess.Reset(process.hProcess);
    return true;  // the write ends close here: the pipes end when the child ends
}

bool CChildProcess::Pump() {
    bool bAny = false;
    while (DrainPipe(m_hOut.Get(), m_strOut)) bAny = true;
    while (DrainPipe(m_hErr.Get(), m_strErr)) bAny = true;
    return bAny;
}

void CChildProcess::Finish() {
    // Both callers have waited on the process before this, so this takes the output it left behind
    // at its end.
    Pump();
    ::GetExitCodeProcess(m_hProcess.Get(), &m_dwExitCode);
    m_hProcess.Reset();
}

std::vector<std::string> CChildProcess::WaitForLines(size_t nLines, DWORD dwTimeoutMs) {
    WaitUntil(
        [&] {
            Pump();
            const bool bEnded = !m_hProcess.IsValid() || ::WaitForSingleObject(m_hProcess.Get(), 0) == WAIT_OBJECT_0;
            // The child may write and exit between the Pump above and the check of its handle; a
            // second Pump brings in those last lines.
            if (bEnded) Pump();
            return bEnded || SplitLines(m_strOut, true).size() >= nLines;
        },
        dwTimeoutMs);
    return SplitLines(m_strOut, true);
}

bool CChildProcess::WaitForOutput(const std::string& strText, DWORD dwTimeoutMs) {
    // Only the text or the time limit ends this wait, not the child's exit. The search covers
    // everything received so far, so text that came earlier matches at once.
    return WaitUntil(
        [&] {
            Pump();
            return m_strOut.find(strText) != std::string::npos;
        },
        dwTimeoutMs);
}

bool CChildProcess::WaitForExit(DWORD dwTimeoutMs) {
    // Also false for a process that never started or whose end is already recorded.
    if (!m_hProcess.IsValid()) return false;
    const bool bEnded = WaitUntil(
        [&] {
            Pump();
            return ::WaitForSingleObject(m_hProcess.Get(), 0) == WAIT_OBJECT_0;
        },
        dwTimeoutMs);
    if (!bEnded) {
        Kill();
        return false;
    }
    Finish();
    return true;
}

void CChildProcess::Kill() {
    if (!m_hProcess.IsValid()) return;
    ::TerminateProcess(m_hProcess.Get(), kKilledExitCode);
    ::WaitForSingleObject(m_hProcess.Get(), 5000);
    Finish();
}

ProgramRun RunProgram(const std::wstring& strCommandLine, const ChildEnvironment& extraEnv, DWORD dwTimeoutMs) {
    ProgramRun run;
    CChildProcess process;
    // A failed start leaves the exit code at 0xFFFFFFFF and the output empty.
    if (!process.Start(strCommandLine, extraEnv)) return run;
    // The result can be ignored: after a timeout the child has been killed, and the exit code
    // tells that.
    process.WaitForExit(dwTimeoutMs);
    run.exitCode = process.ExitCode();
    run.output = process.Out();
    return run;
}

}  // namespace pmtest
