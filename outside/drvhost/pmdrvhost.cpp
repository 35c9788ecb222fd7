// The printer driver's monitor, played for tests and the demo: while "a job prints" it holds the
// shared monitor map that tells status windows the driver reads the status itself, drives the
// monitoring frame of pmcore.dll in the order a driver does, and prints every result.
//
//   pmdrvhost --printer NAME [--model ID] [--suffix TEXT] [--cycles N] [--period-ms MS]
//             [--until-ready] [--no-map] [--err-enable N] [--hold-ms MS] [--leave free|exit]
//             [--job ID] [--start-window]
//
// --job ID plays a driver that prints job ID: before its first read it starts the status window
// host (the install information's "Q_SRUN") with a progress request for the job ("/J").
// --start-window starts the host with the driver's pop-up request ("/A") whenever a read decides
// a pop-up that the read before did not. Both hand the printer's identity in a parameter file.
//
// --leave plays a host that never calls PrMonitoringEnd: "free" unloads pmcore.dll while the
// frame still holds its library pin and channel, reports whether the bidirectional library is
// still loaded, then runs the frame once more on a new load; "exit" ends the process with
// pmcore.dll loaded and pinned.
//
// Exit code: 0 the frame ran, 1 the frame could not start or find a channel, 3 usage.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "outside/drvhost/frame_exports.h"
#include "settings/com_status.h"
#include "shared/command_line.h"
#include "shared/install_info.h"
#include "shared/model_profile.h"
#include "shared/param_file.h"
#include "shared/win_util.h"

namespace {

constexpr int kSimpleReady = 1;  // the simple status number of a ready printer

struct Options {
    std::wstring strPrinter;
    std::wstring strModel;        // default: the driver's install information "ModelID"
    std::wstring strSuffix;       // default: the printer name
    int nCycles = 20;
    int nPeriodMs = -1;           // default: what PrGetTimerValue answers, in seconds
    bool bUntilReady = false;     // stop once the printer is ready again after printing
    bool bMap = true;
    int nErrEnable = 1;
    int nHoldMs = 0;              // keep the map this long after the last read
    std::wstring strLeave;        // "free" or "exit": leave without PrMonitoringEnd
    std::wstring strJob;          // the job being printed: a progress request at the start
    bool bStartWindow = false;    // start the status window when a read decides a pop-up
};

void Usage() {
    std::fputs("usage: pmdrvhost --printer NAME [--model ID] [--suffix TEXT] [--cycles N] [--period-ms MS]\n"
               "                 [--until-ready] [--no-map] [--err-enable N] [--hold-ms MS] [--leave free|exit]\n"
               "                 [--job ID] [--start-window]\n",
               stderr);
}

bool ParseNumber(const wchar_t* psz, int nMin, int nMax, int& nValue) {
    wchar_t* pEnd = nullptr;
    const long n = std::wcstol(psz, &pEnd, 10);
    if (pEnd == psz || *pEnd != L'\0' || n < nMin || n > nMax) return false;
    nValue = static_cast<int>(n);
    return true;
}

bool ParseOptions(int argc, wchar_t** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring strArg = argv[i];
        const bool bHasValue = i + 1 < argc;
        if (strArg == L"--until-ready") {
            options.bUntilReady = true;
        } else if (strArg == L"--no-map") {
            options.bMap = false;
        } else if (strArg == L"--start-window") {
            options.bStartWindow = true;
        } else if (!bHasValue) {
            return false;
        } else if (strArg == L"--printer") {
            options.strPrinter = argv[++i];
        } else if (strArg == L"--model") {
            options.strModel = argv[++i];
        } else if (strArg == L"--suffix") {
            options.strSuffix = argv[++i];
        } else if (strArg == L"--cycles") {
            if (!ParseNumber(argv[++i], 1, 100000, options.nCycles)) return false;
        } else if (strArg == L"--period-ms") {
            if (!ParseNumber(argv[++i], 0, 3600000, options.nPeriodMs)) return false;
        } else if (strArg == L"--err-enable") {
            if (!ParseNumber(argv[++i], -1000, 1000, options.nErrEnable)) return false;
        } else if (strArg == L"--hold-ms") {
            if (!ParseNumber(argv[++i], 0, 3600000, options.nHoldMs)) return false;
        } else if (strArg == L"--job") {
            int nJob = 0;
            if (!ParseNumber(argv[++i], 1, 0x7FFFFFFF, nJob)) return false;
            options.strJob = std::to_wstring(nJob);
        } else if (strArg == L"--leave") {
            options.strLeave = argv[++i];
            if (options.strLeave != L"free" && options.strLeave != L"exit") return false;
        } else {
            return false;
        }
    }
    return !options.strPrinter.empty();
}

std::string Narrow(const std::wstring& strText) {
    std::string strAnsi;
    pm::WideToAnsi(strText, strAnsi);
    return strAnsi;
}

// The map a status window looks for: "Q_HLXS_" + suffix with every '\' turned into '/'.
std::wstring MonitorMapName(std::wstring strSuffix) {
    for (wchar_t& c : strSuffix) {
        if (c == L'\\') c = L'/';
    }
    return L"Q_HLXS_" + strSuffix;
}

// Starts the status window host for the printer with the extra switch; prints what it did.
void StartStatusWindow(const Options& options, const std::wstring& strDriver, const std::wstring& strPort,
                       const std::wstring& strModel, const std::wstring& strExtra) {
    std::wstring strHost;
    if (!pm::LocateHostProgram(strDriver, options.strPrinter, L"Q_SRUN", L"QRUN2.EXE", strHost)) {
        std::printf("      no status window host is installed\n");
        return;
    }
    std::wstring strText;
    if (!pm::FormatHostSwitches(options.strPrinter, strPort, strModel, false, strText)) return;
    strText += strExtra;
    std::wstring strCommand;
    const bool bStarted = pm::StartWithParamFile(strHost, strText, strCommand);
    std::printf("      status window host %s: %s\n", bStarted ? "started" : "NOT started", Narrow(strCommand).c_str());
    std::fflush(stdout);
}

int Run(const Options& options) {
    pm::CScopedPrinter printer = pm::OpenPrinterForUse(options.strPrinter);
    const std::string info = printer.IsValid() ? pm::GetPrinterInfo(printer.Get(), 2) : std::string();
    if (info.empty()) {
        std::fprintf(stderr, "printer \"%s\" is not known to the spooler\n", Narrow(options.strPrinter).c_str());
        return 3;
    }
    const auto* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    const std::wstring strDriver = pInfo->pDriverName ? pInfo->pDriverName : L"";
    const std::wstring strPort = pInfo->pPortName ? pInfo->pPortName : L"";
    std::wstring strModel = options.strModel;
    if (strModel.empty()) {
        strModel = pm::GetInstallInfoString(options.strPrinter, pm::HlxDriverKey(strDriver), L"ModelID");
    }

    pm::CScopedModule core(::LoadLibraryW(L"pmcore.dll"));
    drvhost::FrameExports frame;
    const char* pszMissing = "";
    if (!core.IsValid() || !frame.Bind(core.Get(), &pszMissing)) {
        std::fprintf(stderr, "pmcore.dll cannot be loaded (%lu) or lacks %s\n", ::GetLastError(), pszMissing);
        return 1;
    }

    std::printf("printer \"%s\", driver \"%s\", port \"%s\", model \"%s\"\n", Narrow(options.strPrinter).c_str(),
                Narrow(strDriver).c_str(), Narrow(strPort).c_str(), Narrow(strModel).c_str());
    pm::CScopedKernelHandle map;
    if (options.bMap) {
        const std::wstring strMap = MonitorMapName(options.strSuffix.empty() ? options.strPrinter : options.strSuffix);
        map.Reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, strMap.c_str()));
        std::printf("monitor map %s %s\n", Narrow(strMap).c_str(), map.IsValid() ? "held" : "NOT created");
    }

    int nResult = frame.pStart(nullptr, options.strPrinter.c_str(), strDriver.c_str(), strPort.c_str(),
                               strModel.c_str(), nullptr, nullptr, nullptr);
    std::printf("PrMonitoringStart = %d\n", nResult);
    if (nResult != 0) return 1;
    unsigned long dwChannel = 0;
    nResult = frame.pGetChannel(&dwChannel);
    std::printf("PrGetChannel = %d, channel %#lx\n", nResult, dwChannel);
    std::printf("PrCheckModelID = %d\n", frame.pCheckModel());
    int nNetwork = 0;
    const int nTimer = frame.pGetTimer(dwChannel, &nNetwork);
    std::printf("PrGetTimerValue = %d, network %d\n", nTimer, nNetwork);
    const DWORD dwPeriodMs = options.nPeriodMs >= 0 ? static_cast<DWORD>(options.nPeriodMs)
                                                     : static_cast<DWORD>(nTimer > 0 ? nTimer : 10) * 1000;
    std::fflush(stdout);

    if (!options.strJob.empty()) {
        std::wstring strJobSwitch;
        pm::AppendTextSwitch(strJobSwitch, pm::ESwitch::J, options.strJob);
        std::printf("job %s prints: the driver starts the status window as its progress meter\n",
                    Narrow(options.strJob).c_str());
        StartStatusWindow(options, strDriver, strPort, strModel, strJobSwitch);
    }
    bool bSeenPrinting = false;
    bool bPopupBefore = false;
    for (int nCycle = 1; nCycle <= options.nCycles; ++nCycle) {
        if (nCycle > 1) ::Sleep(dwPeriodMs);
        int bPopup = 0, bSound = 0, bPrinting = 0, nReal = 0, nSimple = 0;
        nResult = frame.pGetStatus(options.nErrEnable, &bPopup, &bSound, &bPrinting, &nReal, &nSimple);
        const DWORD dwComStatus = pm::ReadComStatus(options.strPrinter, strPort);
        std::printf("[%3d] PrGetStatus = %d, real %d, simple %d, printing %d, pop-up %d, sound %d, ComStatus %lu\n",
                    nCycle, nResult, nReal, nSimple, bPrinting, bPopup, bSound, dwComStatus);
        if (bPopup) std::printf("      pop-up: the driver starts the status window now\n");
        std::fflush(stdout);
        if (bPopup && !bPopupBefore && options.bStartWindow) {
            StartStatusWindow(options, strDriver, strPort, strModel, L"/A\n");
        }
        bPopupBefore = bPopup != 0;
        if (bPrinting == 2) bSeenPrinting = true;
        if (options.bUntilReady && bSeenPrinting && nResult == 1 && nSimple == kSimpleReady) break;
    }
    if (options.nHoldMs > 0) ::Sleep(static_cast<DWORD>(options.nHoldMs));
    if (options.strLeave == L"exit") {
        std::printf("leaving with pmcore.dll loaded, without PrMonitoringEnd\n");
        std::fflush(stdout);
        core.Release();  // stays loaded until the process ends
        return 0;
    }
    if (options.strLeave == L"free") {
        core.Reset();
        std::printf("pmcore.dll unloaded without PrMonitoringEnd; BXAPI.DLL %s\n",
                    ::GetModuleHandleW(L"BXAPI.DLL") != nullptr ? "still loaded" : "unloaded");
        // The process goes on: a new load runs the frame as before.
        core.Reset(::LoadLibraryW(L"pmcore.dll"));
        if (!core.IsValid() || !frame.Bind(core.Get(), &pszMissing)) {
            std::fprintf(stderr, "pmcore.dll cannot be loaded again (%lu)\n", ::GetLastError());
            return 1;
        }
        nResult = frame.pStart(nullptr, options.strPrinter.c_str(), strDriver.c_str(), strPort.c_str(),
                               strModel.c_str(), nullptr, nullptr, nullptr);
        const int nChannel = frame.pGetChannel(&dwChannel);
        int bPopup = 0, bSound = 0, bPrinting = 0, nReal = 0, nSimple = 0;
        const int nStatus = frame.pGetStatus(options.nErrEnable, &bPopup, &bSound, &bPrinting, &nReal, &nSimple);
        std::printf("again: PrMonitoringStart = %d, PrGetChannel = %d, PrGetStatus = %d, real %d\n", nResult, nChannel,
                    nStatus, nReal);
    }
    std::printf("PrMonitoringEnd = %d\n", frame.pEnd());
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return 3;
    }
    return Run(options);
}
