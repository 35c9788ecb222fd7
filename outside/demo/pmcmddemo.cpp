// pmcmddemo: command channels. "pe" is sent to the sample printer and to a printer behind a
// simulated print server, where "ex" travels inside a network management packet and the
// status is asked with a management status query. Every reply is printed.
// Run in a prefix where the sample package is installed.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/command/bx_command.h"
#include "outside/demo/demo_identity.h"
#include "outside/sample/sample_package.h"
#include "outside/simprinter/sim_control.h"
#include "shared/win_util.h"
#include "window/window_messages.h"

namespace {

constexpr char kLocalA[] = "VOREK VK-S700";
// This and kServerPrinterA spell one name, wide for the command channel and narrow for the
// simulator. They must stay identical, or the channel would ask for a printer that has no replies
// prepared.
constexpr wchar_t kServerPrinter[] = L"\\\\PRINTSRV\\VOREK VK-S700";
constexpr char kServerPrinterA[] = "\\\\PRINTSRV\\VOREK VK-S700";

// Each byte becomes two upper-case digits and a space, so 0x70 0x65 gives "70 65 " with the space
// at the end. An empty vector gives "(none)".
std::string Hex(const std::vector<BYTE>& vecBytes) {
    std::string strHex;
    char sz[4];
    for (BYTE b : vecBytes) {
        std::snprintf(sz, sizeof(sz), "%02X ", b);
        strHex += sz;
    }
    return strHex.empty() ? "(none)" : strHex;
}

// The text keeps one character for each byte. Anything outside 0x20 to 0x7E turns into a dot, so
// control bytes in a reply cannot upset the console.
std::string Printable(const std::vector<BYTE>& vecBytes) {
    std::string strText;
    for (BYTE b : vecBytes) strText += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
    return strText;
}

// Replies arrive on the channel's worker; the demo waits for them with this event.
HANDLE g_hReply = nullptr;
// The event is set last, so the waiting thread prints the reply after this line. The "queued" line
// of SendAndShow is not ordered that way and may come before or after it.
void OnReply(pm::CBxCmdChnl*, void*, UINT uMsg, WPARAM wHandle, LPARAM lResult) {
    std::printf("  worker: message %u (WM_BXSENDREV), channel handle %u, result %ld\n", uMsg,
                static_cast<unsigned>(wHandle), static_cast<long>(lResult));
    std::fflush(stdout);
    ::SetEvent(g_hReply);
}

// Queues the command with add, waits for its reply and prints it.
template <class Add>
void SendAndShow(pm::CBxCmdChnl& channel, const char* pszName, Add add) {
    ::ResetEvent(g_hReply);
    // The event is reset before the command is queued. The other way round, a quick reply could be
    // signalled and then wiped out, and the wait would run its full 15 seconds.
    add();
    std::printf("  \"%s\" queued\n", pszName);
    std::fflush(stdout);
    if (::WaitForSingleObject(g_hReply, 15000) != WAIT_OBJECT_0) {
        std::printf("  no reply came\n");
        return;
    }
    pm::BxCommandRecord record;
    // The record is removed after it has been printed, and only if one was delivered, so that the
    // next command on this channel does not meet it again.
    if (channel.GetReply(record)) {
        std::printf("  sent  %s\n  reply %s  \"%s\" (result %d)\n", Hex(record.vecCommand).c_str(),
                    Hex(record.vecReply).c_str(), Printable(record.vecReply).c_str(), record.nResult);
        channel.RemoveReply();
    }
}

}  // namespace

int main() {
    // The identity is declared first and so goes last. DecodedStatusText reads the profile name
    // from the module state it fills.
    const demo::CSampleIdentity identity(L"LPT1:");
    if (!identity.IsReady()) {
        std::printf("the sample printer is not installed\n");
        return 1;
    }
    // This is a manual-reset event: it stays signalled until SendAndShow resets it. It outlives
    // both channels, because their blocks end before main does.
    pm::CScopedKernelHandle replyEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_hReply = replyEvent.Get();

    // The printers answer "pe" with a short text, and the print server's printer "ex" too.
    sim::CSimControl sim;
    const BYTE abPe[] = {0x70, 0x65};
    // The replies are sent without their terminating zero, hence the "sizeof - 1" below: this one
    // counts 15 bytes.
    const char szPeLocal[] = "pe:OK;PAPER:A4;";
    const char szPeServer[] = "pe:OK;PAPER:LETTER;";
    const char szEx[] = "ex:ACCEPTED;";
    sim::PrinterConfig server = sim::SampleConfig(kServerPrinterA, "IP_192.0.2.7", true);
    sim::SetPrintServer(server);
    sim::PrinterState serverState = sim::ReadyState();
    // The count says how many entries of warnings are in use. The fourth ink's remaining amount is
    // lowered with it, so the status does not contradict itself.
    serverState.warningCount = 1;
    serverState.warnings[0] = 0x13;  // the fourth cartridge runs low
    serverState.inks[3].remaining = 6;
    // The chain stops at the first failure. Each printer is put in place before replies are added
    // under its name.
    if (!sim.PutPrinter(sim::SampleConfig(kLocalA, "LPT1:", false), sim::ReadyState()) ||
        !sim.PutPrinter(server, serverState) ||
        !sim.AddCommandReply(kLocalA, sim::MakeCommandReply(abPe, 2, szPeLocal, sizeof(szPeLocal) - 1, 100)) ||
        !sim.AddCommandReply(kServerPrinterA, sim::MakeCommandReply(abPe, 2, szPeServer, sizeof(szPeServer) - 1)) ||
        !sim.AddCommandReply(kServerPrinterA, sim::MakeCommandReply("ex", 2, szEx, sizeof(szEx) - 1))) {
        std::printf("the simulated printers cannot be set up\n");
        return 1;
    }

    std::printf("== a command channel of the sample printer (candidates 0x10000001, 0x10000005)\n");
    {
        pm::CBxCmdChnl channel(pm::BX_ADDR_PRINTER, sample::kPrinterName);
        // A zero ends the list, and the size is passed in bytes: three values of four bytes make
        // 12.
        const unsigned long adwChannels[] = {0x10000001, 0x10000005, 0};
        channel.StartBlockingThread(nullptr, adwChannels, sizeof(adwChannels), 200, &OnReply, nullptr);
        SendAndShow(channel, "pe", [&] { channel.AddPeRequest(); });
        std::printf("  channel %#lx\n", channel.GetSelectChannel());
        // The worker is ended while the channel and the event that OnReply sets still exist.
        channel.EndBlockingThread(1);
    }

    std::printf("\n== a printer behind a print server (channel 0x00000004, \"CMD:\" holds D4)\n");
    {
        pm::CBxCmdChnl channel(pm::BX_ADDR_PRINTER, kServerPrinter);
        const unsigned long adwChannels[] = {0x00000004, 0};
        channel.StartBlockingThread(nullptr, adwChannels, sizeof(adwChannels), 200, &OnReply, nullptr);
        SendAndShow(channel, "pe", [&] { channel.AddPeRequest(); });
        std::printf("  print server type %d (checked with a management status query when the channel opened)\n",
                    channel.GetPrintServerType());
        SendAndShow(channel, "ex, inside a management packet", [&] { channel.AddExRequest(); });
        // The worker is ended before the direct query below, which runs on this thread. The
        // channel object stays usable for it, and its selected channel is still needed for
        // decoding.
        channel.EndBlockingThread(1);

        std::printf("  the management status query, asked directly:\n");
        std::vector<BYTE> vecStatus;
        const int nResult = channel.GetPrinterStatus(vecStatus);
        std::printf("  result %d, %zu bytes: %s\n", nResult, vecStatus.size(), Printable(vecStatus).c_str());
        // A positive result means there is a reply to decode. With zero or a negative result only
        // the line above is printed.
        if (nResult > 0) {
            std::printf("  decoded: %s\n", demo::DecodedStatusText(channel.GetSelectChannel(), vecStatus).c_str());
        }
        std::printf("  management queries the printer received: %u\n", sim.ManagementQueryCount(kServerPrinterA));
    }
    return 0;
}
