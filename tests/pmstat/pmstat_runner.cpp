/*
 * Runs pmstat.exe as a child process and collects its standard output and error through two pipes.
 * Start launches it, and Pump moves whatever the pipes hold into two strings without blocking.
 * WaitForLines and WaitForExit call Pump again and again while they wait, so the child does not
 * stall on a full pipe. Kill ends a child that is still running, on a timeout or from the
 * destructor. RunPmstat joins these steps into one call.
 */
#include "tests/pmstat/pmstat_runner.h"

#include "tests/support/test_support.h"

namespace pmstattest {

namespace {

// Stands for a run that was ended from here, both as the code given to TerminateProcess and as the
// result of a timed-out RunPmstat.
constexpr DWORD kKilledExitCode = 0xDEAD;

bool DrainPipe(HANDLE hPipe, std::string& strOutput) {
    DWORD dwAvailable = 0;
    // ReadFile on an empty pipe would block until the child writes, so it is called only when Peek
    // reports waiting bytes. Once the child is gone and the pipe is empty, Peek fails and this
    // returns false as well.
    if (hPipe == nullptr || !::PeekNamedPipe(hPipe, nullptr, 0, nullptr, &dwAvailable, nullptr) || dwAvailable == 0) {
        return false;
    }
    char buffer[4096];
    DWORD dwRead = 0;
    if (!::ReadFile(hPipe, buffer, sizeof(buffer), &dwRead, nullptr) || dwRead == 0) return false;
    strOutput.append(buffer, dwRead);
    return true;
}

// A pipe whose write end the child inherits.
bool MakePipe(pm::CScopedKernelHandle& readEnd, pm::CScopedKernelHandle& writeEnd) {
    SECURITY_ATTRIBUTES security{sizeof(security), nullptr, TRUE};
    HANDLE hRead = nullptr, hWrite = nullptr;
    if (!::CreatePipe(&hRead, &hWrite, &security, 0)) return false;
    readEnd.Reset(hRead);
    writeEnd.Reset(hWrite);
    // CreatePipe made both ends inheritable; the read end is taken back so that the child gets
    // only the end it writes to.
    return ::SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0) != FALSE;
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& strText, bool bCompleteOnly) {
    std::vector<std::string> vecLines;
    size_t nStart = 0;
    while (nStart < strText.size()) {
        const size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos) {
            // For "a\r\nb" this decides whether "b" counts: the result is "a" alone with
            // bCompleteOnly, otherwise "a" and "b". A final line break adds no empty line.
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

CPmstatProcess::~CPmstatProcess() { Kill(); }

bool CPmstatProcess::Start(const std::vector<std::wstring>& vecArgs) {
    pm::CScopedKernelHandle outWrite, errWrite;
    if (!MakePipe(m_hOut, outWrite) || !MakePipe(m_hErr, errWrite)) return false;
    std::wstring strCommand = pmtest::QuoteArg(pmtest::BinDir() + L"\\pmstat.exe");
    for (const std::wstring& strArg : vecArgs) strCommand += L" " + pmtest::QuoteArg(strArg);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite.Get();
    startup.hStdError = errWrite.Get();
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line, so it gets the string's own buffer.
    // Inheritance must be TRUE for the child to receive the pipe handles.
    if (!::CreateProcessW(nullptr, strCommand.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    m_hProcess.Reset(process.hProcess);
    return true;  // the write ends close here: the pipes end when the child ends
}

bool CPmstatProcess::Pump() {
    bool bAny = false;
    while (DrainPipe(m_hOut.Get(), m_strOut)) bAny = true;
    while (DrainPipe(m_hErr.Get(), m_strErr)) bAny = true;
    return bAny;
}

std::vector<std::string> CPmstatProcess::WaitForLines(size_t nLines, DWORD dwTimeoutMs) {
    const ULONGLONG qwDeadline = ::GetTickCount64() + dwTimeoutMs;
    for (;;) {
        Pump();
        std::vector<std::string> vecLines = SplitLines(m_strOut, true);
        // After the deadline the lines found so far are returned, so callers must check the count.
        if (vecLines.size() >= nLines || ::GetTickCount64() > qwDeadline) return vecLines;
        if (m_hProcess.IsValid() && ::WaitForSingleObject(m_hProcess.Get(), 20) == WAIT_OBJECT_0) {
            // The child may have written between the last Pump and its end. The process handle
            // stays open here, so WaitForExit can still fetch the exit code.
            Pump();
            return SplitLines(m_strOut, true);
        }
    }
}

bool CPmstatProcess::WaitForExit(DWORD dwTimeoutMs) {
    if (!m_hProcess.IsValid()) return false;
    const ULONGLONG qwDeadline = ::GetTickCount64() + dwTimeoutMs;
    for (;;) {
        if (Pump()) continue;
        if (::WaitForSingleObject(m_hProcess.Get(), 10) == WAIT_OBJECT_0) {
            Pump();
            ::GetExitCodeProcess(m_hProcess.Get(), &m_dwExitCode);
            m_hProcess.Reset();
            return true;
        }
        if (::GetTickCount64() > qwDeadline) {
            Kill();
            return false;
        }
    }
}

void CPmstatProcess::Kill() {
    if (!m_hProcess.IsValid()) return;
    ::TerminateProcess(m_hProcess.Get(), kKilledExitCode);
    ::WaitForSingleObject(m_hProcess.Get(), 5000);
    Pump();
    ::GetExitCodeProcess(m_hProcess.Get(), &m_dwExitCode);
    m_hProcess.Reset();
}

PmstatRun RunPmstat(const std::vector<std::wstring>& vecArgs, DWORD dwTimeoutMs) {
    PmstatRun run;
    CPmstatProcess process;
    const ULONGLONG qwStart = ::GetTickCount64();
    // If the start fails, the result keeps its default values.
    if (!process.Start(vecArgs)) return run;
    if (!process.WaitForExit(dwTimeoutMs)) run.dwExitCode = kKilledExitCode;
    else run.dwExitCode = process.ExitCode();
    run.dwElapsedMs = static_cast<DWORD>(::GetTickCount64() - qwStart);
    run.strOut = process.Out();
    run.strErr = process.Err();
    return run;
}

}  // namespace pmstattest
