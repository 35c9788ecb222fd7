// pmstat: the console status tool of the package. Prints the decoded status of one printer,
// once or whenever it changes, as text or JSON, and tells the result by its exit code (see
// PmstatUsage). Every read runs on a worker thread and is given up after kReadBoundMs, so the
// tool never waits on the printer longer than that.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "pmstat/pmstat_options.h"
#include "pmstat/status_reader.h"
#include "pmstat/status_report.h"
#include "shared/json_writer.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace {

constexpr DWORD kReadBoundMs = 10000;

HANDLE g_hStop = nullptr;  // signalled by Ctrl+C, Ctrl+Break or closing the console

BOOL WINAPI ConsoleCtrlHandler(DWORD dwCtrlType) {
    switch (dwCtrlType) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            if (g_hStop != nullptr) ::SetEvent(g_hStop);
            return TRUE;
        default:
            return FALSE;
    }
}

// Writes UTF-8 text with "\r\n" line ends: to a console as wide text, to a file or pipe as
// bytes. False when the output is gone.
bool WriteOut(DWORD dwStdHandle, const std::string& strText) {
    std::string strBytes;
    strBytes.reserve(strText.size() + 16);
    for (char c : strText) {
        if (c == '\n') strBytes += '\r';
        strBytes += c;
    }
    const HANDLE hOut = ::GetStdHandle(dwStdHandle);
    if (hOut == nullptr || hOut == INVALID_HANDLE_VALUE) return false;
    DWORD dwMode = 0;
    if (::GetConsoleMode(hOut, &dwMode)) {
        const int nWide = ::MultiByteToWideChar(CP_UTF8, 0, strBytes.data(), static_cast<int>(strBytes.size()), nullptr, 0);
        std::wstring strWide(static_cast<size_t>(nWide > 0 ? nWide : 0), L'\0');
        if (nWide > 0) {
            ::MultiByteToWideChar(CP_UTF8, 0, strBytes.data(), static_cast<int>(strBytes.size()), strWide.data(), nWide);
        }
        DWORD dwWritten = 0;
        return strWide.empty() || ::WriteConsoleW(hOut, strWide.data(), static_cast<DWORD>(strWide.size()), &dwWritten, nullptr);
    }
    size_t nDone = 0;
    while (nDone < strBytes.size()) {
        DWORD dwWritten = 0;
        if (!::WriteFile(hOut, strBytes.data() + nDone, static_cast<DWORD>(strBytes.size() - nDone), &dwWritten, nullptr) ||
            dwWritten == 0) {
            return false;
        }
        nDone += dwWritten;
    }
    return true;
}

std::string LocalTimeText() {
    SYSTEMTIME time = {};
    ::GetLocalTime(&time);
    char sz[32];
    wsprintfA(sz, "%04u-%02u-%02u %02u:%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
              time.wSecond);
    return sz;
}

// Ends the program. A given-up read may still run inside the bidirectional library: the process
// then ends with ExitProcess, which stops that thread first, instead of returning through the
// static destructors while it might still use what they tear down.
int Finish(pm::CBoundedStatusReader& reader, int nExitCode) {
    if (reader.HasRunningGivenUpWorker()) {
        pm::CTraceScope trace(L"pmstat");
        trace.Write(L"A given-up read is still running : ExitProcess(%d)\n", nExitCode);
        ::ExitProcess(static_cast<UINT>(nExitCode));
    }
    return nExitCode;
}

int ReadOnce(pm::CBoundedStatusReader& reader, bool bJson) {
    pm::StatusReport report;
    reader.Read(report, nullptr);
    WriteOut(STD_OUTPUT_HANDLE, bJson ? pm::RenderStatusJson(report) + "\n" : pm::RenderStatusText(report));
    return Finish(reader, pm::StatusExitCodeOf(report));
}

int Watch(pm::CBoundedStatusReader& reader, bool bJson, int nSeconds) {
    pm::CTraceScope trace(L"pmstat Watch");
    pm::CScopedKernelHandle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stop.IsValid()) {
        trace.Write(L"Error : CreateEvent : %d\n", static_cast<int>(::GetLastError()));
        WriteOut(STD_ERROR_HANDLE, "pmstat: cannot wait for Ctrl+C\n");
        return pm::STATEXIT_USAGE;
    }
    g_hStop = stop.Get();
    ::SetConsoleCtrlHandler(ConsoleCtrlHandler, TRUE);

    std::optional<pm::StatusReport> lastShown;
    int nExitCode = pm::STATEXIT_UNREACHABLE;
    for (;;) {
        pm::StatusReport report;
        if (reader.Read(report, stop.Get()) == pm::CBoundedStatusReader::Outcome::Stopped) break;
        nExitCode = pm::StatusExitCodeOf(report);
        if (!lastShown || !(report == *lastShown)) {
            const std::string strTime = LocalTimeText();
            const std::string strLine =
                bJson ? pm::RenderStatusJson(report, strTime) : pm::RenderWatchLine(report, strTime);
            if (!WriteOut(STD_OUTPUT_HANDLE, strLine + "\n")) {
                trace.Write(L"Error : The output is gone : %d\n", static_cast<int>(::GetLastError()));
                break;
            }
            lastShown = std::move(report);
        }
        if (::WaitForSingleObject(stop.Get(), static_cast<DWORD>(nSeconds) * 1000) == WAIT_OBJECT_0) break;
    }
    ::SetConsoleCtrlHandler(ConsoleCtrlHandler, FALSE);
    g_hStop = nullptr;
    return Finish(reader, nExitCode);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    pm::CTraceScope trace(L"pmstat");
    std::vector<std::wstring> vecArgs;
    for (int i = 1; i < argc; ++i) vecArgs.emplace_back(argv[i]);

    pm::PmstatOptions options;
    std::string strError;
    if (!pm::ParsePmstatArgs(vecArgs, options, strError)) {
        trace.Write(L"Error : Command line : %S\n", strError.c_str());
        WriteOut(STD_ERROR_HANDLE, "pmstat: " + strError + "\n\n" + pm::PmstatUsage());
        return pm::STATEXIT_USAGE;
    }
    if (options.bHelp) {
        WriteOut(STD_OUTPUT_HANDLE, pm::PmstatUsage());
        return pm::STATEXIT_NORMAL;
    }

    pm::PrinterIdentity identity;
    pm::CScopedModule resource;
    std::wstring strIdentityError;
    if (pm::SetUpPrinterIdentity(options.strPrinter, identity, resource, strIdentityError) != pm::IdentityResult::Ok) {
        trace.Write(L"Error : Printer : %s\n", strIdentityError.c_str());
        WriteOut(STD_ERROR_HANDLE, "pmstat: " + pm::WideToUtf8(strIdentityError) + "\n");
        return pm::STATEXIT_USAGE;
    }

    pm::CBoundedStatusReader reader(identity, kReadBoundMs);
    return options.nWatchSeconds == 0 ? ReadOnce(reader, options.bJson)
                                      : Watch(reader, options.bJson, options.nWatchSeconds);
}
