// pmdemo: walks the monitoring library through a few states and faults of the simulated printer
// and prints what a caller sees: the result of PrGetPrinterStatus, the reply bytes in hex and the
// trace lines the call wrote. Run in a prefix where the sample package is installed.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "consumables/cartridge.h"
#include "core/identity/base_info.h"
#include "core/frame/module_state.h"
#include "core/decoding/status_info.h"
#include "outside/sample/sample_install.h"
#include "outside/sample/sample_package.h"
#include "settings/target_entry.h"
#include "shared/driver_helper.h"
#include "shared/reg_key.h"
#include "outside/simprinter/reply_builder.h"
#include "outside/simprinter/sim_control.h"
#include "shared/win_util.h"

namespace {

using GetStatusFn = int(__cdecl*)(const char*, BYTE**);
using ReleaseFn = void(__cdecl*)(BYTE*);

constexpr char kPrinter[] = "VOREK VK-S700";

std::wstring TracePath() {
    wchar_t sz[MAX_PATH] = {};
    DWORD n = ::ExpandEnvironmentStringsW(L"%ProgramData%\\VOREK\\HLX3\\HLX4.LOG", sz, MAX_PATH);
    // The returned length includes the terminating zero and is the size needed when the buffer is
    // too small. A value above MAX_PATH therefore means the text did not fit, and the fixed path
    // is used instead.
    return (n > 0 && n <= MAX_PATH) ? sz : L"C:\\ProgramData\\VOREK\\HLX3\\HLX4.LOG";
}

// The key is created if it is absent. A failure is not reported, and then the switch simply keeps
// its former state.
void SetTraceSwitch(DWORD dwOn) {
    pm::CScopedRegKey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Vorek\\HLX3", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          key.Receive(), nullptr) == ERROR_SUCCESS) {
        ::RegSetValueExW(key.Get(), L"log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOn), sizeof(dwOn));
    }
}

// The trace file's lines, without the byte-order mark.
std::string TraceText() {
    // Sharing for writing lets the file be opened even while the library still holds it open. A
    // missing file gives an empty text.
    pm::CScopedFile file(::CreateFileW(TracePath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid()) return {};
    DWORD dwSize = ::GetFileSize(file.Get(), nullptr);
    // The trace is UTF-16, two bytes a character. An odd last byte is left out: 101 bytes give 50
    // characters, read from 100 bytes.
    std::wstring strText(dwSize / 2, L'\0');
    DWORD dwRead = 0;
    ::ReadFile(file.Get(), strText.data(), dwSize & ~1u, &dwRead, nullptr);
    if (!strText.empty() && strText[0] == 0xFEFF) strText.erase(0, 1);
    std::string strOut;
    pm::WideToAnsi(strText, strOut);
    return strOut;
}

// Loads the monitoring library at run time and owns it together with the simulator's control
// object. Start must have returned true before Read is called, because Read uses both function
// pointers without testing them.
class CDemo {
public:
    bool Start() {
        SetTraceSwitch(1);  // the library reads the switch when it loads
        m_hCore = ::LoadLibraryW(L"pmcore.dll");
        // The loaded library has already read the switch, so turning it off does not stop this
        // run's trace. It keeps programs that load the library afterwards from tracing.
        SetTraceSwitch(0);
        if (m_hCore == nullptr) return false;
        m_pGet = reinterpret_cast<GetStatusFn>(reinterpret_cast<void*>(::GetProcAddress(m_hCore, "PrGetPrinterStatus")));
        m_pRelease = reinterpret_cast<ReleaseFn>(reinterpret_cast<void*>(::GetProcAddress(m_hCore, "PrReleasePrinterStatus")));
        // All three are needed: a reply that could not be released, or a simulator that is not
        // open, makes the start fail as well.
        return m_pGet && m_pRelease && m_sim.IsOpen();
    }
    ~CDemo() {
        // The handle is null when Start failed to load the library or was never called.
        if (m_hCore) ::FreeLibrary(m_hCore);
    }

    sim::CSimControl& Sim() { return m_sim; }

    // One read, shown with its result, reply and trace.
    void Read(const char* pszTitle, const char* pszPrinter = kPrinter, bool bShowTrace = true) {
        ::DeleteFileW(TracePath().c_str());
        // The old trace file is deleted before the call, so what TraceText finds afterwards was
        // written since then.
        BYTE* pStatus = nullptr;
        int nResult = m_pGet(pszPrinter, &pStatus);
        std::printf("\n=== %s\n", pszTitle);
        std::printf("PrGetPrinterStatus(\"%s\") = %d\n", pszPrinter, nResult);
        // A positive result is the length of the reply in bytes. Zero and negative results are
        // shown as numbers only.
        if (nResult > 0 && pStatus != nullptr) {
            std::printf("reply (%d bytes): %s\n", nResult, sim::HexText(pStatus, static_cast<size_t>(nResult)).c_str());
        }
        // The buffer came from the library and goes back through its own release function, as the
        // two modules may use different heaps. It comes after the hex dump, which still reads the
        // buffer.
        m_pRelease(pStatus);
        if (bShowTrace) {
            std::printf("trace:\n");
            std::string strTrace = TraceText();
            size_t nStart = 0;
            while (nStart < strTrace.size()) {
                size_t nEnd = strTrace.find('\n', nStart);
                // Without a final line break nEnd is npos. The count is then very large and substr
                // stops at the end of the text.
                std::string strLine = strTrace.substr(nStart, nEnd - nStart);
                if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
                // Lines without a semicolon are left out of the display.
                if (strLine.find(';') != std::string::npos) std::printf("  | %s\n", strLine.c_str());
                // This must come before the next step: npos + 1 wraps to 0, and the loop would
                // start again from the first line.
                if (nEnd == std::string::npos) break;
                nStart = nEnd + 1;
            }
        }
        std::fflush(stdout);
    }

private:
    HMODULE m_hCore = nullptr;
    GetStatusFn m_pGet = nullptr;
    ReleaseFn m_pRelease = nullptr;
    sim::CSimControl m_sim;
};

// The local target entries: key name and "Name" of each.
void ShowTargetEntries(const char* pszTitle) {
    std::printf("%s\n", pszTitle);
    pm::RegKey list;
    list.Open(HKEY_CURRENT_USER, pm::kLocalTargetListKey, false, 0);
    for (DWORD i = 0;; ++i) {
        // An empty name marks the end of the list, so the number of entries need not be known
        // beforehand.
        std::wstring strEntry = list.EnumSubkey(i);
        if (strEntry.empty()) break;
        pm::RegKey entry;
        entry.Open(HKEY_CURRENT_USER, std::wstring(pm::kLocalTargetListKey) + L"\\" + strEntry, false, 0);
        std::printf("  %ls  Name=\"%ls\"\n", strEntry.c_str(), entry.ReadString(L"Name", L"", 0).c_str());
    }
}

// Completes a printer's identity as every export does first, and shows what was found and the
// settings entry the printer got.
void ShowIdentity(const wchar_t* pszPrinter, const wchar_t* pszPort) {
    // A local object is used instead of the one in the module state, so several printers can be
    // shown one after another without disturbing the identity CDecodeDemo sets up later.
    pm::CBaseInfo info;
    int bCreated = 0;
    int nEnable = info.SetPrinterInformation(pszPrinter, sample::kDriverName, pszPort, sample::kModelId, nullptr,
                                             nullptr, &bCreated);
    pm::UnbindDriverHelper();
    std::printf("\n=== Identity of \"%ls\" (enable state %d)\n", pszPrinter, nEnable);
    // The table holds pointers to the strings and no copies, so info has to outlive the loop that
    // prints them.
    const std::pair<const char*, const std::wstring*> fields[] = {
        {"profile", &info.ProfileName()},       {"resource library", &info.ResDllName()},
        {"picture library", &info.BmpResName()}, {"install path", &info.InstallPath()},
        {"driver key", &info.HlxDriverKey()},    {"utility library", &info.UtilityDllName()},
        {"settings key", &info.CurrentUserKey()},
    };
    for (const auto& [pszName, pValue] : fields) std::printf("  %-17s %ls\n", pszName, pValue->c_str());
    // bCreated starts at 0 and is filled by SetPrinterInformation. It tells a first use, which
    // wrote the defaults, from an entry that was there before.
    std::printf("  settings key %s\n", bCreated ? "created now, with the model's defaults:" : "found:");
    pm::RegKey entry;
    entry.Open(HKEY_CURRENT_USER, info.CurrentUserKey(), false, 0);
    std::printf("    Name=\"%ls\"", entry.ReadString(L"Name", L"", 0).c_str());
    for (const wchar_t* pszValue : {L"Setting", L"Timer", L"SoundNotifyEnable", L"TrayIconEnable", L"TrayIconSelected"}) {
        std::printf(" %ls=%lu", pszValue, static_cast<unsigned long>(entry.ReadDwordOrNone(pszValue)));
    }
    pm::RegKey notify;
    notify.Open(HKEY_CURRENT_USER, info.CurrentUserKey() + L"\\Notify", false, 0);
    std::printf("\n    Notify:");
    // The values under Notify are listed by index, whatever their names, until an empty name comes
    // back.
    for (DWORD i = 0;; ++i) {
        std::wstring strName = notify.EnumValue(i);
        if (strName.empty()) break;
        std::printf(" %ls=%lu", strName.c_str(), static_cast<unsigned long>(notify.ReadDword(strName.c_str(), 0)));
    }
    std::printf("\n");
    std::fflush(stdout);
}

// Decodes what the printer answers in each state of a scripted run and shows what the status
// window would: the status numbers, the messages, the inks with their cartridges, the trouble-shooting.
class CDecodeDemo {
public:
    // Completes the module-wide identity first, because the resource library's name and the
    // profile name are both read from it. Only then are the library loaded and the decoder given
    // its profile. Show needs all of this to have succeeded.
    bool Start() {
        pm::CBaseInfo& info = pm::GetModuleState().baseInfo;
        if (info.SetPrinterInformation(sample::kPrinterName, sample::kDriverName, sample::kPrinterPort,
                                       sample::kModelId, nullptr, nullptr, nullptr) != pm::PRNINFO_COMPLETE) {
            return false;
        }
        pm::UnbindDriverHelper();
        m_resource = pm::LoadResourceLibrary(info.ResDllName());
        // The module state only borrows the handle. m_resource owns it, so hResource is good as
        // long as this object lives.
        pm::GetModuleState().hResource = m_resource.Get();
        m_decoder.SetProfile(info.ProfileName().c_str());
        return m_resource.IsValid();
    }

    void Show(const char* pszTitle, const sim::PrinterState& state, int nForcedStatusNo = 0) {
        std::vector<uint8_t> reply = sim::BuildStatusReply(state);
        // A forced status number takes the place of the reply: the data pointer is then null,
        // although the size is still passed. Zero means no forced number, so it cannot be used as
        // one.
        pm::CPrinterStatus* pStatus = m_decoder.CreateStatusObject(
            0x10000005, nForcedStatusNo ? nullptr : reply.data(), reply.size(), nForcedStatusNo, 0, 0);
        std::printf("\n=== %s\n", pszTitle);
        if (pStatus == nullptr) {
            std::printf("  the reply does not decode\n");
            return;
        }
        std::wstring strMessage, strSub;
        pStatus->GetStatusMessage(strMessage);
        pStatus->GetSubMessage(strSub);
        // Each line break becomes " / ", so "A\r\nB" prints as "A / B" on one line. The loop ends
        // because the replacement contains no line break itself.
        for (size_t n; (n = strSub.find(L"\r\n")) != std::wstring::npos;) strSub.replace(n, 2, L" / ");
        std::printf("  real %d, simple %d, notify %d\n", pStatus->GetRealStatusNo(), pStatus->GetSimpleStatusNo(),
                    pStatus->GetNotifyStatusNo());
        std::printf("  message: %ls\n           %ls\n", strMessage.c_str(), strSub.c_str());
        pm::RawStatusRecord record = {};
        // A status without a raw record skips the inks and the job, while the messages above are
        // still shown.
        if (pStatus->GetRawStatus(record)) {
            pm::CPrnSlotInkInfo inks(sample::kPrinterName, m_resource.Get());
            // At most eight slots are read, whatever count the record gives.
            for (int i = 0; i < record.bInkCount && i < 8; ++i) {
                std::wstring strName, strNumber;
                inks.GetSlotOrderNames(record.awInkCode[i], i, strName, strNumber);
                for (size_t n; (n = strNumber.find(L"\r\n")) != std::wstring::npos;) strNumber.replace(n, 2, L"/");
                std::printf("  ink %d: %-14ls %-16ls %3d%%\n", i, strName.c_str(), strNumber.c_str(), record.abInkRemain[i]);
            }
            // A job number of zero stands for no job.
            if (record.dwJobId != 0) std::printf("  job %lu \"%s\"\n", static_cast<unsigned long>(record.dwJobId), record.szJobName);
        }
        // The texts are indexed by the result of GetTroubleInfo, so their order must follow its
        // values from 0 to 7. Anything outside that range prints "?".
        static const char* const kTrouble[] = {"none", "text", "built-in guide", "ink replacement utility",
                                               "ink replacement window", "setup utility", "paper jam window",
                                               "maintenance tank window"};
        const int nTrouble = pStatus->GetTroubleInfo(nullptr);
        std::printf("  trouble-shooting: %s\n", (nTrouble >= 0 && nTrouble < 8) ? kTrouble[nTrouble] : "?");
        // The object is released after its last use. The early return above needs no release,
        // since no object was made there.
        pm::CStatusInfo::ReleaseStatusObject(pStatus);
        std::fflush(stdout);
    }

private:
    // Members are destroyed in reverse order, so the library is unloaded after the decoder is
    // gone.
    pm::CScopedModule m_resource;
    pm::CStatusInfo m_decoder;
};

void ShowDecodedRun() {
    CDecodeDemo demo;
    if (!demo.Start()) {
        std::printf("\n(the sample printer's identity is incomplete: no decoding shown)\n");
        return;
    }
    // One state is changed from step to step, and what a step does not touch carries over: job 21,
    // set for printing, is still there when the ink runs low and when it is out.
    sim::PrinterState state = sim::ReadyState();
    demo.Show("Decoded: normal", state);

    state.statusCode = 0x03;
    state.hasJob = true;
    state.jobId = 21;
    std::snprintf(state.jobName, sizeof(state.jobName), "%s", "Invoice 2026-118.pdf");
    demo.Show("Decoded: printing", state);

    state.warningCount = 1;
    state.warnings[0] = 0x13;  // the fourth cartridge runs low
    state.inks[3].remaining = 4;
    demo.Show("Decoded: ink low", state);

    // Setting the count to 0 is enough to withdraw the warning. The old code stays in warnings[0]
    // but no longer counts.
    state.warningCount = 0;
    state.statusCode = 0x00;
    state.errorCode = 0x05;
    state.inks[3].remaining = 0;
    demo.Show("Decoded: ink out", state);

    // Starting again from the ready state drops the job and the empty fourth ink, so the paper
    // fault stands alone.
    state = sim::ReadyState();
    state.statusCode = 0x00;
    state.errorCode = 0x06;
    demo.Show("Decoded: paper out", state);

    // The printer does not answer and the spooler marks it offline: the substitute status.
    demo.Show("Decoded: offline", sim::ReadyState(), pm::STATUSNO_OFFLINE);
}

// Moves the value to the end and gives it a default, so a fault that needs no number, such as the
// crash below, can leave it out.
sim::Fault MakeFault(sim::FaultKind kind, sim::Phase phase, int32_t nValue = 0) {
    return sim::MakeFault(kind, nValue, phase);
}

}  // namespace

// The identities and the decoding come first and do not use the exported status call. The reads
// through pmcore.dll follow, each after the simulator was given a state or a fault. The exit code
// stays 0 whatever the reads return, as their results are printed and not judged.
int main() {
    CDemo demo;
    if (!demo.Start()) {
        std::fprintf(stderr, "pmdemo: pmcore.dll or the simulated printer is not available\n");
        return 1;
    }
    ShowIdentity(sample::kPrinterName, sample::kPrinterPort);

    // A printer added later gets its entry on first use; once it is deleted, the next entry made
    // for any printer clears its stale one away.
    const wchar_t kCopy[] = L"VOREK VK-S700 (Copy)";
    sample::InstallPrinter(kCopy, sample::kDriverName, L"FILE:");
    ShowIdentity(kCopy, L"FILE:");
    sample::RemovePrinter(kCopy);
    // This list and the one below are meant to be compared. The copy's entry is still in this one,
    // and it goes when the call between them makes a new entry for the network printer.
    ShowTargetEntries("\nTarget entries after \"VOREK VK-S700 (Copy)\" was deleted from the spooler:");
    ShowIdentity(sample::kNetworkPrinterName, sample::kNetworkPrinterPort);
    ShowTargetEntries("Target entries after the next entry was made:");

    ShowDecodedRun();

    sim::CSimControl& simControl = demo.Sim();
    // No fault set earlier may disturb the first reads.
    simControl.ClearFaults();
    // The configuration is kept unchanged, so the printer can be restored from it after the other
    // model was tried.
    const sim::PrinterConfig config = sim::SampleConfig(kPrinter, "LPT1:", false);

    sim::PrinterState ready = sim::ReadyState();
    // The printer is put in place once. The scenes that follow replace only its state, under the
    // same name.
    simControl.PutPrinter(config, ready);
    demo.Read("Ready printer, binary reply");

    // Each scene starts from its own copy of the ready state, so nothing carries over from the one
    // before, unlike in ShowDecodedRun.
    sim::PrinterState inkOut = ready;
    inkOut.statusCode = 0x00;
    inkOut.errorCode = 0x05;
    inkOut.inks[2].remaining = 0;  // magenta is empty
    inkOut.hasJob = true;
    inkOut.jobId = 17;
    std::snprintf(inkOut.jobName, sizeof(inkOut.jobName), "%s", "Quarterly report.pdf");
    simControl.SetState(kPrinter, inkOut);
    demo.Read("A cartridge runs out while a job prints", kPrinter, false);

    sim::PrinterState ascii = ready;
    // Only the format changes. The contents equal those of the first read, so the two replies can
    // be compared.
    ascii.format = sim::ReplyFormat::Ascii;
    simControl.SetState(kPrinter, ascii);
    demo.Read("The same printer answering in the ASCII format", kPrinter, false);

    // A scenario over time: ready, printing, then out of paper, one step a second.
    sim::ScenarioStep steps[3] = {{ready, 1000}, {ready, 1000}, {ready, 0}};
    steps[1].state.statusCode = 0x03;
    steps[1].state.hasJob = true;
    steps[1].state.jobId = 18;
    std::snprintf(steps[1].state.jobName, sizeof(steps[1].state.jobName), "%s", "Photo.jpg");
    steps[2].state.statusCode = 0x00;
    steps[2].state.errorCode = 0x06;
    simControl.SetScenario(kPrinter, steps, 3, false);
    // The reads fall at about 0, 1000 and 2000 ms, plus the time the calls take. That slight delay
    // puts each read just inside its step.
    for (int i = 0; i < 3; ++i) {
        char szTitle[64];
        std::snprintf(szTitle, sizeof(szTitle), "Scenario, second %d", i);
        demo.Read(szTitle, kPrinter, false);
        ::Sleep(1000);
    }
    // Without this the fault scenes would start from the scenario's last step, out of paper.
    simControl.SetState(kPrinter, ready);

    simControl.SetFault(sim::Entry::GetStatus, MakeFault(sim::FaultKind::Return, sim::Phase::First, -17));
    demo.Read("The printer cannot answer now (-17)");
    // A fault stays set until it is cleared, so each scene removes its own before the next begins.
    simControl.ClearFaults();

    // Read does not guard the call itself, so the lines after it appear only if the library
    // contains the access violation.
    simControl.SetFault(sim::Entry::GetStatus, MakeFault(sim::FaultKind::Crash, sim::Phase::Second));
    demo.Read("An access violation inside BXGetStatus");
    simControl.ClearFaults();

    // The copy differs from config in its model alone. It is put under the same printer name, so
    // the caller asks exactly as before.
    sim::PrinterConfig otherModel = config;
    sim::SetModel(otherModel, "VK-S800");
    simControl.PutPrinter(otherModel, ready);
    demo.Read("The printer on the port is another model");
    // Restores the first model before the last read.
    simControl.PutPrinter(config, ready);

    // No state is prepared for this name, so the read shows how the library reports an unknown
    // printer.
    demo.Read("A printer the spooler does not know", "No Such Printer");
    return 0;
}
