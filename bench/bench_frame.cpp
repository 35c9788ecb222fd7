// Cost of one PrGetStatus call of the monitoring frame against a simulated printer that answers
// at once (read, decode, registry writes, pop-up decision), beside the bare library read of the
// same reply (the BXGetStatus size pair on a status channel of the same library), with pmcore's
// trace log off and on, and the cost of a trace scope while the log is off. Prints figures and
// the ratio of the frame's read to the library's; never fails on a timing.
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
#include "outside/simprinter/sim_types.h"
#include "shared/trace_log.h"
#include "shared/win_util.h"

namespace {

constexpr wchar_t kTraceKey[] = L"Software\\Vorek\\HLX3";
constexpr char kPrinterA[] = "VOREK VK-S700";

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
    size_t nCalls = 0;
    double dMeanUs = 0;
    double dMedianUs = 0;
    double dP95Us = 0;
};

Figures Summarise(std::vector<double> vecUs) {
    Figures figures;
    if (vecUs.empty()) return figures;
    double dSum = 0;
    for (double d : vecUs) dSum += d;
    std::sort(vecUs.begin(), vecUs.end());
    figures.nCalls = vecUs.size();
    figures.dMeanUs = dSum / static_cast<double>(vecUs.size());
    figures.dMedianUs = vecUs[vecUs.size() / 2];
    figures.dP95Us = vecUs[vecUs.size() * 95 / 100];
    return figures;
}

void Print(const char* pszWhat, const Figures& figures) {
    std::printf("%-48s %5zu calls, mean %8.1f us, median %8.1f us, p95 %8.1f us\n", pszWhat, figures.nCalls,
                figures.dMeanUs, figures.dMedianUs, figures.dP95Us);
}

// The status size pair on a status channel of the bidirectional library pmcore has loaded: what
// the frame's read costs at the least. Holds a use of the library of its own, so that the
// frame's end does not unload it under the open channel.
class CBareRead {
public:
    ~CBareRead() {
        if (m_hChannel > 0 && m_pfnClose != nullptr) m_pfnClose(m_hChannel);
    }
    bool Open(const wchar_t* pszLibrary) {
        if (!::GetModuleHandleExW(0, pszLibrary, m_library.Receive())) return false;
        m_pfnOpen = Proc<PfnOpen>(m_library.Get(), "BXOpenChannel");
        m_pfnClose = Proc<PfnClose>(m_library.Get(), "BXCloseChannel");
        m_pfnStatus = Proc<PfnStatus>(m_library.Get(), "BXGetStatus");
        if (m_pfnOpen == nullptr || m_pfnClose == nullptr || m_pfnStatus == nullptr) return false;
        m_hChannel = m_pfnOpen(1, kPrinterA, sim::kStatusChannelId);
        return m_hChannel > 0;
    }
    // The reply's size, or a negative result.
    int Read() {
        unsigned long dwSize = 0;
        const int nFirst = m_pfnStatus(m_hChannel, nullptr, &dwSize);
        if (nFirst != sim::kResultSizeReturned) return nFirst;
        m_vecReply.resize(dwSize + 1);
        return m_pfnStatus(m_hChannel, m_vecReply.data(), &dwSize);
    }

private:
    using PfnOpen = int(__cdecl*)(int, const char*, unsigned long);
    using PfnClose = int(__cdecl*)(int);
    using PfnStatus = int(__cdecl*)(int, void*, unsigned long*);
    template <class T>
    static T Proc(HMODULE hModule, const char* pszName) {
        return reinterpret_cast<T>(reinterpret_cast<void (*)()>(::GetProcAddress(hModule, pszName)));
    }

    pm::CScopedModule m_library;
    PfnOpen m_pfnOpen = nullptr;
    PfnClose m_pfnClose = nullptr;
    PfnStatus m_pfnStatus = nullptr;
    int m_hChannel = 0;
    std::vector<BYTE> m_vecReply;
};

// Loads pmcore.dll (which reads the trace switch as it loads), runs the frame and times its
// reads; with bBare, each read beside a bare library read of the same reply.
bool MeasureFrame(int nCalls, bool bBare, Figures& frameFigures, Figures& bareFigures) {
    pm::CScopedModule core(::LoadLibraryW(L"pmcore.dll"));
    drvhost::FrameExports frame;
    if (!core.IsValid() || !frame.Bind(core.Get())) return false;
    if (frame.pStart(nullptr, sample::kPrinterName, sample::kDriverName, L"LPT1:", sample::kModelId, nullptr, nullptr,
                     nullptr) != 0 ||
        frame.pGetChannel(nullptr) != 0) {
        std::fprintf(stderr, "the frame does not start on %ls\n", sample::kPrinterName);
        return false;
    }
    CBareRead bare;
    if (bBare && !bare.Open(L"BXAPI.DLL")) {
        std::fprintf(stderr, "no status channel of BXAPI.DLL beside the frame's\n");
        frame.pEnd();
        return false;
    }
    std::vector<double> vecFrameUs, vecBareUs;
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
        if (i >= 0) vecFrameUs.push_back(dTook);
        if (!bBare) continue;
        const double dBareStart = NowUs();
        const int nBare = bare.Read();
        const double dBareTook = NowUs() - dBareStart;
        if (nBare <= 0) {
            std::fprintf(stderr, "unexpected library read: %d\n", nBare);
            frame.pEnd();
            return false;
        }
        if (i >= 0) vecBareUs.push_back(dBareTook);
    }
    frame.pEnd();
    frameFigures = Summarise(std::move(vecFrameUs));
    bareFigures = Summarise(std::move(vecBareUs));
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
    if (!sim.PutPrinter(sim::SampleConfig(kPrinterA, "LPT1:", false), sim::ReadyState())) {
        std::fprintf(stderr, "the simulated printer cannot be set up\n");
        return 1;
    }
    Figures off, bare, on, unused;
    SetTraceSwitch(0);
    if (!MeasureFrame(nCalls, true, off, bare)) return 1;
    SetTraceSwitch(1);
    const bool bOn = MeasureFrame(std::max(10, nCalls / 4), false, on, unused);
    SetTraceSwitch(0);
    if (!bOn) return 1;
    Print("PrGetStatus, trace off:", off);
    Print("library read of the same reply (BXGetStatus pair):", bare);
    std::printf("ratio PrGetStatus / library read (medians): %.2f\n",
                bare.dMedianUs > 0 ? off.dMedianUs / bare.dMedianUs : 0.0);
    Print("PrGetStatus, trace on:", on);
    std::printf("trace scope with one line, log off: %.2f ns\n", TraceOffNsPerScope());
    return 0;
}
