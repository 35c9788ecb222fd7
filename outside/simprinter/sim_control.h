// Control of the simulated printers behind the BXAPI.DLL stand-in, for tests, the demo and pmsim.
//
// A CSimControl opens the shared state of one instance (PMSIM_INSTANCE, "default" when unset, or
// the name given to the constructor); every process that loads BXAPI.DLL with the same
// PMSIM_INSTANCE sees what is set here. Printer names are 8-bit strings, matched without regard
// to the case of ASCII letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/simprinter/sim_types.h"

namespace sim {

class CSimShared;

class CSimControl {
public:
    CSimControl();                                      // the instance PMSIM_INSTANCE names
    explicit CSimControl(const wchar_t* instance);      // that instance (null or empty: as above)
    ~CSimControl();
    CSimControl(const CSimControl&) = delete;
    CSimControl& operator=(const CSimControl&) = delete;

    bool IsOpen() const;
    std::wstring InstanceName() const;
    std::wstring StateFilePath() const;

    // No printers, no faults, counts 0, raw bytes cleared, hung calls released.
    void Reset();

    // Adds the printer or replaces the one of the same printer name. Replacing it with another
    // configuration makes the channels opened on it invalid. False when all 8 places are taken
    // or the printer name is empty.
    bool PutPrinter(const PrinterConfig& config, const PrinterState& state);
    bool RemovePrinter(const char* printerName);
    // Sets the state and ends a running scenario.
    bool SetState(const char* printerName, const PrinterState& state);
    // 1 to 16 steps; the time starts now.
    bool SetScenario(const char* printerName, const ScenarioStep* steps, size_t count, bool loop);

    // The state the printer answers with now (its scenario applied), and its configuration.
    bool GetState(const char* printerName, PrinterState& state) const;
    bool GetConfig(const char* printerName, PrinterConfig& config) const;
    std::vector<PrinterConfig> Printers() const;

    // One fault per entry point; setting one replaces the one before. Setting a Hang fault makes
    // the next hung calls wait until ReleaseHang.
    void SetFault(Entry entry, const Fault& fault);
    Fault GetFault(Entry entry) const;      // what is left of it (times counts down)
    void ClearFaults();                     // also releases hung calls
    void SetRawReply(const void* data, size_t len);     // at most 4096 bytes are kept
    void ReleaseHang();

    uint32_t CallCount(Entry entry) const;
    uint32_t UninitializedCallCount() const;    // calls from a process without BXInitialize in force
    void ResetCounts();                         // the two counts above
    // Channels opened and not closed yet, all processes together (set to 0 only by Reset).
    uint32_t OpenChannelCount() const;

    // What BXSend sent last on a channel of the printer (at most 512 bytes), and the number of sends.
    std::vector<uint8_t> LastSent(const char* printerName) const;
    uint32_t SendCount(const char* printerName) const;
    // The last 16 sends, oldest first, each cut to 64 bytes.
    std::vector<std::vector<uint8_t>> SendHistory(const char* printerName) const;

    // Command answers (see CommandReply in sim_types.h). AddCommandReply appends an entry, or
    // replaces the one with the same prefix and step; false when the printer is unknown or its
    // 8 entries are taken. The default entry answers what no entry matches. Both stay when the
    // printer is replaced with PutPrinter and go with ClearCommandReplies, RemovePrinter and Reset.
    bool AddCommandReply(const char* printerName, const CommandReply& entry);
    bool SetDefaultReply(const char* printerName, const CommandReply& entry);
    bool ClearCommandReplies(const char* printerName);
    std::vector<CommandReply> CommandReplies(const char* printerName) const;   // what is left of them
    bool GetDefaultReply(const char* printerName, CommandReply& entry) const;  // false: none set

    // How the printer answers management GetRequests on channel 0x00000004 (ManagementSetting).
    bool SetManagement(const char* printerName, const ManagementSetting& setting);
    bool GetManagement(const char* printerName, ManagementSetting& setting) const;
    // Management GetRequests the printer received.
    uint32_t ManagementQueryCount(const char* printerName) const;
    // BXReceive calls on channels of the printer, and the time-out the last one was given.
    uint32_t ReceiveCount(const char* printerName) const;
    uint32_t LastReceiveTimeout(const char* printerName) const;

private:
    // Runs fn(printer) under the instance lock; false when the printer is unknown.
    template <class Fn>
    bool WithPrinter(const char* printerName, Fn&& fn) const;

    std::unique_ptr<CSimShared> m_pShared;
};

}  // namespace sim
