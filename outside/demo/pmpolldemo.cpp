// pmpolldemo: the status window's polling thread following the simulated printer through a print
// job that the driver's monitor (pmdrvhost) reads: while the driver prints, the thread only takes
// over what the driver stored ("ComStatus"); after the job it reads the printer on its own.
// Run in a prefix where the sample package is installed.
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/threads/status_thread.h"
#include "outside/demo/demo_identity.h"
#include "outside/sample/sample_package.h"
#include "outside/simprinter/sim_control.h"
#include "settings/com_status.h"
#include "settings/target_entry.h"
#include "shared/reg_key.h"
#include "shared/win_util.h"
#include "window/window_messages.h"

namespace {

constexpr char kPrinterA[] = "VOREK VK-S700";
constexpr wchar_t kPort[] = L"LPT1:";

ULONGLONG g_qwStart = 0;
pm::CDetailBxStatus* g_pDetail = nullptr;

double Seconds() { return static_cast<double>(::GetTickCount64() - g_qwStart) / 1000.0; }

// The status the registry holds for the printer, decoded.
std::string StoredStatusText() {
    std::wstring strKey;
    pm::RegKey entry;
    if (!pm::FindPrinterEntry(sample::kPrinterName, kPort, strKey) ||
        !entry.Open(HKEY_CURRENT_USER, strKey, false, KEY_READ)) {
        return "no settings key";
    }
    std::vector<BYTE> vecReply = entry.ReadBinary(L"Status");
    return demo::DecodedStatusText(entry.ReadDword(L"Channel", 0), vecReply);
}

void OnResult(void*, UINT uMsg, WPARAM wResult, LPARAM) {
    const int nResult = static_cast<int>(static_cast<INT_PTR>(wResult));
    const char* pszSource = g_pDetail->GetPrintingFlag() ? "taken over from the driver" : "read by the thread";
    if (uMsg == pm::WM_RESULT_BXSTATUS && nResult == 1) {
        std::printf("  %5.1fs  thread: WM_RESULT_BXSTATUS 1, %s, ComStatus now %lu -> %s\n", Seconds(), pszSource,
                    pm::ReadComStatus(sample::kPrinterName, kPort), StoredStatusText().c_str());
    } else {
        std::printf("  %5.1fs  thread: message %u, result %d (%s)\n", Seconds(), uMsg, nResult, pszSource);
    }
    std::fflush(stdout);
}

// The driver's monitor in a process of its own, its output mixed with ours.
bool RunDriverHost() {
    wchar_t szExe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, szExe, MAX_PATH);
    std::wstring strCommand = L"\"" + pm::FolderOf(szExe) +
                              L"\\pmdrvhost.exe\" --printer \"VOREK VK-S700\" --period-ms 1000 --until-ready "
                              L"--cycles 30 --hold-ms 500";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, strCommand.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process)) {
        std::printf("pmdrvhost cannot be started (%lu)\n", ::GetLastError());
        return false;
    }
    pm::CScopedKernelHandle processHandle(process.hProcess);
    pm::CScopedKernelHandle threadHandle(process.hThread);
    ::WaitForSingleObject(processHandle.Get(), 120000);
    return true;
}

}  // namespace

int main() {
    g_qwStart = ::GetTickCount64();
    const demo::CSampleIdentity identity(kPort);
    if (!identity.IsReady()) {
        std::printf("the sample printer is not installed\n");
        return 1;
    }

    // The job: printing for 4 s, the magenta cartridge runs out for 3 s (the user replaces it),
    // printing again for 2 s, then the printer is ready.
    sim::CSimControl sim;
    sim::ScenarioStep steps[4] = {};
    steps[0].state = sim::ReadyState();
    steps[0].state.statusCode = 0x03;
    steps[0].durationMs = 4000;
    steps[1].state = steps[0].state;
    steps[1].state.statusCode = 0x00;
    steps[1].state.errorCode = 0x05;
    steps[1].state.inks[2].remaining = 0;
    steps[1].durationMs = 3000;
    steps[2].state = steps[0].state;
    steps[2].durationMs = 2000;
    steps[3].state = sim::ReadyState();
    if (!sim.PutPrinter(sim::SampleConfig(kPrinterA, "LPT1:", false), sim::ReadyState()) ||
        !sim.SetScenario(kPrinterA, steps, 4, false)) {
        std::printf("the simulated printer cannot be set up\n");
        return 1;
    }

    std::printf("== the status window's polling thread starts (a cycle every 2 passes of 1 s when idle)\n");
    pm::CDetailBxStatus detail(pm::BX_ADDR_PRINTER, sample::kPrinterName);
    g_pDetail = &detail;
    detail.Initialize(sample::kPrinterName, kPort, sample::kModelId, sample::kPrinterName);
    detail.SetPeriods(2, 6);
    detail.StartStatusThread(nullptr, &OnResult, nullptr);

    std::printf("== the driver's monitor prints a job: a cartridge runs out on the way\n");
    std::fflush(stdout);
    RunDriverHost();

    std::printf("== the job is done: the thread reads the printer on its own\n");
    std::fflush(stdout);
    ::Sleep(5000);
    detail.EndStatusThread(1);
    std::printf("== the thread ended after %.1fs\n", Seconds());
    return 0;
}
