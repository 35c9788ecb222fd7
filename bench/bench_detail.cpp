// Benchmarks of the status window under Wine, against the simulated sample printer. It prints
// figures and never fails on a timing.
//
//   pmbench_detail latency N     N status changes at the printer, each timed until the window
//                                shows it, with the product's pace (the polling period of the
//                                install information); the distribution beside the period
//   pmbench_detail soak SECONDS  the window at a fast pace for SECONDS while the printer changes
//                                its status every 50 ms and jobs come and go; handles, GDI and
//                                USER objects and private bytes at the start and at the end
//   pmbench_detail open SECONDS  the window of a ready printer, open for SECONDS (measured from
//                                outside by scripts/bench: CPU time and wake-ups)
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "core/frame/module_state.h"
#include "outside/progress/pgsim_control.h"
#include "outside/sample/sample_package.h"
#include "outside/simprinter/sim_control.h"
#include "outside/simprinter/sim_types.h"
#include "shared/trace_log.h"
#include "shared/view_shell.h"
#include "window/detail.h"
#include "window/job_block.h"
#include "window/status_window_ids.h"

namespace {

constexpr char kPrinterA[] = "VOREK VK-S700";

// Message boxes of the window are answered at once (none is expected).
class CQuietShell : public pm::CViewShell {
public:
    INT_PTR OpenTarget(HWND, const std::wstring&) override { return 42; }
    int MessageBox(HWND, const std::wstring&, const std::wstring&, UINT) override { return IDOK; }
};

struct ViewThread {
    int nType = pm::VIEWREQ_DETAIL;
    std::vector<uint8_t> vecBlock;
    DWORD dwThreadId = 0;
    HANDLE hThread = nullptr;
};

DWORD WINAPI RunView(LPVOID pParam) {
    auto* pView = static_cast<ViewThread*>(pParam);
    pm::StartView(pView->nType, sample::kPrinterName, sample::kDriverName, sample::kPrinterPort, sample::kModelId,
                  nullptr, nullptr, pView->vecBlock.empty() ? nullptr : pView->vecBlock.data(), pView->vecBlock.size());
    return 0;
}

BOOL CALLBACK TakeUnownedWindow(HWND hWnd, LPARAM lParam) {
    if (::GetWindow(hWnd, GW_OWNER) != nullptr) return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
}

HWND FindView(DWORD dwThreadId) {
    HWND hFound = nullptr;
    ::EnumThreadWindows(dwThreadId, TakeUnownedWindow, reinterpret_cast<LPARAM>(&hFound));
    return hFound;
}

// The window of a ready printer, on a thread of its own; null (and a line) when none opened.
HWND StartViewThread(ViewThread& view) {
    sim::CSimControl control;
    control.SetState(kPrinterA, sim::ReadyState());
    view.hThread = ::CreateThread(nullptr, 0, RunView, &view, 0, &view.dwThreadId);
    for (int i = 0; i < 2000; ++i) {
        if (HWND hWnd = FindView(view.dwThreadId)) return hWnd;
        ::Sleep(10);
    }
    std::printf("the status window did not open\n");
    return nullptr;
}

void EndViewThread(ViewThread& view, HWND hWnd) {
    ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
    ::WaitForSingleObject(view.hThread, 30000);
    ::CloseHandle(view.hThread);
}

std::wstring MessageText(HWND hWnd) {
    wchar_t sz[256] = {};
    ::GetDlgItemTextW(hWnd, pm::IDC_STATUS_MESSAGE, sz, 256);
    return sz;
}

uint64_t NowUs() {
    LARGE_INTEGER f, c;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&c);
    return static_cast<uint64_t>(c.QuadPart * 1000000 / f.QuadPart);
}

sim::PrinterState LowState() {
    sim::PrinterState state = sim::ReadyState();
    state.warningCount = 1;
    state.warnings[0] = 0x13;
    state.inks[3].remaining = 4;
    return state;
}

int Latency(int nChanges) {
    sim::CSimControl control;
    ViewThread view;
    HWND hWnd = StartViewThread(view);
    if (hWnd == nullptr) return 1;
    // The first status.
    for (int i = 0; i < 3000 && MessageText(hWnd).empty(); ++i) ::Sleep(5);
    ::Sleep(1500);
    std::vector<double> vecMs;
    bool bLow = false;
    for (int n = 0; n < nChanges; ++n) {
        const std::wstring strBefore = MessageText(hWnd);
        bLow = !bLow;
        // Changes come at random points of the polling period.
        ::Sleep(static_cast<DWORD>(137 * n % 1000));
        const uint64_t nStart = NowUs();
        control.SetState(kPrinterA, bLow ? LowState() : sim::ReadyState());
        uint64_t nSeen = 0;
        while (NowUs() - nStart < 60000000) {
            if (MessageText(hWnd) != strBefore) {
                nSeen = NowUs();
                break;
            }
            ::Sleep(2);
        }
        if (nSeen == 0) {
            std::printf("change %d was not shown within 60 s\n", n + 1);
            continue;
        }
        vecMs.push_back((nSeen - nStart) / 1000.0);
    }
    EndViewThread(view, hWnd);
    if (vecMs.empty()) return 1;
    std::vector<double> sorted = vecMs;
    std::sort(sorted.begin(), sorted.end());
    auto At = [&](double q) { return sorted[static_cast<size_t>(q * (sorted.size() - 1) + 0.5)]; };
    double dSum = 0;
    for (double d : sorted) dSum += d;
    std::printf("%zu status changes shown, polling period 5 s (LocalMonitoringTimer 5, passes of 1 s)\n",
                sorted.size());
    std::printf("change to window, ms: min %.0f, median %.0f, mean %.0f, p90 %.0f, max %.0f (aim: at most %d)\n",
                sorted.front(), At(0.5), dSum / sorted.size(), At(0.9), sorted.back(), 5000 + 250);
    std::printf("all:");
    for (double d : vecMs) std::printf(" %.0f", d);
    std::printf("\n");
    return 0;
}

// What the process holds. Wine answers 0 for the handle count, the private bytes and the GDI
// and USER object counts: the handles are then counted by asking for each handle value's flags,
// the commit charge stands for the private bytes, the process's windows are counted, and the
// slot a new GDI object gets stands for the GDI objects (it climbs when objects are left behind).
struct Counts {
    DWORD dwHandles = 0;
    DWORD dwGdi = 0;
    DWORD dwWindows = 0;
    SIZE_T nPrivate = 0;
};

BOOL CALLBACK CountChild(HWND, LPARAM lParam) {
    ++*reinterpret_cast<DWORD*>(lParam);
    return TRUE;
}

BOOL CALLBACK CountWindow(HWND hWnd, LPARAM lParam) {
    DWORD dwPid = 0;
    ::GetWindowThreadProcessId(hWnd, &dwPid);
    if (dwPid != ::GetCurrentProcessId()) return TRUE;
    ++*reinterpret_cast<DWORD*>(lParam);
    ::EnumChildWindows(hWnd, CountChild, lParam);
    return TRUE;
}

Counts Measure() {
    Counts counts;
    if (!::GetProcessHandleCount(::GetCurrentProcess(), &counts.dwHandles) || counts.dwHandles == 0) {
        counts.dwHandles = 0;
        DWORD dwFlags = 0;
        for (ULONG_PTR uValue = 4; uValue < 0x10000; uValue += 4) {
            if (::GetHandleInformation(reinterpret_cast<HANDLE>(uValue), &dwFlags)) ++counts.dwHandles;
        }
    }
    counts.dwGdi = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    if (counts.dwGdi == 0) {
        HBRUSH hProbe = ::CreateSolidBrush(RGB(1, 2, 3));
        counts.dwGdi = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(hProbe) & 0xFFFF) >> 2;
        ::DeleteObject(hProbe);
    }
    ::EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&counts.dwWindows));
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof(memory);
    if (::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                               sizeof(memory))) {
        counts.nPrivate = memory.PrivateUsage != 0 ? memory.PrivateUsage : memory.PagefileUsage;
    }
    return counts;
}

int Soak(int nSeconds) {
    pm::DetailTimings timings;
    timings.status = {20, 20};
    timings.command = {20, 500, 250};
    timings.dwCommandPassMs = 20;
    timings.dwWatchdogUnitMs = 20;
    timings.meter.dwRoundMs = 20;
    timings.meter.dwStatusMs = 10;
    timings.dwProgressTimerMs = 50;
    pm::SetDetailTimingsForTests(&timings);
    sim::CSimControl control;
    pgsim::CJobControl jobs;
    ViewThread view;
    HWND hWnd = StartViewThread(view);
    if (hWnd == nullptr) return 1;
    ::Sleep(2000);
    const Counts start = Measure();
    const sim::PrinterState states[] = {sim::ReadyState(), LowState(), sim::ReadyState()};
    const uint64_t nEnd = NowUs() + static_cast<uint64_t>(nSeconds) * 1000000;
    int nChanges = 0, nJobs = 0;
    uint32_t dwJobId = 50000;
    uint64_t nNextReport = NowUs() + 30000000;
    while (NowUs() < nEnd) {
        if (NowUs() >= nNextReport) {
            const Counts now = Measure();
            std::printf("  after %3llu s: handles %lu, private bytes %llu\n",
                        static_cast<unsigned long long>((NowUs() - (nEnd - static_cast<uint64_t>(nSeconds) * 1000000)) / 1000000),
                        now.dwHandles, static_cast<unsigned long long>(now.nPrivate));
            std::fflush(stdout);
            nNextReport += 30000000;
        }
        control.SetState(kPrinterA, states[nChanges % 3]);
        ++nChanges;
        if (nChanges % 40 == 0) {
            // A job for the window's meter: added through the window, done at the simulator.
            pgsim::SimJob job = pgsim::MakeJob(L"VOREK VK-S700", ++dwJobId, L"soak");
            pgsim::AddStep(job, 300, pgsim::MakeView(1, 1, 50, 100, 1));
            jobs.PutJob(job);
            const std::vector<uint8_t> vecBlock = pm::BuildJobBlock(dwJobId, 1, {});
            COPYDATASTRUCT data = {0, static_cast<DWORD>(vecBlock.size()), const_cast<uint8_t*>(vecBlock.data())};
            DWORD_PTR dwResult = 0;
            ::SendMessageTimeoutW(hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 5000, &dwResult);
            ++nJobs;
        }
        if (nChanges % 40 == 20) jobs.RemoveJob(dwJobId);
        ::Sleep(50);
    }
    control.SetState(kPrinterA, sim::ReadyState());
    ::Sleep(2000);
    const Counts end = Measure();
    EndViewThread(view, hWnd);
    pm::SetDetailTimingsForTests(nullptr);
    std::printf("soak %d s: %d status changes, %d jobs added\n", nSeconds, nChanges, nJobs);
    std::printf("handles %lu -> %lu, GDI (a new object's slot) %lu -> %lu, windows %lu -> %lu, private bytes %llu -> %llu\n",
                start.dwHandles, end.dwHandles, start.dwGdi, end.dwGdi, start.dwWindows, end.dwWindows,
                static_cast<unsigned long long>(start.nPrivate), static_cast<unsigned long long>(end.nPrivate));
    return 0;
}

int Open(int nSeconds) {
    ViewThread view;
    HWND hWnd = StartViewThread(view);
    if (hWnd == nullptr) return 1;
    std::printf("open\n");
    std::fflush(stdout);
    ::Sleep(static_cast<DWORD>(nSeconds) * 1000);
    EndViewThread(view, hWnd);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pmbench_detail latency N | soak SECONDS | open SECONDS\n");
        return 2;
    }
    CQuietShell shell;
    pm::SetViewShell(&shell);
    const std::wstring strMode = argv[1];
    const int nValue = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    int nResult = 2;
    if (strMode == L"latency" && nValue > 0) nResult = Latency(nValue);
    if (strMode == L"soak" && nValue > 0) nResult = Soak(nValue);
    if (strMode == L"open" && nValue > 0) nResult = Open(nValue);
    pm::SetViewShell(nullptr);
    return nResult;
}
