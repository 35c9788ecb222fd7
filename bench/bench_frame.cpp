// Cost of one PrGetStatus call of the monitoring frame against a simulated printer that answers
// at once (read, decode, registry writes, pop-up decision), with pmcore's trace log off and on,
// and the cost of a trace scope while the log is off. Prints figures; never fails on a timing.
//
//   pmbench_frame [calls]      (run under Wine in a prefix with the sample package installed)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "outside/drvhost/frame_exports.h"
#include "outside/sample/sample_package.h"
#include "outside/simprinter/sim_control.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace {

constexpr wchar_t kTraceKey[] = L"Software\\Vorek\\HLX3";

double NowUs() {
    static LARGE_INTEGER s_frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1e6 / static_cast<double>(s_frequency.QuadPart);
}

void SetTraceSwitch(DWORD dwOn) {
    pm::CScopedRegKey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kTraceKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                          nullptr) == ERROR_SUCCESS) {
        ::RegSetValueExW(key.Get(), L"log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOn), sizeof(dwOn));
    }
}

struct Figures {
    double dMeanUs = 0;
    double dMedianUs = 0;
    double dP95Us = 0;
};

// Loads pmcore.dll (which reads the trace switch as it loads), runs the frame and times the reads.
bool MeasureFrame(int nCalls, Figures& figures) {
    pm::CScopedModule core(::LoadLibraryW(L"pmcore.dll"));
    drvhost::FrameExports frame;
    if (!core.IsValid() || !frame.Bind(core.Get())) return false;
    if (frame.pStart(nullptr, sample::kPrinterName, sample::kDriverName, L"LPT1:", sample::kModelId, nullptr, nullptr,
               nullptr) != 0 ||
        frame.pGetChannel(nullptr) != 0) {
        std::fprintf(stderr, "the frame does not start on %ls\n", sample::kPrinterName);
        return false;
    }
    std::vector<double> vecUs;
    vecUs.reserve(static_cast<size_t>(nCalls));
    for (int i = -nCalls / 10; i < nCalls; ++i) {  // the first tenth warms up
        int bPopup = 0, bSound = 0, bPrinting = 0, nReal = 0, nSimple = 0;
        const double dStart = NowUs();
        const int nResult = frame.pGetStatus(1, &bPopup, &bSound, &bPrinting, &nReal, &nSimple);
        const double dTook = NowUs() - dStart;
        if (nResult != 1 || nReal != 1) {
            std::fprintf(stderr, "unexpected status: result %d, real %d\n", nResult, nReal);
            frame.pEnd();
            return false;
        }
        if (i >= 0) vecUs.push_back(dTook);
    }
    frame.pEnd();
    double dSum = 0;
    for (double d : vecUs) dSum += d;
    std::sort(vecUs.begin(), vecUs.end());
    figures.dMeanUs = dSum / static_cast<double>(vecUs.size());
    figures.dMedianUs = vecUs[vecUs.size() / 2];
    figures.dP95Us = vecUs[vecUs.size() * 95 / 100];
    return true;
}

// A trace scope with one line while the log is off.
double TraceOffNsPerScope() {
    pm::CTraceLog::SetOn(false);
    constexpr int kScopes = 10000000;
    const double dStart = NowUs();
    for (int i = 0; i < kScopes; ++i) {
        pm::CTraceScope trace(L"Bench");
        trace.Write(L"value %d\n", i);
    }
    return (NowUs() - dStart) * 1000.0 / kScopes;
}

}  // namespace

int main(int argc, char** argv) {
    const int nCalls = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    ::SetEnvironmentVariableW(L"PMSIM_INSTANCE", L"pmbench_frame");
    sim::CSimControl sim;
    if (!sim.PutPrinter(sim::SampleConfig("VOREK VK-S700", "LPT1:", false), sim::ReadyState())) {
        std::fprintf(stderr, "the simulated printer cannot be set up\n");
        return 1;
    }
    Figures off, on;
    SetTraceSwitch(0);
    if (!MeasureFrame(nCalls, off)) return 1;
    SetTraceSwitch(1);
    const bool bOn = MeasureFrame(std::max(10, nCalls / 4), on);
    SetTraceSwitch(0);
    if (!bOn) return 1;
    std::printf("PrGetStatus, trace off: %d calls, mean %.1f us, median %.1f us, p95 %.1f us\n", nCalls, off.dMeanUs,
                off.dMedianUs, off.dP95Us);
    std::printf("PrGetStatus, trace on:  %d calls, mean %.1f us, median %.1f us, p95 %.1f us\n",
                std::max(10, nCalls / 4), on.dMeanUs, on.dMedianUs, on.dP95Us);
    std::printf("trace scope with one line, log off: %.2f ns\n", TraceOffNsPerScope());
    return 0;
}
